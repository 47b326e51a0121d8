#include "notices/notices.h"

#include "app/kit/featurehost.h"

namespace velun {

void InstallNotices(FeatureHost&)
{
    // The start-up steps of the news line, the tab counters, the rates and the banner come here.
}

} // namespace velun
