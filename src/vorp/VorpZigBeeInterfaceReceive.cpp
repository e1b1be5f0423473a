#include "vorp/VorpZigBeeInterface.h"

#include "vorp/VorpBytes.h"
#include "vorp/VorpZigBeeLog.h"

#include <algorithm>
#include <cstring>

using zigbee::log;
using zigbee::now;

void VorpZigBeeInterface::receiveByte(uint8_t byte)
{
    switch (m_rxState) {
    case 0:
        if (byte == 0xA6) {
            m_rxState = 1;
            m_rxDue = now() + c_frameTimeoutMs;
        }
        return;
    case 1:
        m_rxState = byte == 0x02 ? 2 : 0;
        return;
    case 2:
        m_rxState = byte == 0x00 ? 3 : 0;
        return;
    case 3:
        m_rxCommand = byte;
        m_rxSum = byte;
        m_rxState = 4;
        return;
    case 4:
        if (byte >= c_maxRxData) {
            m_rxState = 0;
            return;
        }
        m_rxLength = byte;
        m_rxSum = uint8_t(m_rxSum + byte);
        m_rxIndex = 0;
        m_rxState = byte == 0 ? 6 : 5;
        return;
    case 5:
        m_rxData[size_t(m_rxIndex++)] = byte;
        m_rxSum = uint8_t(m_rxSum + byte);
        if (m_rxIndex >= m_rxLength)
            m_rxState = 6;
        return;
    default:
        m_rxState = 0;
        if (byte != uint8_t(-m_rxSum)) {
            kvLogWarn(log(), "Zigbee Checksum Failed!");
            return;
        }
        processMessage(m_rxCommand, m_rxData.data(), m_rxLength);
        return;
    }
}

void VorpZigBeeInterface::processMessage(uint8_t command, const uint8_t* data, int length)
{
    if (length < 6) {
        kvLogWarn(log(), "ZigBee frame of %d data bytes is too short", length);
        return;
    }
    const uint16_t source = vorp::get16(data);
    const uint16_t dest = vorp::get16(data + 2);
    const uint8_t status = data[4];
    const uint8_t id = data[5];
    if (status == 0xF0) {
        m_status &= uint8_t(~StAwaitingAck);
        m_timeoutCount = 0;
        std::erase_if(m_txQueue, [id](const auto& frame) { return frame->frame()[5 + 5] == id; });
        return;
    }
    kvLogDebug(
        log(), "ZigBee Process Message C:%02x SRC:%04x DTS:%04x STS:%02x MID:%02x", command, source, dest, status, id);
    if (command == CmdIncap) {
        if (status != 0 && status != 0xFF) {
            kvLogError(log(), "ZigBee Message Failed Sts:%02x", status);
            return;
        }
        processIncap(status, data, length);
        return;
    }
    if (length < 10)
        return;
    const uint16_t object = vorp::get16(data + 6);
    const uint8_t structure = data[8];
    const uint8_t field = data[9];
    kvLogDebug(log(), "ZigBee Process Data OBJ:%04x Struct:%02x Field:%02x", object, structure, field);
    if (status != 0 && status != 0xFF) {
        kvLogError(log(), "ZigBee Message Failed Sts:%02x", status);
        return;
    }
    const uint8_t* values = data + 10;
    const int count = length - 10;
    if (command == CmdGet && status == 0) {
        if (structure == 0x83) {
            takeDiagnostics(source, values, count);
        } else if (object == 0) {
            takeGatewayData(id, structure, field, values, count);
        } else {
            processData(source, structure, field, values, count);
        }
    } else if (command == CmdSet && status == 0xFF) {
        processData(source, structure, field, values, count);
    }
    if (status == 0) {
        if (structure == 1 && field == 0xFF && m_startupState == 2) {
            m_startupState = 3;
            m_startupDue = now();
        } else if (structure == 0 && field == 2 && m_startupState == 3) {
            m_startupState = 4;
            m_status &= uint8_t(~StJoining);
            m_startupDue = now();
        }
    }
}

void VorpZigBeeInterface::takeDiagnostics(uint16_t source, const uint8_t* values, int count)
{
    if (count < 2)
        return;
    if (m_statisticsStep == 0 && source == m_parentId) {
        m_parentQuality.add(values[0]);
        m_parentSignal.add(values[1]);
        m_statisticsStep = 1;
    } else if (m_statisticsStep == 1 && source == 0xFFFD) {
        m_moduleQuality.add(values[0]);
        m_moduleSignal.add(values[1]);
        m_statisticsStep = 2;
    }
}

