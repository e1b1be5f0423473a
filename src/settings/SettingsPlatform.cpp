/*
 * Passes each question or refresh to the platform object and picks a fixed answer when there is
 * none. platform() asks the keeper again on every call and nothing is cached here, so callers need
 * no set-up of their own.
 */
#include "settings/SettingsPlatform.h"

#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

} // namespace

namespace SettingsPlatform {

bool isDeviceTrelnetValid(int value)
{
    PHAL* phal = platform();
    // Without a platform no value is rejected, so a stored setting is not refused for want of one.
    return phal ? phal->isDeviceTrelnetValid(value) : true;
}

bool panelTimeoutInSeconds()
{
    PHAL* phal = platform();
    return phal && phal->panelTimeoutInSeconds();
}

bool shutdownTimeoutInDays()
{
    PHAL* phal = platform();
    // The platform answers with a number here; any value but 0 counts as days.
    return phal && phal->shutdownTimeoutInDays() != 0;
}

bool isPanelTimeoutRequired()
{
    PHAL* phal = platform();
    return phal && phal->isPanelTimeoutRequired();
}

bool supportsRoamingA()
{
    PHAL* phal = platform();
    return phal ? phal->supportsRoamingA() : true;
}

DockingStation* dockingStation()
{
    PHAL* phal = platform();
    return phal ? phal->getDockingStation() : nullptr;
}

int setNv(const char* name, const char* value)
{
    PHAL* phal = platform();
    // Either the platform or its store may be absent, and both cases end in -1 below.
    NvData* nv = phal ? phal->getNvData() : nullptr;
    return nv ? nv->setNv(name, value) : -1;
}

void updateSetupButton()
{
    if (PHAL* phal = platform())
        phal->updateSetupButton(0, 1);
}

void updatePowerSetup()
{
    if (PHAL* phal = platform())
        phal->updatePowerSetup(0, 1);
}

void updateSensorSetup()
{
    if (PHAL* phal = platform())
        phal->updateSensorSetup(0, 1);
}

void updateSetupScreen()
{
    if (PHAL* phal = platform())
        phal->updateSetupScreen();
}

void updateInfoSetup()
{
    if (PHAL* phal = platform())
        phal->updateInfoSetup(0, 1);
}

} // namespace SettingsPlatform
