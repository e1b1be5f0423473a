#include "core/PhalAppPlatform.h"

#include "base/Logger.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"

#include <cerrno>
#include <cstring>
#include <sys/reboot.h>

const char* PhalAppPlatform::getModelName()
{
    return m_phal->getModelName();
}

const char* PhalAppPlatform::getVersion()
{
    return m_phal->getFirmwareVersion();
}

int64_t PhalAppPlatform::getStartCounter()
{
    NvData* nv = m_phal->getNvData();
    return nv ? nv->getUmData() : -1;
}

void PhalAppPlatform::setStartCounter(uint32_t value)
{
    if (NvData* nv = m_phal->getNvData())
        nv->setUmData(static_cast<int>(value));
}

uint64_t PhalAppPlatform::getLowMemoryThreshold()
{
    int threshold = m_phal->getLowMemoryThreshold();
    return threshold > 0 ? static_cast<uint64_t>(threshold) : 0;
}

bool PhalAppPlatform::supportsProfiles()
{
    return m_phal->supportsProfiles();
}

void PhalAppPlatform::init()
{
    m_phal->init();
}

void PhalAppPlatform::waitForStartup()
{
    m_phal->waitForRun();
}

void PhalAppPlatform::screenOff(bool backlightOnly)
{
    m_phal->screenOff(backlightOnly);
}

void PhalAppPlatform::rebootSystem(bool saveChanges)
{
    m_phal->rebootSystem(saveChanges);
}

void PhalAppPlatform::rebootMachine()
{
    if (kvSysRootActive()) {
        kvHostActionRecord("reboot RB_AUTOBOOT");
        return;
    }
    if (::reboot(RB_AUTOBOOT) != 0)
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Error, "PhalAppPlatform::rebootMachine reboot failed: %s", std::strerror(errno));
}
