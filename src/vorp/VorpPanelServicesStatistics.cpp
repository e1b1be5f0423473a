// The control link's counters go to the panel's statistics registry.
#include "vorp/VorpPanelServices.h"

#include "settings/StatManager.h"

void VorpPanelServices::incStat(int id)
{
    StatManager::getInstance()->incStat(StatManager::stats(id));
}

bool VorpPanelServices::isResetTimeSet()
{
    return StatManager::getInstance()->isResetTimeSet();
}