VorpZigBeeInterface::Eui64 VorpZigBeeInterface::takeEui64(const uint8_t* values)
{
    Eui64 eui;
    std::reverse_copy(values, values + eui.size(), eui.begin());
    return eui;
}

void VorpZigBeeInterface::takeGatewayData(
    uint8_t id, uint8_t structure, uint8_t field, const uint8_t* values, int count)
{
    if ((m_requests & 0x20) && id == m_gatewayRequestId) {
        m_gatewayRequestId = -1;
        m_latency = long(now() - m_gatewayRequestTime);
        m_latencyAverage = m_latencyAverage == 0 ? m_latency : (m_latency + 3 * m_latencyAverage + 2) / 4;
        kvLogDebug(log(), "ZigBee GW Latency CL:%li AL:%li", m_latency, m_latencyAverage);
    }
    if (structure == 0x81 && field == 0xFF && count >= int(m_gatewayEui64.size()))
        m_gatewayEui64 = takeEui64(values);
    if (structure == 0x81 && field == 0xFF && m_startupState == 6)
        m_startupState = 0xFF;
}

void VorpZigBeeInterface::takePushedBlock(const uint8_t* values, int count)
{
    // Block number (2) and 64 image bytes.
    if (count < 2 + c_pushBlock) {
        kvLogError(log(), "ZigBee download block of %d bytes refused", count);
        return;
    }
    const int number = vorp::get16(values);
    uint8_t status = 0;
    if (number == m_pushExpected) {
        if ((number + 1) * c_pushBlock > c_maxImage) {
            // The image buffer holds 128 KiB; a block beyond it is refused, not stored.
            kvLogError(log(), "ZigBee download block %d lies beyond the image buffer", number);
            status = 0x42;
        } else {
            if (number == 0) {
                m_image.clear();
                m_image.reserve(size_t(c_maxImage));
            }
            m_image.resize(size_t((number + 1) * c_pushBlock));
            std::memcpy(m_image.data() + number * c_pushBlock, values + 2, size_t(c_pushBlock));
            ++m_pushExpected;
        }
    } else if (number > m_pushExpected) {
        m_pushExpected = 0;
        status = 0x42;
    }
    queueFrame(CmdSet, { 0xFF, 0xFD, 0x00, 0x00, status, m_rxData[5], 0xFF, 0xFD, 0x02, 0xFF });
}

