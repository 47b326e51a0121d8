#pragma once
// The one place that puts the features together: each installs its tabs, windows, commands and
// start-up steps into the host the main window offers.

namespace velun {

class FeatureHost;

void InstallFeatures(FeatureHost& host);

} // namespace velun
