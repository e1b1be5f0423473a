// The console's diagnostic and settings commands that are more than a line:
// the message and connection logs, the link statistics, the login audit log,
// the image-cache settings, the sensor monitor, light calibration, position,
// mesh and Bluetooth settings, lamp hours and the software watchdog.
#include "telnet/TelnetSession.h"

#include "base/EventLog.h"
#include "base/EventLogger.h"
#include "base/Logger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/Event.h"
#include "event/PositionEvent.h"
#include "graphics/GfImageCacheManager.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvFd.h"
#include "kv/kvSysRoot.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "settings/StatManager.h"
#include "telnet/TelnetHost.h"
#include "telnet/TelnetLink.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

const char* const c_expireNames[] = { "NEVER", "2 Hours", "8 Hours", "1 Day", "2 Days", "5 Days" };
constexpr int c_expireCount = 6;
const char c_ruler[] = "---------------------------------------------------------------------------";

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

const char* expireName(unsigned index)
{
    return index < c_expireCount ? c_expireNames[index] : "";
}

// The optional "start end" of the log displays; -1 for a missing number.
void readRange(const char* args, int* first, int* last)
{
    *first = -1;
    *last = -1;
    std::sscanf(args, "%d %d", first, last);
}

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether "watchdog" enabled the software watchdog; one flag for the process.
std::atomic<bool> s_watchdogEnabled { false };

} // namespace

LocalInfo* TelnetSession::settings() const
{
    return LocalInfo::getInstance();
}

int TelnetSession::showLog(char* args)
{
    int fd = socket();
    Logger* logger = Logger::Instance();
    int count = logger->GetLogEntryCount();
    int start = 0;
    int end = count;
    if (!std::strstr(args, "all")) {
        int first;
        int last;
        readRange(args, &first, &last);
        start = first - 1 < 0 ? 0 : first - 1;
        if (start > count)
            start = count - 20 < 0 ? 0 : count - 20;
        end = last <= start ? start + 20 : last;
        if (end > count)
            end = count;
    }
    kvFdPrintf(fd, "\r\nMessage Log\r\n");
    kvFdPrintf(fd, "Entry%8sDate/Time%7sLevel%3sObject\r\n%5sText\r\n", "", "", "", "");
    kvFdPrintf(fd, "%s\r\n", c_ruler);
    char header[128];
    char text[1024];
    // Header and text go out one by one: together they can pass what one
    // formatted write holds, and the end of the text would be lost.
    for (int position = start; position < end; ++position)
        if (logger->GetLogEntryHeader(header, position) > 0 && logger->GetLogEntryText(text, position) > 0) {
            kvFdPrintf(fd, "%s\r\n%5s", header, "");
            kvFdPrintf(fd, "%s", text);
            kvFdPrintf(fd, "\r\n\r\n");
        }
    kvFdPrintf(fd, "\r\n\r\n");
    return 1;
}

int TelnetSession::showConnectionLog(char* args)
{
    int fd = socket();
    EventLogger* log = EventLogger::instance();
    int count = log->getLogCount();
    int start = 0;
    int end = count;
    if (!std::strstr(args, "all")) {
        int first;
        int last;
        readRange(args, &first, &last);
        start = first - 1;
        if (start < 0 || start > count)
            start = count - 20 < 0 ? 0 : count - 20;
        end = last <= start ? start + 20 : last;
        if (end > count)
            end = count;
    }
    kvFdPrintf(fd, "\r\nConnection Log\r\n");
    kvFdPrintf(fd, "Entry%8sDate/Time%7sEvent\r\n%5sText\r\n", "", "", "");
    kvFdPrintf(fd, "%s\r\n", c_ruler);
    for (int position = end - 1; position >= start; --position) {
        std::shared_ptr<const EventLog> entry = log->getLog(position);
        if (!entry) {
            kvFdPrintf(fd, "Event Log Not Found for Index: %d\r\n", position + 1);
            continue;
        }
        char date[EventLog::c_dateSize];
        entry->formatDate(date);
        const char* name = entry->getObjectName();
        kvFdPrintf(fd, "%3d: %s  %-22s\r\n%5s%s\r\n\r\n", count - position, date, name ? name : "", "",
            entry->getMessage().c_str());
    }
    kvFdPrintf(fd, "\r\n\r\n");
    return 1;
}

