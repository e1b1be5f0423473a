// The registration with the master: what the device sends as the link comes
// and goes, how acknowledgements move it on, and the time-out that makes it
// start again when the master falls silent.
#include "vorp/VorpBaseDevice.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpMessageIdFilter.h"
#include "vorp/VorpStackDeviceInterface.h"

void VorpBaseDevice::setConnectionStatus(uint8_t state)
{
    StateLock lock(*this);
    if (m_state == state)
        return;
    m_state = state;
    m_stateChanges.push_back(state);
}

void VorpBaseDevice::setOnline(bool online)
{
    StateLock lock(*this);
    m_online = online;
    updateOnlineState();
}

void VorpBaseDevice::setDeviceNumber(uint16_t number)
{
    StateLock lock(*this);
    kvLogInfo(m_log, "VorpBaseDevice::setDeviceNumber O:%i N:%i", m_deviceNumber.load(), number);
    if (number == m_deviceNumber)
        return;
    const bool wanted = m_online;
    setOnline(false);
    m_deviceNumber = number;
    setOnline(wanted);
}

void VorpBaseDevice::setStack(VorpStackDeviceInterface* stack)
{
    kvLogDebug(m_log, "VorpBaseDevice::setStack 0x%p", static_cast<void*>(stack));
    // The stack files the device under its own locks: not under ours.
    if (stack) {
        stack->addListener(this);
        if (stack == m_stack)
            return;
        StateLock lock(*this);
        leave();
        m_stack = stack;
        updateOnlineState();
        return;
    }
    if (VorpStackDeviceInterface* old = m_stack) {
        old->deleteListener(this);
        StateLock lock(*this);
        leave();
        m_stack = nullptr;
    }
}

void VorpBaseDevice::leave()
{
    StateLock lock(*this);
    // Only a device the master has accepted has anything to take back; one
    // still registering starts afresh (the offline message would put it in
    // state 1, where an unnumbered device would never ask for its number).
    if (m_state > CONNECTION_UNCONFIGURED) {
        sendOfflineMessage();
    } else {
        m_awaitedAck = 0;
        setConnectionStatus(CONNECTION_UNCONNECTED);
    }
}

void VorpBaseDevice::onStackEvent(int event, int datum)
{
    kvLogInfo(m_log, "VorpBaseDevice::onStackEvent EV:%i", event);
    if (event != 0)
        return;
    if (datum == 2)
        leave();
    else
        updateOnlineState();
}

void VorpBaseDevice::updateOnlineState()
{
    StateLock lock(*this);
    if (!getStackConnection()) {
        kvLogInfo(m_log, "VorpBaseDevice::updateOnlineState transport disconnected");
        setConnectionStatus(CONNECTION_UNCONNECTED);
        m_awaitedAck = 0;
        if (m_encryptData)
            m_encryptData->state = VorpEncryptData::None;
    } else if (m_online) {
        kvLogDebug(m_log, "VorpBaseDevice::updateOnlineState connect %i", m_state.load());
        if (m_state == CONNECTION_UNCONNECTED)
            setConnectionStatus(m_deviceNumber ? CONNECTION_UNREGISTERED : CONNECTION_UNCONFIGURED);
        switch (m_state) {
        case CONNECTION_UNREGISTERED:
            kvLogInfo(m_log, "VorpBaseDevice::updateOnlineState sending first device info %i", m_deviceNumber.load());
            clearQueue();
            sendDeviceInfoMessages(0);
            break;
        case CONNECTION_UNCONFIGURED:
            kvLogInfo(m_log, "VorpBaseDevice::updateOnlineState requesting Dynamic Address");
            clearQueue();
            GenerateDynamicAddressRequest(0);
            break;
        case CONNECTION_REGISTERING:
            kvLogInfo(m_log, "VorpBaseDevice::updateOnlineState sending parametric info");
            sendDeviceInfoMessages(1);
            sendParametricInfo();
            break;
        default:
            break;
        }
    } else if (m_state > CONNECTION_REGISTERING) {
        kvLogInfo(m_log, "VorpBaseDevice::updateOnlineState disconnect %i", m_state.load());
        sendOfflineMessage();
    }
    freshenDeviceTimeout();
}

void VorpBaseDevice::handleAcknowledge(uint8_t* message, int length)
{
    if (!message || length < VORPmsg::c_headerSize)
        return;
    const uint16_t id = vorp::get16(message + VORPmsg::MessageIdOffset);
    kvLogDebug(m_log, "VorpBaseDevice::handleAcknowledge State:%i MsgId:%04x", m_state.load(), id);
    int removed;
    {
        KvMutexLocker queueLock(m_queueLock.get());
        removed = VorpMessageIdFilter::removeAcknowledged(id, m_queue);
        if (!removed)
            noteLateAck(id);
    }
    if (removed) {
        kvLogDebug(m_log, "VorpBaseDevice::handleAcknowledge message acked, sending next message");
        if (VorpStackDeviceInterface* stack = m_stack)
            stack->wake();
    }

    // A registration step moves on only with the acknowledgement of the
    // message it waits for: a stray or repeated one must not skip a step.
    StateLock lock(*this);
    const uint8_t state = m_state;
    if (state != CONNECTION_UNREGISTERED && state != CONNECTION_REGISTERING)
        return;
    if (m_awaitedAck == 0 || id != m_awaitedAck) {
        kvLogDebug(m_log, "VorpBaseDevice::handleAcknowledge MsgId:%04x is not the awaited %04x", id, m_awaitedAck);
        return;
    }
    m_awaitedAck = 0;
    if (state == CONNECTION_UNREGISTERED) {
        setConnectionStatus(CONNECTION_REGISTERING);
        sendDeviceInfoMessages(1);
        sendParametricInfo();
    } else {
        setConnectionStatus(CONNECTION_NORMAL);
    }
    freshenDeviceTimeout();
}

