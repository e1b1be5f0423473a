#include "ui/panel/PanelPlatformPower.h"

#include "base/nStringVariant.h"
#include "core/PictureViewInterface.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"

PHAL* PanelPlatformPower::platform()
{
    return PHALKeeper::getInstance()->phal();
}

void PanelPlatformPower::sendPowerString(const GfString& text)
{
    nStringVariant string(1);
    string = text.c_str();
    StringCommandDispatcher::getInstance()->sendString(1, &string);
}

void PanelPlatformPower::screenOn()
{
    if (PHAL* phal = platform()) {
        phal->screenOn();
    }
}

void PanelPlatformPower::screenOff()
{
    if (PHAL* phal = platform()) {
        phal->screenOff(false);
    }
}

bool PanelPlatformPower::stopsDrawingInSleep()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->supportsSpeech();
}

void PanelPlatformPower::suspendDrawing()
{
    if (onResourceRefresh) {
        onResourceRefresh(true);
    }
    if (GfGraphic* graphic = GfGraphic::getInstance()) {
        graphic->disableUpdate();
    }
}

void PanelPlatformPower::resumeDrawing()
{
    if (GfGraphic* graphic = GfGraphic::getInstance()) {
        graphic->enableUpdate();
    }
    if (onResourceRefresh) {
        onResourceRefresh(false);
    }
}

bool PanelPlatformPower::callActive()
{
    return callCheck && callCheck();
}

SleepManager* PanelPlatformPower::sleepManager()
{
    PHAL* phal = platform();
    return phal != nullptr ? phal->getSleepManager() : nullptr;
}

void PanelPlatformPower::stopPictureView()
{
    if (PictureViewInterface* viewer = m_services.pictureView.get())
        viewer->stopPictureView();
}

void PanelPlatformPower::idleTimeout()
{
    if (onIdleTimeout) {
        onIdleTimeout();
    }
}

void PanelPlatformPower::panelShutdownSleep()
{
    if (PHAL* phal = platform()) {
        phal->panelShutdownSleep();
    }
}

bool PanelPlatformPower::panelTimeoutInSeconds()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->panelTimeoutInSeconds();
}

bool PanelPlatformPower::shutdownTimeoutInDays()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->shutdownTimeoutInDays() != 0;
}

bool PanelPlatformPower::onExternalPower()
{
    PHAL* phal = platform();
    PowerManager* power = phal != nullptr ? phal->getPowerManager() : nullptr;
    return power != nullptr && power->isOnExternalPower();
}

uint32_t PanelPlatformPower::panelTimeoutDisable()
{
    return LocalInfo::getInstance()->get(&LocalRecord::panelTimeoutDisable);
}

uint32_t PanelPlatformPower::panelTimeoutValue()
{
    return LocalInfo::getInstance()->getPanelTimeoutValue();
}