void VorpZigBeeInterface::processData(
    uint16_t source, uint8_t structure, uint8_t field, const uint8_t* values, int count)
{
    const bool fromGateway = source == 0;
    switch (structure) {
    case 0x00:
        if ((field == 0xFF || field == 0) && count >= 2) {
            const uint16_t value = vorp::get16(values);
            if (fromGateway) {
                m_deviceStatus = uint16_t(value | 1);
                m_status |= StGatewayKnown | StGatewayReported;
                m_gatewayTimerRunning = false;
            } else {
                m_deviceStatus = uint16_t((m_deviceStatus & ~1) | (value & 1));
                m_status |= StModuleKnown;
                if (!(value & 1))
                    m_status &= uint8_t(~StGatewayKnown);
            }
            if (field == 0xFF && m_startupState == 1 && !fromGateway) {
                const bool haveEpid = std::any_of(m_extPanId.begin(), m_extPanId.end(), [](char c) { return c != 0; });
                m_startupState = (value & 1) ? 4 : (haveEpid ? 2 : 0xFF);
                m_startupDue = now();
            }
        } else if (field == 2 && fromGateway && count >= 1) {
            queueStatus((values[count >= 2 ? 1 : 0] & 2) ? GatewayMasterUp : GatewayMasterDown);
        } else if (field == 3 && count >= 1) {
            const uint8_t bits = values[count >= 2 ? 1 : 0];
            if (fromGateway && (bits & 4)) {
                m_pushExpected = 0;
                m_xmodemPosition = 0;
                queueStatus(DownloadRequested);
            } else if (fromGateway && (bits & 1)) {
                pulseReset();
            } else if (!fromGateway && (bits & 1)) {
                kvLogWarn(log(), "ZigBee Radio Reboot!");
                clearStatistics();
                m_status = 0;
                m_deviceStatus = 0;
                m_startupState = 0;
                m_startupDue = now();
            }
        }
        return;
    case 0x01:
        if (fromGateway) {
            if (field == 4)
                queueStatus(GatewayNetwork4);
            else if (field == 5)
                queueStatus(GatewayNetwork5);
            return;
        }
        if (field == 0xFF && count >= 3) {
            m_panId = vorp::get16(values);
            m_channel = values[2];
            if (m_startupState == 4) {
                m_startupState = 5;
                m_startupDue = now();
            }
        } else if (field == 0 && count >= 2) {
            m_panId = vorp::get16(values);
        } else if (field == 2 && count >= 1) {
            m_channel = values[0];
            queueStatus(ChannelChanged);
        }
        kvLogInfo(log(), "ZigBee Data Networking PID:%04x CH:%i", m_panId, m_channel);
        return;
    case 0x02:
        if (field == 0xFF)
            takePushedBlock(values, count);
        return;
    case 0x80:
        if (field == 0xFF && count >= 4) {
            m_deviceType = values[0];
            const int text = std::min(count - 4, 20);
            std::memset(m_firmwareVersion, 0, sizeof m_firmwareVersion);
            if (text > 0)
                std::memcpy(m_firmwareVersion, values + 4, size_t(text));
            if (m_startupState == 0) {
                m_startupState = 1;
                m_startupDue = now();
            }
            queueStatus(DeviceInfoReceived);
        }
        return;
    case 0x81:
        // EUI-64 (8), network id (2), parent network id (2), stack version,
        // channel and one more byte.
        if (field == 0xFF && count >= 12) {
            m_eui64 = takeEui64(values);
            m_networkId = vorp::get16(values + 8);
            m_parentId = vorp::get16(values + 10);
        } else if (field == 1 && count >= 2) {
            m_networkId = vorp::get16(values);
        } else if (field == 2 && count >= 2) {
            m_parentId = vorp::get16(values);
        }
        if (field == 0xFF && m_startupState == 5) {
            m_startupState = 6;
            m_startupDue = now();
        }
        return;
    case 0x82:
        if (count >= 1 && values[0] == 0) {
            zigbeeNetwork entry {};
            std::memcpy(&entry, values, size_t(std::min<int>(count, sizeof entry)));
            entry.nul = 0;
            std::lock_guard lock(m_networksLock);
            m_networks.push_back(entry);
        } else {
            m_status &= uint8_t(~(StJoining | StSurveyPending));
        }
        return;
    default:
        return;
    }
}

void VorpZigBeeInterface::resetIncapRx()
{
    m_incapMask = 0;
    m_incapRxNumber = -1;
    m_incapRxLength = 0;
}

void VorpZigBeeInterface::processIncap(uint8_t status, const uint8_t* data, int length)
{
    if (length < 7)
        return;
    const uint8_t segment = data[6];
    if (status == 0) {
        bool left = false;
        bool matched = false;
        for (auto& entry : m_segments) {
            if (entry != 0 && entry == segment && !matched) {
                entry = 0;
                matched = true;
            }
            left = left || entry != 0;
        }
        if (matched && !left)
            queueStatus(IncapDelivered);
        return;
    }
    const uint8_t* payload = data + 7;
    const int size = length - 7;
    const int index = segment & 0x1F;
    const int number = (segment >> 5) & 3;
    const bool end = (segment & 0x80) != 0;
    if (index == 0 && end) {
        queueFrameUp(payload, size);
        return;
    }
    // Reassembly holds 16 segments; a higher index would write past it.
    if (index >= c_rxSlots || size > c_segmentSize || (!end && size != c_segmentSize)) {
        kvLogError(log(), "ZigBee Incap segment %02x of %d bytes refused", segment, size);
        return;
    }
    if (number != m_incapRxNumber) {
        if (m_incapMask != 0)
            kvLogWarn(log(), "ZigBee Incap Warning: Throwing out part of an old message!");
        resetIncapRx();
        m_incapRxNumber = number;
    }
    if (m_incapMask & (1u << index)) {
        kvLogDebug(log(), "ZigBee Incap Repeat Segment");
        return;
    }
    std::memcpy(m_incapRx.data() + index * c_segmentSize, payload, size_t(size));
    m_incapMask = uint16_t(m_incapMask | (1u << index));
    if (end) {
        m_incapRxLength = index * c_segmentSize + size;
        for (int i = index + 1; i < c_rxSlots; ++i)
            m_incapMask = uint16_t(m_incapMask | (1u << i));
    }
    if (m_incapMask == 0xFFFF) {
        queueFrameUp(m_incapRx.data(), m_incapRxLength);
        resetIncapRx();
    }
}
