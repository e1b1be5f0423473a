#include "vorp/VorpZigBeeInterface.h"

#include "vorp/VorpBytes.h"
#include "vorp/VorpZigBeeLog.h"

#include <chrono>
#include <cstring>
#include <thread>

using zigbee::log;
using zigbee::now;

namespace {

constexpr uint32_t c_channelMask = 0x07FFF800; // channels 11 to 26

} // namespace

VorpZigBeeInterface::VorpZigBeeInterface()
{
    resetState();
}

VorpZigBeeInterface::~VorpZigBeeInterface() = default;

void VorpZigBeeInterface::resetState()
{
    m_rxState = 0;
    m_txQueue.clear();
    m_rxQueue.clear();
    m_messageId = 1;
    m_incapNumber = 0x20;
    m_incapPending = false;
    m_segments.fill(0);
    resetIncapRx();
    m_networkOption = 3;
    m_timeoutCount = 0;
    m_transmissions = 0;
    m_status = 0;
    m_requests = 0;
    m_startupState = 0;
    m_startupDue = now();
    m_syncDue = now() + c_syncMs;
    m_gatewayTimerRunning = false;
    m_deviceStatus = 0;
    clearStatistics();
}

void VorpZigBeeInterface::clearStatistics()
{
    m_statisticsStep = 0;
    m_gatewayRequestId = -1;
    m_latency = 0;
    m_latencyAverage = 0;
    m_parentQuality = {};
    m_parentSignal = {};
    m_moduleQuality = {};
    m_moduleSignal = {};
}

void VorpZigBeeInterface::requestStatistics()
{
    m_statisticsDue = now() + 1000;
    const uint8_t id = m_messageId;
    switch (m_statisticsStep) {
    case 0:
    case 1: {
        const uint16_t address = m_statisticsStep == 0 ? m_parentId : 0xFFFD;
        queueFrame(CmdGet, { 0xFF, 0xFD, uint8_t(address >> 8), uint8_t(address), 0xFF, nextId(), 0, 0, 0x83, 0xFF });
        break;
    }
    default:
        if (getGatewayInfo(0x81)) {
            m_gatewayRequestId = id;
            m_gatewayRequestTime = now();
        }
        m_statisticsStep = 0;
        break;
    }
}

uint8_t VorpZigBeeInterface::nextId()
{
    const uint8_t id = m_messageId;
    m_messageId = m_messageId == 255 ? 1 : uint8_t(m_messageId + 1);
    return id;
}

bool VorpZigBeeInterface::queueFrame(uint8_t command, const std::vector<uint8_t>& data)
{
    if (data.size() >= 256)
        return false;
    auto frame = std::make_unique<CardCommandMsg>(data.data(), uint8_t(data.size()));
    frame->frame()[3] = command;
    frame->setChecksum();
    m_txQueue.push_back(std::move(frame));
    return true;
}

bool VorpZigBeeInterface::getInfo(uint16_t address, uint8_t type)
{
    return queueFrame(
        CmdGet, { 0xFF, 0xFD, uint8_t(address >> 8), uint8_t(address), 0xFF, nextId(), 0xFF, 0xFD, type, 0xFF });
}

bool VorpZigBeeInterface::getGatewayInfo(uint8_t type)
{
    return queueFrame(CmdGet, { 0xFF, 0xFD, 0, 0, 0xFF, nextId(), 0, 0, type, 0xFF });
}

bool VorpZigBeeInterface::setInfo(uint8_t type)
{
    std::vector<uint8_t> d { 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, nextId(), 0xFF, 0xFD, type };
    if (type == 0) {
        d.push_back(0x01);
        d.push_back(uint8_t(m_battery >> 8));
        d.push_back(uint8_t(m_battery));
    } else if (type == 1) {
        d.push_back(0xFF);
        d.push_back(uint8_t(m_panId >> 8));
        d.push_back(uint8_t(m_panId));
        for (int shift = 24; shift >= 0; shift -= 8)
            d.push_back(uint8_t(c_channelMask >> shift));
        d.push_back(m_channel);
        d.push_back(m_networkOption);
        d.insert(d.end(), m_aesKey.begin(), m_aesKey.end());
        d.insert(d.end(), m_extPanId.begin(), m_extPanId.end());
    } else {
        d.push_back(0xFF);
    }
    return queueFrame(CmdSet, d);
}

bool VorpZigBeeInterface::sendCommand(uint8_t command, uint8_t parameter)
{
    return queueFrame(CmdSet, { 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, nextId(), 0xFF, 0xFD, 0x00, command, parameter });
}