int TelnetSession::showConnectionStats()
{
    int fd = socket();
    StatManager* stats = StatManager::getInstance();
    auto total = [&](StatManager::stats id) { return static_cast<unsigned>(stats->getStatValue(id)); };
    auto recent = [&](StatManager::stats id) { return static_cast<unsigned>(stats->getRollingStatValue(id)); };
    kvFdPrintf(fd, "\r\nConnection Statistics\r\n");
    kvFdPrintf(fd, "%24sTotal%19sLast 15 Minutes\r\n%24s=====%19s===============\r\n", "", "", "", "");
    kvFdPrintf(fd, "VORP Messages:  %10u received        %10u received\r\n", total(StatManager::VorpMsgsRecStat),
        recent(StatManager::VorpMsgsRecStat));
    kvFdPrintf(fd, "%16s%10u processed       %10u processed\r\n", "", total(StatManager::VorpMsgsProcStat),
        recent(StatManager::VorpMsgsProcStat));
    kvFdPrintf(fd, "%16s%10u dropped         %10u droppped\r\n", "", total(StatManager::VorpMsgsDroppedStat),
        recent(StatManager::VorpMsgsDroppedStat));
    kvFdPrintf(fd, "\r\n\r\n");
    kvFdPrintf(fd, "Blink Messages: %10u received        %10u received\r\n", total(StatManager::BlinkMsgsRecStat),
        recent(StatManager::BlinkMsgsRecStat));
    kvFdPrintf(fd, "%16s%10u missed          %10u missed\r\n", "", total(StatManager::BlinkMsgsMissedStat),
        recent(StatManager::BlinkMsgsMissedStat));
    kvFdPrintf(fd, "\r\n\r\n");
    kvFdPrintf(fd, "IP Statistics:\r\n\r\n");
    stats->collectIpStats();
    stats->dumpIpStats(fd);
    kvFdPrintf(fd, "\r\n\r\n");
    kvFdPrintf(fd, "Wireless Statistics:\r\n\r\n");
    stats->collectWirelessStats();
    stats->dumpWirelessStats(fd);
    kvFdPrintf(fd, "\r\n\r\n");
    return 1;
}

int TelnetSession::showAuditLog()
{
    showLoginLog();
    return 1;
}

int TelnetSession::clearAuditLog()
{
    clearLoginLog();
    return 1;
}

void TelnetSession::showLoginLog()
{
    GfString path = host() ? host()->loginLogPath() : GfString();
    FILE* file = path.empty() ? nullptr : std::fopen(kvSysPath(path.c_str()).c_str(), "r");
    if (!file) {
        Logger::Instance()->Log(
            LogCat::Telnet, LogLevel::Warn, "TelnetSession::showLoginLog ERROR opening log file=%s", path.c_str());
        return;
    }
    int fd = socket();
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        const char* comma = std::strchr(line, ',');
        if (!comma)
            continue;
        time_t when = static_cast<time_t>(std::strtoll(line, nullptr, 10));
        char stamp[64] = {};
        struct tm local;
        if (localtime_r(&when, &local))
            std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y", &local);
        std::string rest(comma);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
            rest.pop_back();
        kvFdPrintf(fd, "%s%s\r\n", stamp, rest.c_str());
    }
    std::fclose(file);
}

void TelnetSession::clearLoginLog()
{
    GfString path = host() ? host()->loginLogPath() : GfString();
    FILE* file = path.empty() ? nullptr : std::fopen(kvSysPath(path.c_str()).c_str(), "w");
    if (!file) {
        Logger::Instance()->Log(
            LogCat::Telnet, LogLevel::Warn, "TelnetSession::clearLoginLog ERROR opening log file=%s", path.c_str());
        return;
    }
    std::fclose(file);
    kvFdPrintf(socket(), "Login log file has been cleared.\r\n");
}

