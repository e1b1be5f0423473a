#include "vorp/VorpDeviceHandler.h"

#include "kv/kvLog.h"
#include "kv/kvStepTrace.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpListener.h"
#include "vorp/VorpMessageView.h"

#include <algorithm>

VorpDeviceHandler::VorpDeviceHandler()
    : m_handlerLog(kvLogGetLogger("comps.vorp"))
{
}

VorpDeviceHandler::~VorpDeviceHandler()
{
    leaveStack();
}

void VorpDeviceHandler::addListener(VorpListener* listener)
{
    if (!listener || (!m_listeners.empty() && m_listeners.back() == listener))
        return;
    m_listeners.push_back(listener);
}

void VorpDeviceHandler::removeListener(VorpListener* listener)
{
    std::erase(m_listeners, listener);
}

void VorpDeviceHandler::setConnectionStatus(uint8_t state)
{
    StateLock lock(*this);
    if (state == m_state)
        return;
    kvLogInfo(m_handlerLog, "VorpDeviceHandler::setConnectionStatus Old:%i New:%i", m_state.load(), state);
    VorpBaseDevice::setConnectionStatus(state);
}

void VorpDeviceHandler::onConnectionStatusChanged(uint8_t state)
{
    forEachListener([state](VorpListener& l) { l.onOnlineEvent(state); });
}

void VorpDeviceHandler::setDeviceNumber(uint16_t number)
{
    kvLogInfo(m_handlerLog, "VorpDeviceHandler::setDeviceNumber O:%i N:%i", m_deviceNumber.load(), number);
    const uint16_t old = m_deviceNumber;
    VorpBaseDevice::setDeviceNumber(number);
    // The start sets the number before the router listens and before the
    // stack is there: told to no one, the system number is not asked for (a
    // device without a stack answers it with an error).
    if (old != number && m_deviceNumber == number && !m_listeners.empty()) {
        const uint16_t system = getSystemNumber();
        forEachListener([system, number](VorpListener& l) { l.onDeviceNumber(system, number); });
    }
}

void VorpDeviceHandler::checkDeviceTimeout()
{
    const uint64_t now = getCurrentTime();
    // The restart the master asked for, once its answer has had time to go.
    if (uint64_t due = m_rebootDue; due && now >= due && m_rebootDue.compare_exchange_strong(due, 0)) {
        const uint16_t value = m_rebootValue;
        kvLogInfo(m_handlerLog, "VorpDeviceHandler::checkDeviceTimeout passing on reboot %u", value);
        forEachListener([value](VorpListener& l) { l.onRebootEvent(value); });
    }
    const uint64_t timeout = m_deviceTimeout;
    if (timeout && now >= timeout) {
        kvLogWarn(m_handlerLog, "VorpDeviceHandler::checkDeviceTimeout timeout = %08x:%08x @ %08x:%08xd",
            unsigned(timeout >> 32), unsigned(timeout), unsigned(now >> 32), unsigned(now));
        resetConnection();
    }
}

void VorpDeviceHandler::onMessageEvent(uint8_t* message, int length)
{
    if (!message) {
        kvLogWarn(m_handlerLog, "VorpBaseDevice::onMessageEvent received null buffer");
        return;
    }
    const VorpMessageView view(message, length);
    if (!view.hasHeader()) {
        kvLogError(m_handlerLog,
            "VorpBaseDevice::onMessageEvent message of %d bytes is shorter than its header, dropped", length);
        return;
    }
    const uint16_t command = view.command();
    const uint8_t state = m_state;
    kvLogDebug(m_handlerLog, "VorpBaseDevice::onMessageEvent Cmd=%04X Len=%04X State:%i", command, length, state);
    switch (state) {
    case CONNECTION_UNCONNECTED:
        kvLogWarn(m_handlerLog, "Got 0x%04X message while unconnected", command);
        break;
    case CONNECTION_UNREGISTERED:
        if (command == VorpCommand::Acknowledge) {
            handleAcknowledge(message, length);
            freshenDeviceTimeout();
        } else {
            kvLogWarn(m_handlerLog, "Unknown msg processPacket:UnRegistered %04X", command);
        }
        break;
    case CONNECTION_UNCONFIGURED:
        if (command == VorpCommand::DynamicAddress_MD) {
            kvLogInfo(m_handlerLog, "CONNECTION_UNCONFIGURED, DynamicAddress_MD");
            handleDynamicAddress(message, length);
            freshenDeviceTimeout();
        } else {
            kvLogWarn(m_handlerLog, "Unknown msg processPacket:UnConfigured %04X", command);
        }
        break;
    case CONNECTION_REGISTERING:
    case CONNECTION_NORMAL:
        dispatchRegistered(command, message, length);
        break;
    case CONNECTION_IDMODE:
        kvLogWarn(m_handlerLog, "Unknown message received @ ProcessVORPPacket (%04X) state=IDMode", command);
        break;
    default:
        kvLogError(m_handlerLog, "Unknown connection state %d", state);
        setConnectionStatus(CONNECTION_NORMAL);
        break;
    }
    // A registered device hears from its master: the master is alive.
    const uint8_t now = m_state;
    if ((now == CONNECTION_NORMAL || now == CONNECTION_IDMODE) && view.destDevice() == m_deviceNumber
        && !view.broadcast())
        freshenDeviceTimeout();
}