void VorpZigBeeInterface::queueStatus(int status)
{
    m_rxQueue.push_back({ {}, status });
}

void VorpZigBeeInterface::queueFrameUp(const uint8_t* frame, int length)
{
    m_rxQueue.push_back({ std::vector<uint8_t>(frame, frame + length), 0 });
}

void VorpZigBeeInterface::pulseReset()
{
    setResetLine(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setResetLine(0);
}

int VorpZigBeeInterface::getPacket(char* buffer, int size, int waitMs)
{
    const uint16_t battery = getBatteryLevel();
    const uint64_t end = now() + uint64_t(waitMs > 0 ? waitMs : 0);
    {
        std::lock_guard lock(m_radioLock);
        if (battery != m_battery) {
            m_battery = battery;
            m_requests |= 0x40;
        }
    }
    for (;;) {
        {
            std::lock_guard lock(m_radioLock);
            serviceRadio();
            while (!m_rxQueue.empty()) {
                RxItem item = std::move(m_rxQueue.front());
                m_rxQueue.pop_front();
                if (item.frame.empty())
                    return item.status;
                if (int(item.frame.size()) > size) {
                    kvLogError(log(), "VorpZigBeeInterface::getPacket message too big for buffer");
                    continue;
                }
                std::memcpy(buffer, item.frame.data(), item.frame.size());
                return int(item.frame.size());
            }
        }
        if (now() >= end)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(c_frameTimeoutMs));
    }
}

void VorpZigBeeInterface::serviceRadio()
{
    std::lock_guard lock(m_radioLock);
    if (m_status & StXmodem) {
        serviceXmodem();
        return;
    }
    while (!isRxEmpty())
        receiveByte(readByte());
    if (m_rxState != 0 && now() >= m_rxDue) {
        kvLogWarn(log(), "ZigBee RX Timeout");
        m_rxState = 0;
    }
    checkAckTimeout();
    if (m_status & StXmodem)
        return;
    transmitMessage();
    runSync();
    if ((m_status & StModuleKnown) && !(m_status & StJoining)) {
        if (m_requests & 0x02) {
            kvLogInfo(log(), "ZigBee Resync Request");
            m_requests &= uint8_t(~0x02);
            m_status &= uint8_t(~(StModuleKnown | StGatewayKnown));
            m_syncDue = now();
        } else if (m_requests & 0x04) {
            kvLogInfo(log(), "ZigBee Network Survey Request");
            if (getInfo(0xFFFD, 0x82)) {
                m_requests &= uint8_t(~0x04);
                m_status |= StJoining | StSurveyPending;
            }
        } else if (m_requests & 0x08) {
            kvLogInfo(log(), "ZigBee Neighbor Request");
            m_requests &= uint8_t(~0x08);
        } else if (m_incapPending) {
            transmitIncap();
        } else if ((m_requests & 0x20) && (m_deviceStatus & 1) && now() >= m_statisticsDue) {
            requestStatistics();
        } else if ((m_requests & 0x40) && (m_deviceStatus & 1)) {
            if (setInfo(0))
                m_requests &= uint8_t(~0x40);
        }
    }
    runStartup();
}

void VorpZigBeeInterface::checkAckTimeout()
{
    if (!(m_status & StAwaitingAck) || now() < m_ackDue)
        return;
    kvLogError(log(), "ZigBee Handshake Timeout");
    m_status &= uint8_t(~StAwaitingAck);
    ++m_timeoutCount;
    if (m_timeoutCount >= c_deadAfter) {
        kvLogError(log(), "ERROR: cannot talk to radio");
        m_timeoutCount = 0;
        clearStatistics();
        queueStatus(RadioDead);
        // The module is left waiting in its bootloader for a new image.
        m_status |= StXmodem;
        m_xmodemDue = now();
        return;
    }
    if (m_timeoutCount % 4 == 0)
        pulseReset();
}

void VorpZigBeeInterface::transmitMessage()
{
    if ((m_status & StAwaitingAck) || m_txQueue.empty())
        return;
    CardCommandMsg* frame = m_txQueue.front().get();
    const int length = frame->frame()[4] + 6;
    for (int i = 0; i < length; ++i)
        writeByte(frame->frame()[i]);
    flush();
    ++m_transmissions;
    m_ackDue = now() + c_ackTimeoutMs;
    m_status |= StAwaitingAck;
}

