#include "telnet/TelnetPanelHost.h"

#include "base/EventLogger.h"
#include "base/Logger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "core/ZeroConfInterface.h"
#include "kv/kvFs.h"
#include "kv/kvMemInfo.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "ui/panel/PanelLift.h"

#include <atomic>

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

std::atomic<const PanelLift*> s_lift { nullptr };

} // namespace

void TelnetPanelHost::setLift(const PanelLift* lift)
{
    s_lift.store(lift);
}

TelnetPanelHost::TelnetPanelHost(LocalInfo& settings, const TelnetServices& services)
    : m_settings(settings)
    , m_services(services)
{
}

bool TelnetPanelHost::telnetActive()
{
    return m_settings.get(&LocalRecord::telnetActive) != 0;
}

int TelnetPanelHost::securityProfile()
{
    return m_settings.get(&LocalRecord::securityProfile);
}

GfString TelnetPanelHost::protectedPasscode()
{
    return m_settings.getPagePass(4);
}

GfString TelnetPanelHost::serialNumber()
{
    return m_settings.get(&LocalRecord::serialNumber);
}

GfString TelnetPanelHost::productName()
{
    PHAL* phal = platform();
    return phal ? phal->getProductName() : "zev";
}

GfString TelnetPanelHost::firmwareVersion()
{
    PHAL* phal = platform();
    return phal ? phal->getFirmwareVersion() : "";
}

GfString TelnetPanelHost::loginLogPath()
{
    PHAL* phal = platform();
    return phal ? phal->getLoginLogPath() : "";
}

bool TelnetPanelHost::supportsWireless()
{
    PHAL* phal = platform();
    return phal && phal->supportsWireless();
}

bool TelnetPanelHost::supportsPosition()
{
    PHAL* phal = platform();
    return phal && phal->hasPositionSensor();
}

bool TelnetPanelHost::supportsZigbee()
{
    PHAL* phal = platform();
    return phal && phal->supportsZigbee();
}

bool TelnetPanelHost::supportsTouchAdjust()
{
    PHAL* phal = platform();
    return phal && phal->supportsTouchAdjust();
}

bool TelnetPanelHost::supportsProfiles()
{
    PHAL* phal = platform();
    return phal && phal->supportsProfiles();
}

bool TelnetPanelHost::hasZeroConf()
{
    return static_cast<bool>(m_services.zeroConf);
}

// As the setup page's switch does: the service starts or stops, and the
// setting follows it.
bool TelnetPanelHost::setZeroConf(bool enable)
{
    ZeroConfInterface* service = m_services.zeroConf.get();
    if (service == nullptr)
        return false;
    if (enable)
        service->start();
    else if (!service->stop())
        return false;
    m_settings.setZeroConfEnable(enable ? 1 : 0);
    return true;
}

bool TelnetPanelHost::zeroConfEnabled()
{
    return m_settings.get(&LocalRecord::zeroConfEnable) != 0;
}

bool TelnetPanelHost::hasMotionSensor()
{
    PHAL* phal = platform();
    return phal && phal->hasMotionSensor();
}

bool TelnetPanelHost::hasLightSensor()
{
    PHAL* phal = platform();
    return phal && phal->hasLightSensor();
}

uint64_t TelnetPanelHost::largestFreeBlock()
{
    PHAL* phal = platform();
    uint64_t available = kvMemAvailableGet();
    uint64_t ramdisk = phal ? static_cast<uint64_t>(phal->getRamdiskSize()) : 0;
    return available > ramdisk ? available - ramdisk : 0;
}

int64_t TelnetPanelHost::freeDiskSpace()
{
    return kvUserFreeSpaceGet();
}

void TelnetPanelHost::rebootSystem()
{
    App::getInstance()->rebootSystem(1);
}

void TelnetPanelHost::exitProgram(const GfString& reason)
{
    App::getInstance()->exitP7(reason);
}

void TelnetPanelHost::toggleSetup()
{
    // The setup pages flip as the setup button does; before they exist the
    // console has no page to show.
    if (SetupInterface* setup = m_services.setup.get())
        setup->toggleSetupPage();
    else
        Logger::Instance()->Log(LogCat::Telnet, LogLevel::Warn, "TelnetPanelHost::toggleSetup: no setup pages");
}

void TelnetPanelHost::enableLogCategory(const char* name)
{
    Logger::Instance()->Enable(name);
}

void TelnetPanelHost::addEventLog(int id, const char* text)
{
    EventLogger::instance()->log(static_cast<uint32_t>(id), "%s", text);
}

bool TelnetPanelHost::panelRaised()
{
    // Sessions run after start-up, when the program has handed the position.
    const PanelLift* lift = s_lift.load();
    return lift == nullptr || lift->isFlippedUp();
}
