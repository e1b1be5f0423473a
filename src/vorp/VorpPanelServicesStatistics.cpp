// The control link's counters go to the panel's statistics registry.
#include "vorp/VorpPanelServices.h"

#include "settings/StatManager.h"

static_assert(int(VorpLinkStatistics::VorpMsgsRecStat) == StatManager::VorpMsgsRecStat
    && int(VorpLinkStatistics::VorpMsgsDroppedStat) == StatManager::VorpMsgsDroppedStat
    && int(VorpLinkStatistics::BlinkMsgsRecStat) == StatManager::BlinkMsgsRecStat
    && int(VorpLinkStatistics::MasterStatusMsgRec) == StatManager::MasterStatusMsgRec);

void VorpPanelServices::incStat(int id)
{
    StatManager::getInstance()->incStat(StatManager::stats(id));
}

bool VorpPanelServices::isResetTimeSet()
{
    return StatManager::getInstance()->isResetTimeSet();
}
