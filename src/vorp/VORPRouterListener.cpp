// The router's master-to-panel side: what the device hears from the master.
#include "vorp/VORPRouter.h"

#include "base/nStringVariant.h"
#include "base/nVariant.h"
#include "event/ChannelDispatcher.h"
#include "event/CommunicationDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvClock.h"
#include "kv/kvLog.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "vorp/VorpCalendar.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpPanelServices.h"

#include <cmath>
#include <string>

namespace {

nStringVariant borrowed(const VorpString& text)
{
    nStringVariant out(0);
    out.type = text.type();
    out.length = text.length();
    out.data = text.text();
    return out;
}

} // namespace

void VORPRouter::onChannelEvent(uint16_t port, uint16_t channel, bool on)
{
    if (m_pDevice.load())
        m_services.channels()->setChannelState(port, channel, on ? 1 : 0);
}

void VORPRouter::onLevelEvent(uint16_t port, uint16_t level, const VorpLevelValue& value)
{
    if (!m_pDevice.load())
        return;
    nVariant out;
    if (value.getType() == VorpLevelValue::Any)
        kvLogError(m_log, "VORPMessageManager Illegal use of eVariantAny in LevelValue_MD");
    else
        out = fromLink(value);
    m_services.levels()->setLevelValue(port, level, &out, true);
}

void VORPRouter::onStringEvent(uint16_t port, const VorpString& text)
{
    if (!m_pDevice.load())
        return;
    const nStringVariant variant = borrowed(text);
    m_services.strings()->receiveString(port, &variant);
}

void VORPRouter::onCommandEvent(uint16_t port, const VorpString& text)
{
    if (!m_pDevice.load())
        return;
    const nStringVariant variant = borrowed(text);
    m_services.strings()->receiveCommand(port, &variant);
}

void VORPRouter::onRebootEvent(uint16_t)
{
    // The device passes the request on 2 s after it answered the master, so
    // no further pause is taken here.
    if (m_pDevice.load())
        m_services.reboot();
}

void VORPRouter::onOnlineEvent(uint8_t state)
{
    VorpDevice* device = m_pDevice.load();
    if (!device)
        return;
    kvLogInfo(m_log, "VORPRouter::onOnlineEvent state:%i", state);
    SleepManager* sleep = m_services.sleepManager();
    if (state == VorpBaseDevice::CONNECTION_REGISTERING) {
        // One suspension per registering phase, however often it is reported.
        if (sleep && !m_sleepSuspended.exchange(true))
            sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
    } else {
        if (sleep && m_sleepSuspended.exchange(false))
            sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
        if (state > VorpBaseDevice::CONNECTION_REGISTERING) {
            m_clockUpdatePending = true;
            if (m_onlineReported.exchange(true))
                return;
            CommunicationDispatcher* communication = m_services.communication();
            communication->onlineAddress(device->getSystemNumber(), device->getDeviceNumber());
            communication->masterOnline();
            std::lock_guard lock(m_monitorMutex);
            if (!m_VORPMonitor) {
                kvLogInfo(m_log, "create new Monitor");
                m_VORPMonitor = m_services.createWatchdog(c_watchdogName, c_watchdogPeriod);
            }
            return;
        }
    }
    if (!m_onlineReported.exchange(false))
        return;
    m_services.channels()->clearAllChannels(0);
    m_services.levels()->clearAllLevels(0);
    m_services.communication()->masterOffline();
    m_services.communication()->connectionStatus(0);
}

void VORPRouter::onDeviceNumber(uint16_t, uint16_t number)
{
    if (!m_pDevice.load())
        return;
    LocalInfo* settings = m_services.settings();
    if (number >= 32000 || number == settings->get(&LocalRecord::deviceNumber))
        return;
    settings->setDeviceNumber(number, false);
    settings->updateLocalFile();
    m_services.notifyNetworkChange(0);
}

void VORPRouter::onDynamicAddress(uint16_t number)
{
    if (m_pDevice.load())
        m_services.settings()->setDeviceNumber(number, true);
}

void VORPRouter::onTimeDateEvent(const std::tm& time)
{
    if (!m_pDevice.load())
        return;
    kvLogInfo(m_log, "onTimeDateEvent time is %d:%d:%d %d/%d/%d", time.tm_hour, time.tm_min, time.tm_sec, time.tm_mon,
        time.tm_mday, time.tm_year);
    if (!VorpCalendar::isValid(time)) {
        kvLogWarn(m_log, "VORPRouter::onTimeDateEvent refused: no date and time");
        return;
    }
    std::tm copy = time;
    m_services.setClock(copy);
    m_services.communication()->setTimeAndDate();
}

void VORPRouter::onIdentifyModeEvent(uint8_t flags, uint16_t wordB, uint16_t wordA, const VorpString& text)
{
    if (!m_pDevice.load())
        return;
    const nStringVariant variant = borrowed(text);
    m_services.communication()->customEventReceived(flags, wordB, wordA, &variant);
}

int VORPRouter::onSerialNumber(const uint8_t* serial, int length)
{
    if (!m_pDevice.load() || !serial || length <= 0)
        return -1;
    // The master's 16 bytes, padded with NULs; the store takes printable
    // text only, so nothing odd reaches the NV block or the setup pages.
    std::string text;
    for (int i = 0; i < length && i < 16 && serial[i] != 0; ++i)
        text.push_back(char(serial[i]));
    for (int i = int(text.size()); i < length && i < 16; ++i)
        if (serial[i] != 0) {
            kvLogError(m_log, "VORPRouter::onSerialNumber refused: bytes after the end of the text");
            return -1;
        }
    bool printable = !text.empty();
    for (char c : text)
        printable = printable && c >= 0x20 && c <= 0x7E;
    if (!printable) {
        kvLogError(m_log, "VORPRouter::onSerialNumber refused: empty or not printable");
        return -1;
    }
    const int result = m_services.storeSerialNumber(text.c_str());
    if (result >= 0)
        m_services.communication()->serialNumberChanged();
    else
        kvLogError(m_log, "VORPRouter::onSerialNumber the NV store refused it");
    return result;
}