void VorpDeviceHandler::dispatchRegistered(uint16_t command, uint8_t* message, int length)
{
    using namespace VorpCommand;
    switch (command) {
    case Acknowledge:
        handleAcknowledge(message, length);
        break;
    case OutputChannelON_MD:
        handleOutputChannelOn(message, length);
        break;
    case OutputChannelOFF_MD:
        handleOutputChannelOff(message, length);
        break;
    case LevelValue_MD:
        handleLevelValue(message, length);
        break;
    case String_MD:
        handleString(message, length);
        break;
    case Command_MD:
        kvStepMark(KvStep::Received);
        handleCommand(message, length);
        break;
    case MasterStatus_MD:
        handleMasterStatus(message, length);
        break;
    case StandbyResponse_MD:
        handleStandbyResponse(message, length);
        break;
    case GoToStandby_MD:
        handleGoToStandby(message, length);
        break;
    case InputChannelON_DM:
        kvLogWarn(m_handlerLog, "Received illegal InputChannelON_DM message");
        break;
    case InputChannelOFF_DM:
        kvLogWarn(m_handlerLog, "Received illegal InputChannelOFF_DM message");
        break;
    case OutputChannelON_DM:
        kvLogWarn(m_handlerLog, "Received illegal OutputChannelON_DM message");
        break;
    case OutputChannelOFF_DM:
        kvLogWarn(m_handlerLog, "Received illegal OutputChannelOFF_DM message");
        break;
    case LevelValue_DM:
        kvLogWarn(m_handlerLog, "Received illegal LevelValue_DM message");
        break;
    case String_DM:
        kvLogWarn(m_handlerLog, "Received illegal String_DM message");
        break;
    case Command_DM:
        kvLogWarn(m_handlerLog, "Received illegal Command_DM message");
        break;
    case Custom_DM:
        kvLogWarn(m_handlerLog, "Received illegal Custom_DM message");
        break;
    case DeviceInfo_DM:
        kvLogInfo(m_handlerLog, "Received illegal DeviceInfo_DM message");
        break;
    case SetDeviceNumber_MD:
        handleSetDeviceNumber(message, length);
        break;
    case SetIdentifyMode_MD:
        handleSetIdentifyMode(message, length);
        break;
    case SetSerialNumber_MD:
        handleSetSerialNumber(message, length);
        break;
    case FileTransfer:
        handleFileTransferMessage(message, length);
        break;
    case 0x0205:
    case 0x0207:
    case 0x0208:
    case 0x0209:
    case DnsQuery_MD:
    case 0x020C:
    case IpAddressQuery_MD:
        handleReserved(command, message, length);
        break;
    case SetTimeDate:
        handleSetTimeDate(message, length);
        break;
    case GetTimeDateRequest:
        handleGetTimeDateRequest(message, length);
        break;
    case GetTimeDateReply:
        handleGetTimeDate(message, length);
        break;
    case Reboot_MD:
        handleReboot(message, length);
        break;
    case PingRequest_MD:
        handlePingRequest(message, length);
        break;
    case BlinkMessage_MD:
        kvLogInfo(m_handlerLog, "CONNECTION_NORMAL BlinkMessage_MD");
        handleBlinkMessage(message, length);
        break;
    case DynamicAddress_MD:
        kvLogInfo(m_handlerLog, "CONNECTION_NORMAL, DynamicAddress_MD, must for ZeeBee module");
        handleDynamicAddress(message, length);
        break;
    case StandbyPingResponse_MD:
        handleStandbyPingResponse(message, length);
        break;
    default:
        kvLogWarn(m_handlerLog, "Unknown message received @ ProcessVORPPacket (%04X) state=Normal", command);
        break;
    }
}

bool VorpDeviceHandler::fits(const VorpMessageView& view, int offset, int count, const char* handler)
{
    if (view.has(offset, count))
        return true;
    kvLogError(m_handlerLog,
        "VorpDeviceHandler::%s message with %d data bytes is shorter than its layout (%d), dropped", handler,
        view.dataLength(), offset + count);
    return false;
}

bool VorpDeviceHandler::readText(const VorpMessageView& view, int offset, VorpString& text, const char* handler)
{
    if (!fits(view, offset, 3, handler))
        return false;
    const uint8_t type = view.u8(offset);
    const uint16_t characters = view.u16(offset + 1);
    const int bytes = type == 1 ? characters : 2 * characters;
    if (!view.has(offset + 3, bytes)) {
        kvLogError(m_handlerLog, "VorpDeviceHandler::%s text of %u characters (type %u) runs past the message, dropped",
            handler, characters, type);
        return false;
    }
    text = VorpString(reinterpret_cast<const char*>(view.data(offset + 3)), characters, type);
    return true;
}

void VorpDeviceHandler::answerStatus(const VorpMessageView& view, uint16_t command, uint8_t status)
{
    if (!view.broadcast())
        GenerateCommandStatus(0, 0, command, status);
}

void VorpDeviceHandler::acknowledge(const VorpMessageView& view, const char* handler)
{
    if (!(view.flags() & VorpFlag::AckRequested))
        return;
    kvLogDebug(m_handlerLog, "VorpDeviceHandler::%s send Ack back", handler);
    GenerateAcknowledge(0, view.messageId(), 1);
}