void VorpBaseDevice::sendDeviceInfoMessages(int start)
{
    StateLock lock(*this);
    if (m_deviceInfos.empty()) {
        kvLogWarn(m_log, "VorpBaseDevice::sendDeviceInfoMessages No device infos defined");
        return;
    }
    kvLogInfo(m_log, "VorpBaseDevice::sendDeviceInfoMessages(%d)", start);
    const size_t first = start < 0 ? 0 : size_t(start);
    const size_t end = start == 0 ? 1 : m_deviceInfos.size();
    for (size_t i = first; i < end; ++i) {
        kvLogDebug(m_log, "VorpBaseDevice::sendDeviceInfoMessages Sending %i", int(i));
        const uint16_t id = newMessageId();
        // The first record opens the registration; its acknowledgement is awaited.
        if (i == 0)
            m_awaitedAck = id;
        GenerateDeviceInfo(i == 0 ? VorpFlag::OneAttempt | VorpFlag::AckRequested : 0, id, &m_deviceInfos[i]);
    }
}

void VorpBaseDevice::sendParametricInfo()
{
    StateLock lock(*this);
    const int ports = int(m_ports.size());
    kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo ports:%i", ports);
    if (ports > 1) {
        kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo, port > 1, sending port count");
        GeneratePortCount(0, 0, uint16_t(ports));
    } else {
        kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo, port <= 1");
    }
    if (m_stringSize > c_defaultTextSize) {
        kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo, string size:%i", m_stringSize);
        GenerateStringSize(0, 0, 0, 1, uint16_t(m_stringSize));
    }
    if (m_commandSize > c_defaultTextSize) {
        kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo, command size:%i", m_commandSize);
        GenerateCommandSize(0, 0, 0, 1, uint16_t(m_commandSize));
    }
    for (int p = 1; p <= ports; ++p) {
        const VorpPortInfo& port = m_ports[size_t(p - 1)];
        kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo, send info port:%i", p);
        if (port.getChannelCount() > VorpPortInfo::c_defaultChannels) {
            kvLogInfo(
                m_log, "VorpBaseDevice::sendParametricInfo, channel > 255, sending count:%i", port.getChannelCount());
            GenerateChannelCount(0, 0, uint16_t(p), uint16_t(port.getChannelCount()));
        }
        if (port.getLevelCount() > VorpPortInfo::c_defaultLevels) {
            kvLogInfo(m_log, "VorpBaseDevice::sendParametricInfo, level > 8, sending count:%i", port.getLevelCount());
            GenerateLevelCount(0, 0, uint16_t(p), uint16_t(port.getLevelCount()));
        }
        for (int l = 1; l <= port.getLevelCount(); ++l) {
            VorpLevelValue entry;
            port.getLevelEntry(l, &entry);
            if (entry.getTypeSet() == VorpPortInfo::c_defaultTypeSet)
                continue;
            kvLogInfo(m_log,
                "VorpBaseDevice::sendParametricInfo, levelType not default, sending level type port:%i level:%i %02x",
                p, l, entry.getTypeSet());
            GenerateLevelType(0, 0, uint16_t(p), uint16_t(l), entry);
        }
    }
    const uint16_t id = newMessageId();
    m_awaitedAck = id;
    GenerateParametricInfoEnd(VorpFlag::AckRequested, id, 1);
}

void VorpBaseDevice::sendOfflineMessage()
{
    StateLock lock(*this);
    if (m_deviceInfos.empty()) {
        kvLogInfo(m_log, "VorpBaseDevice::sendOfflineMessage No device infos defined");
        return;
    }
    kvLogInfo(m_log, "VorpBaseDevice::sendOfflineMessage");
    VorpDeviceInfo offline = m_deviceInfos.front();
    offline.deviceId = 0;
    GenerateDeviceInfo(0, 0, &offline);
    m_awaitedAck = 0;
    setConnectionStatus(CONNECTION_UNREGISTERED);
    freshenDeviceTimeout();
}

void VorpBaseDevice::resetConnection()
{
    StateLock lock(*this);
    clearQueue();
    m_awaitedAck = 0;
    setConnectionStatus(CONNECTION_UNCONNECTED);
    updateOnlineState();
}

void VorpBaseDevice::freshenDeviceTimeout()
{
    const uint8_t state = m_state;
    uint64_t span;
    if (state <= CONNECTION_UNCONFIGURED) {
        span = c_unregisteredTimeoutMs;
    } else if (state <= CONNECTION_IDMODE) {
        span = c_registeredTimeoutMs;
    } else {
        kvLogError(m_log, "VorpBaseDevice::freshenDeviceTimeout: unknown state %d", state);
        return;
    }
    m_deviceTimeout = getCurrentTime() + span;
    kvLogDebug(m_log, "VorpBaseDevice::freshenDeviceTimeout %ims", int(span));
}