void TelnetSession::cacheSettingsChanged(int channel)
{
    settings()->updateLocalFile();
    if (SetupInterface* setup = services().setup.get())
        setup->setupApiUpdateCache(channel);
}

int TelnetSession::showCacheEnable()
{
    kvFdPrintf(socket(), "\r\n        Current image cache flash backup state is : %s\r\n",
        settings()->get(&LocalRecord::nvCacheEnable) ? "enabled" : "disabled");
    return 1;
}

int TelnetSession::toggleCacheEnable()
{
    LocalInfo* info = settings();
    uint16_t enabled = info->get(&LocalRecord::nvCacheEnable) == 0 ? 1 : 0;
    info->setNvCacheEnable(enabled);
    cacheSettingsChanged(901);
    kvFdPrintf(
        socket(), "\r\n        New image cache flash backup state is : %s\r\n", enabled ? "enabled" : "disabled");
    return 1;
}

int TelnetSession::showCacheExpire()
{
    kvFdPrintf(socket(), "\r\n        Current cache expiration time = %s\r\n",
        expireName(settings()->get(&LocalRecord::cacheExpire)));
    return 1;
}

int TelnetSession::showCacheSize()
{
    kvFdPrintf(socket(), "\r\n        Current cache size = %u MB\r\n",
        static_cast<unsigned>(settings()->get(&LocalRecord::nvCacheSize)));
    return 1;
}

int TelnetSession::cachePurge(char* args)
{
    char* end = nullptr;
    long value = std::strtol(args, &end, 10);
    int mask = end == args ? 3 : static_cast<int>(value & 0xffff);
    GfImageCacheManager::getInstance()->purgeCache(mask);
    if (SetupInterface* setup = services().setup.get())
        setup->setupApiUpdateCache(0);
    kvFdPrintf(socket(), "    Cache purged (mask=0x%08x)", static_cast<unsigned>(mask));
    kvFdPrintf(socket(), "\r\n\r\n");
    return 1;
}

int TelnetSession::cacheDump(char* args)
{
    char* end = nullptr;
    long value = std::strtol(args, &end, 10);
    int mask = end == args ? 255 : static_cast<int>(value & 0xff);
    GfImageCacheManager::getInstance()->dumpCache(mask, socket());
    return 1;
}

int TelnetSession::setCacheSize()
{
    int fd = socket();
    LocalInfo* info = settings();
    unsigned current = info->get(&LocalRecord::nvCacheSize);
    SetupInterface* setup = services().setup.get();
    unsigned largest = setup ? setup->setupApiGetMaxCacheSize() : 0;
    kvFdPrintf(fd, "\r\n  Current NV cache size = %u MB", current);
    kvFdPrintf(fd, "\r\n  Enter new NV cache size (in MB) between 0-%u MB : ", largest);
    char answer[c_lineSize] = {};
    // Escape (or a lost connection) answers nothing but the closing line end.
    int count = readLine(answer, c_maxLine, false);
    if (count == 0) {
        kvFdPrintf(fd, "\r\n  The cache size has NOT changed.\r\n");
    } else if (count > 0) {
        char* end = nullptr;
        long size = std::strtol(answer, &end, 10);
        if (end != answer && size == static_cast<long>(current)) {
            kvFdPrintf(fd, "\r\n  The cache size (%u MB) has NOT changed.\r\n", current);
        } else if (end != answer && size >= 0 && size <= static_cast<long>(largest)) {
            kvFdPrintf(fd, "\r\n  Setting cache size to : %u MB\r\n", static_cast<unsigned>(size));
            info->setNvCacheSize(static_cast<uint32_t>(size));
            GfImageCacheManager::getInstance()->setNvCacheSize(static_cast<uint32_t>(size) * 1024u * 1024u);
            cacheSettingsChanged(0);
        } else {
            kvFdPrintf(fd, "\r\n  New NV cache size invalid.\r\n  The cache size has NOT changed.\r\n");
        }
    }
    kvFdPrintf(fd, "\r\n");
    return 1;
}

