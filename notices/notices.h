#pragma once
// The notices feature: announcements, the news line, the tab counters, exchange rates, opening
// advertisements and the banner.

namespace velun {

class FeatureHost;

void InstallNotices(FeatureHost& host);

} // namespace velun
