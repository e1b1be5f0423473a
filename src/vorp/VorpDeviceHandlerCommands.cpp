// The handlers of the commands a registered device serves.
#include "vorp/VorpDeviceHandler.h"

#include "kv/kvClock.h"
#include "kv/kvLog.h"
#include "vorp/VorpCalendar.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpFileTransferEndpoint.h"
#include "vorp/VorpListener.h"
#include "vorp/VorpMessageView.h"

#include <cstring>

namespace {

// A time from the wire (month 1-12, four-digit year, weekday from Monday) as
// POSIX counts it (month 0-11, years since 1900, weekday from Sunday).
std::tm posixTime(int month, int day, int year, int hour, int minute, int second, int mondayWeekday)
{
    std::tm t {};
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = (mondayWeekday + 1) % 7;
    return t;
}

// The time record of the time commands: seven 16-bit fields from offset.
std::tm timeRecord(const VorpMessageView& view, int offset)
{
    return posixTime(view.u16(offset), view.u16(offset + 2), view.u16(offset + 4), view.u16(offset + 6),
        view.u16(offset + 8), view.u16(offset + 10), view.u16(offset + 12));
}

// The compact time of blinks and standby pings: month, day (u8), year (u16),
// hour, minute, second, weekday (u8).
std::tm compactTime(const VorpMessageView& view, int offset)
{
    return posixTime(view.u8(offset), view.u8(offset + 1), view.u16(offset + 2), view.u8(offset + 4),
        view.u8(offset + 5), view.u8(offset + 6), view.u8(offset + 7));
}

constexpr int c_timeRecordSize = 14;
constexpr int c_masterStatusText = 30;

} // namespace

void VorpDeviceHandler::channelEvent(uint8_t* message, int length, bool on, const char* handler)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 8, handler))
        return;
    const uint16_t port = view.u16(2), channel = view.u16(6);
    forEachListener([=](VorpListener& l) { l.onChannelEvent(port, channel, on); });
}

void VorpDeviceHandler::handleOutputChannelOn(uint8_t* message, int length)
{
    channelEvent(message, length, true, "handleOutputChannelOn");
}

void VorpDeviceHandler::handleOutputChannelOff(uint8_t* message, int length)
{
    channelEvent(message, length, false, "handleOutputChannelOff");
}

void VorpDeviceHandler::handleLevelValue(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 9, "handleLevelValue"))
        return;
    const uint8_t type = view.u8(8);
    VorpLevelValue value;
    if (const int width = VorpLevelValue::widthOf(type); width == 0) {
        kvLogWarn(m_handlerLog, "VorpDeviceHandler::handleLevelValue Illegal type in LevelValue_MD");
    } else if (!fits(view, 9, width, "handleLevelValue")) {
        return;
    } else {
        value.readBigEndian(type, view.data(9), size_t(width));
    }
    const uint16_t port = view.u16(2), level = view.u16(6);
    forEachListener([&](VorpListener& l) { l.onLevelEvent(port, level, value); });
}

bool VorpDeviceHandler::readTextRecord(
    uint8_t* message, int length, uint16_t& port, VorpString& text, const char* handler)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 6, handler) || !readText(view, 6, text, handler))
        return false;
    port = view.u16(2);
    return true;
}

void VorpDeviceHandler::handleString(uint8_t* message, int length)
{
    uint16_t port;
    VorpString text;
    if (readTextRecord(message, length, port, text, "handleString"))
        forEachListener([&](VorpListener& l) { l.onStringEvent(port, text); });
}

void VorpDeviceHandler::handleCommand(uint8_t* message, int length)
{
    uint16_t port;
    VorpString text;
    if (readTextRecord(message, length, port, text, "handleCommand"))
        forEachListener([&](VorpListener& l) { l.onCommandEvent(port, text); });
}

void VorpDeviceHandler::handleMasterStatus(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 4, "handleMasterStatus"))
        return;
    char text[c_masterStatusText + 1] = {};
    const int available = view.dataLength() - 4;
    std::memcpy(text, view.data(4), size_t(available < c_masterStatusText ? available : c_masterStatusText));
    const uint16_t port = view.u16(2);
    forEachListener([&](VorpListener& l) { l.onMasterStatus(port, text); });
}