int TelnetSession::setCacheExpire()
{
    int fd = socket();
    LocalInfo* info = settings();
    unsigned current = info->get(&LocalRecord::cacheExpire);
    kvFdPrintf(fd, "\r\n  Current cache expiration time = %s", expireName(current));
    for (int index = 0; index < c_expireCount; ++index)
        kvFdPrintf(fd, "\r\n  [%d] : %s", index, c_expireNames[index]);
    kvFdPrintf(fd, "\r\n  Enter the number corresponding to desired cache expiration time : ");
    char answer[c_lineSize] = {};
    // Escape (or a lost connection) answers nothing but the closing line end.
    int count = readLine(answer, c_maxLine, false);
    if (count == 0) {
        kvFdPrintf(fd, "\r\n  The expiration time has NOT changed.\r\n");
    } else if (count > 0) {
        char* end = nullptr;
        long index = std::strtol(answer, &end, 10);
        if (end != answer && index == static_cast<long>(current)) {
            kvFdPrintf(fd, "\r\n  The expiration time (%s) has NOT changed.\r\n", expireName(current));
        } else if (end != answer && index >= 0 && index < c_expireCount) {
            kvFdPrintf(fd, "\r\n  Setting cache expiration time to : %s\r\n", c_expireNames[index]);
            info->setCacheExpire(static_cast<uint16_t>(index));
            cacheSettingsChanged(0);
        } else {
            kvFdPrintf(fd, "\r\n  New expiration time invalid.\r\n  The expiration time has NOT changed.\r\n");
        }
    }
    kvFdPrintf(fd, "\r\n");
    return 1;
}

int TelnetSession::showSensors(char* args)
{
    int fd = socket();
    char* end = nullptr;
    long tenths = std::strtol(args, &end, 10);
    int interval = static_cast<int>((end == args || tenths <= 0 ? 2 : tenths) * 100);
    kvFdPrintf(fd, "Sensors Monitor - Interval is %d milliseconds\r\n\r\n", interval);
    kvFdPrintf(fd, "--- Enter ESC to exit ---\r\n\r\n");
    kvFdPrintf(fd, "                Motion              Light                 Sensor                \r\n");
    kvFdPrintf(fd, "--------------  -----------------   ------------------------------------------- \r\n");
    kvFdPrintf(fd, "Date  Time      level   threshold   lux   avg     BL lvl  s-level threshold     \r\n");
    kvFdPrintf(fd, "                (0-100) (1-100)           (0-100) (0-100) ( > 0 ) (0-100)       \r\n");
    kvFdPrintf(fd, "----- --------  ------- ---------   ----- ------- ------- ------- ---------     \r\n");
    m_modeFlags |= SensorMonitorFlag;
    timerStop(1);
    int64_t last = nowMs() - interval;
    for (;;) {
        if (nowMs() - last >= interval) {
            last = nowMs();
            SetupInterface* setup = services().setup.get();
            time_t now = std::time(nullptr);
            struct tm local { };
            localtime_r(&now, &local);
            kvFdPrintf(fd, "%02d/%02d %02d:%02d:%02d   %4d   %4d       %4d  %4d    %4d    %4d    %4d \r\n",
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                setup ? setup->setupApiGetMotionLevel() : 0, setup ? setup->setupApiGetMotionThreshold() : 0,
                setup ? setup->setupApiGetLightLux() : 0, setup ? setup->setupApiGetLightAverage() : 0,
                setup ? setup->setupApiGetBacklightLevel() : 0, setup ? setup->setupApiGetSensorLevel() : 0,
                setup ? setup->setupApiGetSensorThreshold() : 0);
            continue;
        }
        int ready = waitReadable(interval / 8 > 0 ? interval / 8 : 1);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        uint8_t key = 0;
        if (readChar(&key) <= 0 || key == 27 || key == 3)
            break;
    }
    m_modeFlags &= ~SensorMonitorFlag;
    restartInactivity();
    return 1;
}

int TelnetSession::lightCal(char* args)
{
    int value = std::atoi(args);
    SetupInterface* setup = services().setup.get();
    int level = setup ? setup->setupApiLightCalibration(value) : 0;
    if (value == 1)
        kvFdPrintf(socket(), "\r\nLight Sensor calibration in progress, wait 10 seconds.\r\n");
    else
        kvFdPrintf(socket(), "\r\nLight Sensor Calibration Level: %d\r\n", level);
    return 1;
}

