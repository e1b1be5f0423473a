#include "imx/IMXSleepManager.h"

#include "base/Logger.h"

void IMXSleepManager::goToNextState()
{
    switch (m_state) {
    case SLPMGR_FULL_ON:
        Logger::Instance()->Print(
            "----------------- IMXSleepManager::goToNextState SLPMGR_FULL_ON: SLPMGR_AUTODIM_ON ");
        m_state = SLPMGR_AUTODIM_ON;
        break;
    case SLPMGR_AUTODIM_ON:
        Logger::Instance()->Print("----------------- IMXSleepManager::goToNextState SLPMGR_AUTODIM_ON: SLPMGR_SLEEP");
        m_state = SLPMGR_SLEEP;
        break;
    case SLPMGR_SLEEP:
        Logger::Instance()->Print("----------------- IMXSleepManager::goToNextState SLPMGR_SLEEP: SLPMGR_FULL_ON ");
        m_state = SLPMGR_FULL_ON;
        break;
    default:
        break;
    }
}

void IMXSleepManager::postWakeup()
{
    Logger::Instance()->Print("--------POSTWAKEUP (hibernating=%d) %d = (%d %d %d %d)", m_hibernating.load(),
        m_state.load(), SLPMGR_HIBERNATE, SLPMGR_SLEEP, SLPMGR_AUTODIM_ON, SLPMGR_FULL_ON);
}