void VorpDeviceHandler::handleStandbyResponse(uint8_t* message, int length)
{
    kvLogDebug(m_handlerLog, "VorpDeviceHandler::handleStandbyResponse Data length - %i", length);
    const VorpMessageView view(message, length);
    if (!fits(view, 4, 1, "handleStandbyResponse"))
        return;
    const uint8_t value = view.u8(4);
    forEachListener([value](VorpListener& l) { l.onStandbyResponse(value); });
}

void VorpDeviceHandler::handleGoToStandby(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 4, 1, "handleGoToStandby"))
        return;
    const uint8_t value = view.u8(4);
    forEachListener([value](VorpListener& l) { l.onGoToStandby(value); });
}

void VorpDeviceHandler::handleStandbyPingResponse(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 4, 12, "handleStandbyPingResponse"))
        return;
    const uint16_t wordA = view.u16(4), wordB = view.u16(14);
    const std::tm time = compactTime(view, 6);
    const uint8_t* further = view.data(16);
    const int count = view.dataLength() - 16;
    forEachListener([&](VorpListener& l) { l.onStandbyPingResponse(wordA, time, wordB, further, count); });
}

void VorpDeviceHandler::handleSetDeviceNumber(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 3, "handleSetDeviceNumber"))
        return;
    const uint8_t flags = view.u8(0);
    const uint16_t number = (flags & 0x80) ? 0 : view.u16(1);
    StateLock lock(*this);
    if (!(flags & 0x01) || number == m_deviceNumber)
        return;
    answerStatus(view, VorpCommand::SetDeviceNumber_MD, 1);
    if (m_state > CONNECTION_UNCONFIGURED)
        sendOfflineMessage();
    // Set directly: the master knows its own number, no onDeviceNumber.
    m_deviceNumber = number;
    if (number)
        sendDeviceInfoMessages(0);
    else
        GenerateDynamicAddressRequest(0);
}

void VorpDeviceHandler::handleSetIdentifyMode(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 5, "handleSetIdentifyMode"))
        return;
    const uint8_t flags = view.u8(0);
    const uint16_t wordA = view.u16(1), wordB = view.u16(3);
    VorpString text;
    if ((flags & 0x02) && !readText(view, 6, text, "handleSetIdentifyMode"))
        return;
    forEachListener([&](VorpListener& l) { l.onIdentifyModeEvent(flags, wordB, wordA, text); });
    acknowledge(view, "handleSetIdentifyMode");
}

void VorpDeviceHandler::handleSetSerialNumber(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 16, "handleSetSerialNumber"))
        return;
    uint8_t status = 0;
    forEachListener([&](VorpListener& l) {
        if (l.onSerialNumber(view.data(0), 16) >= 0)
            status = 1;
    });
    answerStatus(view, VorpCommand::SetSerialNumber_MD, status);
}

void VorpDeviceHandler::handleFileTransferMessage(uint8_t* message, int length)
{
    kvLogDebug(m_handlerLog, "VorpDeviceHandler::handleFileTransferMessage");
    if (!m_fileTransfer) {
        kvLogError(m_handlerLog, "VorpDeviceHandler::handleFileTransferMessage no transfer");
        return;
    }
    m_fileTransfer->ProcessFileTransferMessage(message, length);
}

void VorpDeviceHandler::handleSetTimeDate(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, c_timeRecordSize, "handleSetTimeDate"))
        return;
    const std::tm time = timeRecord(view, 0);
    if (!calendarTime(time, "handleSetTimeDate")) {
        answerStatus(view, VorpCommand::SetTimeDate, 0);
        return;
    }
    forEachListener([&](VorpListener& l) { l.onTimeDateEvent(time); });
    answerStatus(view, VorpCommand::SetTimeDate, 1);
}