int TelnetSession::position(char* args)
{
    int fd = socket();
    if (!host() || !host()->supportsPosition()) {
        kvFdPrintf(fd, "\r\n        Device does not support Raised/Lowered position\r\n");
        return 1;
    }
    while (*args == ' ')
        ++args;
    if (*args != '\0') {
        int wanted = std::atoi(args);
        Logger::Instance()->Print("TelnetSession::position newPos == %d", wanted);
        if (wanted == 1 || wanted == 2) {
            App::getInstance()->postEvent(new PositionEvent(Event::Position, 0, wanted == 1 ? 1 : 0));
            kvFdPrintf(fd, "\r\n        Overriding Panel Position to %s\r\n", wanted == 1 ? "Raised" : "Lowered");
            return 1;
        }
    }
    kvFdPrintf(fd, "\r\n        Current position = %s\r\n", host()->panelRaised() ? "Raised" : "Lowered");
    return 1;
}

int TelnetSession::setZigbee(char* args)
{
    int fd = socket();
    char panId[c_lineSize] = {};
    char key[c_lineSize] = {};
    int words = std::sscanf(args, "%254s %254s", panId, key);
    if (words < 1) {
        kvFdPrintf(fd, "\r\nNot enough parameters usage: set zigbee ExtPanId (AES Key)\r\n");
        return 1;
    }
    LocalInfo* info = settings();
    info->setMeshExtPanId(panId);
    info->setMeshUseAESKey(words > 1);
    info->setMeshAESKey(words > 1 ? key : "");
    info->updateLocalFile();
    TelnetLink::get()->meshSettingsChanged();
    if (words > 1)
        kvFdPrintf(fd, "\r\nSetting the Mesh to %s with an AES Key\r\n", panId);
    else
        kvFdPrintf(fd, "\r\nSetting the Mesh to %s with no AES Key\r\n", panId);
    return 1;
}

int TelnetSession::setBtPin(char* pin)
{
    if (SetupInterface* setup = services().setup.get())
        setup->setupApiSetBluetoothPin(pin);
    kvFdPrintf(socket(), "\r\nBluetooth PIN set.\r\n");
    return 1;
}

int TelnetSession::lampHours()
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "get lamp hours telnet command found");
    uint32_t seconds = settings()->get(&LocalRecord::lampHours);
    if (seconds == 0) {
        PHAL* phal = platform();
        NvData* nv = phal ? phal->getNvData() : nullptr;
        char stored[12] = {};
        if (nv && nv->getNv("backlight", stored, 11) > 0)
            seconds = static_cast<uint32_t>(std::strtoul(stored, nullptr, 10));
    }
    kvFdPrintf(socket(), "\r\nlamp hours = %d\r\n", static_cast<int>(seconds / 3600));
    return 1;
}

int TelnetSession::watchdog()
{
    int fd = socket();
    kvFdPrintf(fd, "Enter 1 to 'enable' or 2 to 'disable' the watchdog then ENTER/RETURN \r\n");
    char answer[c_lineSize] = {};
    readLine(answer, c_maxLine, false);
    // Registered once answered: nothing kicks it while the user thinks, and an
    // unanswered prompt would outlast its 300 s.
    auto control = std::make_unique<WdMonitorClient>("WatchdogControl", 300);
    int option = 0;
    std::sscanf(answer, "%i", &option);
    Logger* logger = Logger::Instance();
    logger->Print("option entered = %d", option);
    if (option == 1) {
        if (s_watchdogEnabled) {
            logger->Print("watchdog already enabled, no action");
        } else {
            control->enableWatchdog();
            s_watchdogEnabled = true;
            logger->Print("watchdog enabled");
        }
    } else if (option == 2) {
        control->disableWatchdog();
        s_watchdogEnabled = false;
        logger->Print("watchdog disabled");
    }
    logger->Print("clean up m_WatchdogControl");
    return 1;
}