void VORPRouter::onMasterStatus(uint16_t, const char*)
{
    if (m_pDevice.load())
        m_services.incStat(VorpLinkStatistics::MasterStatusMsgRec);
}

void VORPRouter::onStandbyResponse(uint8_t value)
{
    if (!m_pDevice.load())
        return;
    if (SleepManager* sleep = m_services.sleepManager())
        sleep->handleStandbyResponse(value);
}

void VORPRouter::onGoToStandby(uint8_t)
{
    if (!m_pDevice.load())
        return;
    if (SleepManager* sleep = m_services.sleepManager())
        sleep->handleGotoStandby();
}

void VORPRouter::onStandbyPingResponse(uint16_t wordA, const std::tm&, uint16_t, const uint8_t*, int)
{
    if (!m_pDevice.load())
        return;
    if (SleepManager* sleep = m_services.sleepManager())
        sleep->handleStandbyPingResponse(wordA);
}

void VORPRouter::onPingRequest()
{
    kickWatchdog();
}

void VORPRouter::onInterfaceSwapResponse(int code)
{
    kvLogInfo(m_log, "Interface swap response code: %d", code);
    m_services.communication()->masterOnline();
}

void VORPRouter::kickWatchdog()
{
    std::lock_guard lock(m_monitorMutex);
    if (m_VORPMonitor)
        m_VORPMonitor->kick();
}

int VORPRouter::blinkStatus(bool ledOn)
{
    const int plain = ledOn ? 2 : 1;
    VorpDevice* device = m_pDevice.load();
    VorpEncryptData data;
    if (!device->getEncryptData(device->getDeviceNumber(), &data))
        return plain;
    switch (data.state) {
    case VorpEncryptData::None:
        return plain;
    case VorpEncryptData::Authenticated:
        return ledOn ? 4 : 3;
    case VorpEncryptData::Encrypted:
        return ledOn ? 6 : 5;
    case VorpEncryptData::InvalidUser:
        kvLogError(m_log, "VORPRouter::onBlinkEvent Received Blink when encrypted state = InvalidUser");
        return 7;
    case VorpEncryptData::AccessNotAllowed:
        kvLogError(m_log, "VORPRouter::onBlinkEvent Received Blink when encrypted state = AccessNotAllowed");
        return 8;
    default:
        return 1;
    }
}

bool VORPRouter::timePresent(const std::tm& t)
{
    // The device hands the wire's fields over in POSIX form (month from 0,
    // years since 1900, weekday from Sunday); a blink without a time has
    // every wire field 0. The minutes are not consulted.
    return t.tm_sec != 0 || t.tm_hour != 0 || t.tm_mday != 0 || t.tm_mon + 1 != 0 || t.tm_year + 1900 != 0
        || (t.tm_wday + 6) % 7 != 0;
}

void VORPRouter::onBlinkEvent(bool ledOn, const std::tm& masterTime)
{
    VorpDevice* device = m_pDevice.load();
    if (!device)
        return;
    const uint8_t state = device->getConnectionStatus();
    if (state <= VorpBaseDevice::CONNECTION_REGISTERING) {
        kvLogInfo(m_log, "Connection status: %d", state);
        return;
    }
    m_services.onMasterBlink(ledOn);
    m_services.incStat(VorpLinkStatistics::BlinkMsgsRecStat);
    const int status = blinkStatus(ledOn);
    kickWatchdog();
    m_services.communication()->connectionStatus(status);

    if (!timePresent(masterTime))
        return;
    if (!VorpCalendar::isValid(masterTime)) {
        kvLogWarn(m_log, "VORPRouter::onBlinkEvent the master's time %04d-%02d-%02d %02d:%02d:%02d is refused",
            masterTime.tm_year + 1900, masterTime.tm_mon + 1, masterTime.tm_mday, masterTime.tm_hour, masterTime.tm_min,
            masterTime.tm_sec);
        return;
    }
    std::tm copy = masterTime;
    copy.tm_isdst = -1;
    const std::time_t master = std::mktime(&copy);
    if (master == std::time_t(-1)) {
        kvLogError(m_log, "VORPRouter::onBlinkEvent the master's time cannot be converted");
        return;
    }
    const double skew = std::difftime(std::time(nullptr), master);
    if (std::fabs(skew) > c_clockSkewSeconds) {
        kvLogInfo(m_log, "Clock skew of %f detected. Updating time.", skew);
        updateClock(masterTime);
        return;
    }
    if (m_clockUpdatePending.load() || uint64_t(kvCurrentTimeGet()) >= m_nextClockUpdate.load())
        updateClock(masterTime);
}

void VORPRouter::updateClock(const std::tm& masterTime)
{
    std::tm copy = masterTime;
    copy.tm_isdst = -1;
    m_services.setClock(copy);
    if (m_services.isResetTimeSet())
        m_services.updatePanelInfo();
    m_services.rotateLoginLog();
    m_clockUpdatePending = false;
    m_nextClockUpdate = uint64_t(kvCurrentTimeGet()) + c_clockUpdateMs;
    m_services.communication()->setTimeAndDate();
}