void VorpDeviceHandler::handleGetTimeDate(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, c_timeRecordSize, "handleGetTimeDate"))
        return;
    const std::tm time = timeRecord(view, 0);
    if (calendarTime(time, "handleGetTimeDate"))
        forEachListener([&](VorpListener& l) { l.onTimeDateEvent(time); });
    acknowledge(view, "handleGetTimeDate");
}

bool VorpDeviceHandler::calendarTime(const std::tm& time, const char* handler)
{
    if (VorpCalendar::isValid(time))
        return true;
    kvLogWarn(m_handlerLog, "VorpDeviceHandler::%s refused: %04d-%02d-%02d %02d:%02d:%02d is no date and time", handler,
        time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return false;
}

void VorpDeviceHandler::handleGetTimeDateRequest(uint8_t*, int)
{
    std::tm now {};
    if (kvClockGet(&now) != 0) {
        kvLogError(m_handlerLog, "VorpDeviceHandler::handleGetTimeDateRequest local time unreadable");
        return;
    }
    GenerateGetTimeDateReply(0, now);
}

void VorpDeviceHandler::handleReboot(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 2, "handleReboot"))
        return;
    answerStatus(view, VorpCommand::Reboot_MD, 1);
    // The answer goes first; the stack's periodic check passes the request
    // on once it is due, so this thread goes on serving the link.
    m_rebootValue = view.u16(0);
    m_rebootDue = getCurrentTime() + c_rebootDelayMs;
    kvLogInfo(m_handlerLog, "VorpDeviceHandler::handleReboot reboot %u passed on in %u ms", view.u16(0),
        unsigned(c_rebootDelayMs));
}

void VorpDeviceHandler::handlePingRequest(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    VorpDeviceInfo first;
    {
        StateLock lock(*this);
        if (m_deviceInfos.empty() || m_state <= CONNECTION_UNCONFIGURED)
            return;
        first = m_deviceInfos.front();
    }
    kvLogDebug(m_handlerLog, "VorpDeviceHandler::handlePingRequest, device: %d", m_deviceNumber.load());
    // The response carries the request's id, so the master can pair them.
    GeneratePingResponse(VorpFlag::NoAck, view.messageId(), &first);
    forEachListener([](VorpListener& l) { l.onPingRequest(); });
}

void VorpDeviceHandler::handleBlinkMessage(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 10, "handleBlinkMessage"))
        return;
    const uint8_t status = view.u8(1);
    kvLogDebug(m_handlerLog, "VorpDeviceHandler::handleBlinkMessage flags 0x%04x, Device %i Led %02x", view.flags(),
        view.destDevice(), status);
    if (status & 0x80) {
        resetConnection();
        return;
    }
    const std::tm time = compactTime(view, 2);
    const bool led = status & 0x01;
    forEachListener([&](VorpListener& l) { l.onBlinkEvent(led, time); });
}

void VorpDeviceHandler::handleDynamicAddress(uint8_t* message, int length)
{
    const VorpMessageView view(message, length);
    if (!fits(view, 0, 2, "handleDynamicAddress"))
        return;
    const uint16_t number = view.u16(0);
    {
        StateLock lock(*this);
        if (m_state != CONNECTION_UNCONFIGURED) {
            kvLogError(m_handlerLog, "VorpDeviceHandler::handleDynamicAddress, this device is not unconfigured");
            return;
        }
        if (number == 0) {
            kvLogError(m_handlerLog, "VorpDeviceHandler::handleDynamicAddress number 0 assigns nothing, dropped");
            return;
        }
        kvLogDebug(m_handlerLog, "VorpDeviceHandler::handleDynamicAddress Received Dynamic Device Number %d:1:%d",
            number, number);
        m_deviceNumber = number;
        setConnectionStatus(CONNECTION_UNREGISTERED);
        // Registration goes on under the new number at once rather than
        // after the unregistered time-out.
        sendDeviceInfoMessages(0);
    }
    forEachListener([number](VorpListener& l) { l.onDynamicAddress(number); });
}

void VorpDeviceHandler::handleReserved(uint16_t, uint8_t*, int) { }