void VorpZigBeeInterface::runSync()
{
    if (now() < m_syncDue)
        return;
    kvLogDebug(log(), "ZigBee Sync Timer ZS:%02x", m_status.load());
    m_syncDue = now() + c_syncMs;
    if (!(m_status & StModuleKnown)) {
        if (!getInfo(0xFFFD, 0))
            m_syncDue = now() + 25;
        // Without the module's own status the gateway's cannot be waited for.
        m_gatewayTimerRunning = false;
        return;
    }
    if ((m_deviceStatus & 1) && !(m_status & StGatewayKnown))
        m_syncDue = now() + (getInfo(0, 0) ? 2000 : 25);
    if (!((m_status & StGatewayKnown) && (m_deviceStatus & 2)) && !m_gatewayTimerRunning) {
        m_gatewayTimerRunning = true;
        m_gatewayStatusDue = now() + 10000;
    }
    if (m_gatewayTimerRunning && now() >= m_gatewayStatusDue) {
        m_gatewayTimerRunning = false;
        m_status = uint8_t((m_status & ~StGatewayKnown) | StGatewayReported);
        m_deviceStatus &= 1;
    }
}

void VorpZigBeeInterface::runStartup()
{
    if (now() < m_startupDue)
        return;
    bool queued = true;
    switch (m_startupState) {
    case 0:
        queued = getInfo(0xFFFD, 0x80);
        break;
    case 1:
        queued = getInfo(0xFFFD, 0x00);
        break;
    case 2:
        queued = setInfo(1);
        break;
    case 3:
        queued = sendCommand(2, m_keyEnable ? 3 : 1);
        m_status |= StJoining;
        break;
    case 4:
        queued = getInfo(0xFFFD, 0x01);
        break;
    case 5:
        queued = getInfo(0xFFFD, 0x81);
        break;
    case 6:
        queued = getGatewayInfo(0x81);
        break;
    default:
        break;
    }
    m_startupDue = now() + (queued ? c_startupStepMs : 10);
}

int VorpZigBeeInterface::setConnection(const char* extPanId, const uint8_t* aesKey, bool keyEnable)
{
    std::lock_guard lock(m_radioLock);
    std::array<char, 8> epid {};
    if (extPanId)
        // Eight characters at most and no end mark: the identifier fills its field.
        std::memcpy(epid.data(), extPanId, ::strnlen(extPanId, epid.size()));
    std::array<uint8_t, 16> key {};
    if (aesKey)
        std::memcpy(key.data(), aesKey, key.size());
    if (epid == m_extPanId && key == m_aesKey && keyEnable == m_keyEnable) {
        kvLogInfo(log(), "ZigBee set Connection No change to network");
        return 0;
    }
    m_extPanId = epid;
    m_aesKey = key;
    m_keyEnable = keyEnable;
    const std::string shown(epid.data(), strnlen(epid.data(), epid.size()));
    // The key itself is never logged.
    kvLogInfo(log(), "ZigBee Set Connection EPID:%s KE:%d", shown.c_str(), keyEnable ? 1 : 0);
    reboot();
    return 1;
}

void VorpZigBeeInterface::reboot()
{
    std::lock_guard lock(m_radioLock);
    m_txQueue.clear();
    m_status = StJoining;
    m_syncDue = now() + c_syncMs;
    m_startupState = 0;
    m_startupDue = now();
    pulseReset();
}

void VorpZigBeeInterface::runSurvey(int mode)
{
    std::lock_guard radioLock(m_radioLock);
    switch (mode) {
    case 1: {
        // The survey's own flag is set once its request is sent: set here it
        // would hold back the very request that starts the survey.
        pulseReset();
        std::lock_guard lock(m_networksLock);
        m_networks.clear();
        m_requests |= 0x04;
        break;
    }
    case 2:
        m_requests |= 0x08;
        break;
    case 3:
        m_statisticsStep = 0;
        m_statisticsDue = now();
        m_requests |= 0x20;
        break;
    default:
        m_requests &= uint8_t(~(0x04 | 0x08 | 0x20));
        break;
    }
}

bool VorpZigBeeInterface::isNetworkScanRunning() const
{
    std::lock_guard radioLock(m_radioLock);
    return (m_requests & 0x04) || (m_status & StSurveyPending);
}

int VorpZigBeeInterface::getMeshNetworkEntry(zigbeeNetwork* out, int index)
{
    std::lock_guard lock(m_networksLock);
    if (!out || index < 0 || index >= int(m_networks.size()))
        return -1;
    *out = m_networks[size_t(index)];
    return 0;
}
