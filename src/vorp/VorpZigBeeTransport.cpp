#include "vorp/VorpZigBeeTransport.h"

#include "kv/KvMsg.h"
#include "kv/kvLog.h"
#include "vorp/KvMsgConvert.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"
#include "vorp/VorpZigBeeInterface.h"
#include "vorp/WexaMsg.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace E = VorpTransportEvent;

VorpZigBeeTransport::VorpZigBeeTransport(const char* name, VorpZigBeeInterface* radio)
    : VorpTransport(name)
    , m_radio(radio)
{
    kvLogInfo(m_log, "VorpZigBeeTransport::VorpZigBeeTransport");
    setAckMode(false);
    m_connectDue = getCurrentTime();
    m_statusLogDue = getCurrentTime() + 5000;
    m_blinkDue = getCurrentTime() + c_blinkMs;
}

VorpZigBeeTransport::~VorpZigBeeTransport()
{
    stop();
}

bool VorpZigBeeTransport::masterReachable() const
{
    return m_radio && (m_radio->getDeviceStatus() & 2);
}

uint32_t VorpZigBeeTransport::getConnectionStatus()
{
    m_connectStatus = masterReachable() ? StatusConnected : StatusNotConnected;
    return m_connectStatus;
}

const char* VorpZigBeeTransport::getMasterIp()
{
    // The text is kept for the life of the transport once valid; callers copy it.
    std::lock_guard lock(m_proxyLock);
    return getConnectionStatus() == StatusConnected && m_proxyValid ? m_masterIp.c_str() : "0.0.0.0";
}

std::string VorpZigBeeTransport::getGatewayIp()
{
    std::lock_guard lock(m_proxyLock);
    return getConnectionStatus() == StatusConnected && m_proxyValid ? m_gatewayIp : "0.0.0.0";
}

int VorpZigBeeTransport::getDownloadProgress()
{
    if (!m_radio)
        return 0;
    const int length = m_radio->getImageLength();
    return length > 0 ? int(int64_t(m_radio->getXmodemPosition()) * 100 / length) : 100;
}

void VorpZigBeeTransport::enableStatistics(bool on)
{
    if (!m_radio)
        return;
    m_statistics = on;
    m_radio->runSurvey(on ? 3 : 0);
    m_statisticsDue = getCurrentTime() + 1000;
}

void VorpZigBeeTransport::startNetworkScan()
{
    if (m_radio)
        m_radio->runSurvey(1);
}

void VorpZigBeeTransport::startNeighborScan()
{
    if (m_radio)
        m_radio->runSurvey(2);
}

int VorpZigBeeTransport::getMeshNetworkEntry(zigbeeNetwork* out, int index)
{
    return m_radio ? m_radio->getMeshNetworkEntry(out, index) : -1;
}

bool VorpZigBeeTransport::convertAesKey(const char* text, uint8_t* key)
{
    if (!text || !key)
        return false;
    uint8_t bytes[16] {};
    int count = 0;
    int digits = 0;
    int i = 0;
    for (; i < 47 && text[i]; ++i) {
        const char c = text[i];
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0) {
            if (digits == 0)
                return false;
            digits = 0;
            continue;
        }
        if (digits == 0) {
            if (count == 16)
                return false;
            ++count;
        }
        if (++digits > 2)
            return false;
        bytes[count - 1] = uint8_t((bytes[count - 1] << 4) | v);
    }
    if (i != 47 || text[47] != 0 || count != 16 || digits != 2)
        return false;
    bool nonzero = false;
    for (uint8_t b : bytes)
        nonzero = nonzero || b != 0;
    if (!nonzero)
        return false;
    std::memcpy(key, bytes, sizeof bytes);
    return true;
}

void VorpZigBeeTransport::setConnectionInfo(const char* extPanId, const char* aesKeyText)
{
    kvLogInfo(m_log, "VorpZigBeeTransport::setConnectionInfo %s", extPanId ? extPanId : "");
    std::lock_guard lock(m_settingsLock);
    char epid[9] {};
    if (extPanId)
        std::strncpy(epid, extPanId, 8);
    if (std::memcmp(epid, m_extPanId, 8) != 0) {
        std::memcpy(m_extPanId, epid, sizeof epid);
        m_disconnect = true;
    }
    if (!aesKeyText) {
        if (m_useAes)
            m_disconnect = true;
        m_useAes = false;
        return;
    }
    uint8_t key[16];
    if (convertAesKey(aesKeyText, key)) {
        std::memcpy(m_aesKey, key, sizeof key);
        if (!m_useAes)
            m_disconnect = true;
        m_useAes = true;
    } else {
        if (m_useAes)
            m_disconnect = true;
        m_useAes = false;
    }
}

std::string VorpZigBeeTransport::getExtPanId()
{
    std::lock_guard lock(m_settingsLock);
    return std::string(m_extPanId, strnlen(m_extPanId, 8));
}

int VorpZigBeeTransport::makeConnection()
{
    kvLogInfo(m_log, "VorpZigBeeTransport::makeConnection AES:%i", int(m_useAes));
    if (!m_radio)
        return -1;
    int status;
    {
        std::lock_guard lock(m_settingsLock);
        status = m_radio->setConnection(m_extPanId, m_useAes ? m_aesKey : nullptr, m_useAes);
    }
    freshenTransportTimeout();
    kvLogInfo(m_log, "VorpZigBeeTransport::makeConnection done status:%i", status);
    return status;
}

void VorpZigBeeTransport::breakConnection()
{
    kvLogInfo(m_log, "VorpZigBeeTransport::breakConnection");
    if (m_radio)
        m_radio->setConnection(nullptr, nullptr, false);
}

int VorpZigBeeTransport::Transmit(uint8_t* frame, int length, VorpExtendedAddress*)
{
    if (!m_radio) {
        kvLogError(m_log, "VorpZigBeeTransport::Transmit error no interface");
        return -1;
    }
    uint16_t command = 0;
    const uint8_t* data = nullptr;
    int dataLength = 0;
    if (length >= 4 && frame[0] == VORPmsg::c_protocol && length >= VORPmsg::c_dataOffset + 1) {
        command = vorp::get16(frame + 3 + VORPmsg::CommandOffset);
        data = frame + VORPmsg::c_dataOffset;
        dataLength = length - VORPmsg::c_dataOffset - 1;
    } else if (length >= WexaMsg::c_dataOffset + 1 && frame[0] == WexaMsg::c_protocol) {
        command = vorp::get16(frame + 3 + WexaMsg::CommandOffset);
        data = frame + WexaMsg::c_dataOffset;
        dataLength = length - WexaMsg::c_dataOffset - 1;
    }
    int retries = 2;
    if (command == 0x0085 && data) {
        // Port and channel: behind device in the Vorp data, first in the short data.
        const int at = frame[0] == VORPmsg::c_protocol ? 2 : 0;
        const int channelAt = frame[0] == VORPmsg::c_protocol ? 6 : 2;
        if (dataLength >= channelAt + 2 && vorp::get16(data + at) == 1) {
            const uint16_t channel = vorp::get16(data + channelAt);
            if (channel == 24 || channel == 25)
                retries = 4;
        }
    }
    kvLogDebug(m_log, "VorpZigBeeTransport::Transmit preparing to send FO:%i Cmd:%04x RT:%i TXG:%i", int(m_firstOnline),
        command, retries, int(m_radio->isIncapPending()));
    if (m_radio->isIncapPending())
        return 0;
    const int status = m_radio->sendIncap(reinterpret_cast<const char*>(frame), length, retries);
    kvLogDebug(m_log, "VorpZigBeeTransport::Transmit status:%i", status);
    return status == 0 ? 1 : 0;
}

QelPacketMsg* VorpZigBeeTransport::convertMessage(KvMsg* msg)
{
    auto* packet = dynamic_cast<QelPacketMsg*>(msg);
    if (!packet || !packet->validateMsg()) {
        kvLogWarn(m_log, "VorpZigBeeTransport::convertMessage invalid message");
        return nullptr;
    }
    const uint8_t protocol = packet->packet()[0];
    if (protocol == WexaMsg::c_protocol) {
        kvLogDebug(m_log, "VorpZigBeeTransport::convertMessage already a Wexa msg");
        return KvMsgConvert::toWexa(packet);
    }
    if (protocol != VORPmsg::c_protocol) {
        kvLogWarn(m_log, "VorpZigBeeTransport::convertMessage invalid protocol dropping message");
        return nullptr;
    }
    QelPacketMsg* wexa = KvMsgConvert::toWexa(packet);
    if (!wexa) {
        kvLogWarn(
            m_log, "VorpZigBeeTransport::convertMessage VORP->Wexa conversion failed %04X", vorp::commandOf(packet));
        return nullptr;
    }
    wexa->setChecksum();
    kvLogDebug(m_log, "VorpZigBeeTransport::convertMessage Converted VORP->Wexa");
    return wexa;
}

QelPacketMsg* VorpZigBeeTransport::combineMessages(QelPacketMsg* gathered, QelPacketMsg* next)
{
    if (!gathered)
        return next;
    if (!next)
        return gathered;
    QelPacketMsg* joined = KvMsgConvert::ConcatenateMsg(gathered, next);
    delete gathered;
    delete next;
    if (joined) {
        joined->setChecksum();
        kvLogDebug(m_log, "VorpZigBeeTransport::combineMessages Combine");
    }
    return joined;
}

int VorpZigBeeTransport::Send(KvMsg** msgs, int count)
{
    if (!m_radio || getConnectionStatus() != StatusConnected || m_radio->isIncapPending())
        return -2;
    kvLogDebug(m_log, "VorpZigBeeTransport::Send Start KvMsg:%li", KvMsg::getMsgCount());
    const uint16_t status = m_radio->getDeviceStatus();
    QelPacketMsg* gathered = nullptr;
    for (int i = 0; i < count; ++i) {
        KvMsg* msg = msgs[i];
        if (!msg || msg->getLength() < 4)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(msg->getData());
        const bool isVorp = bytes[0] == VORPmsg::c_protocol;
        const uint16_t command = isVorp ? vorp::commandOf(msg) : 0;
        if (!m_firstOnline && (status & 0x10) && isVorp) {
            if (command >= 0x0090 && command <= 0x0095) {
                kvLogDebug(m_log, "VorpZigBeeTransport::Send status:%04x cmd:%04x filtered", status, command);
                continue;
            }
            if (command == 0x0097 && msg->getLength() > VORPmsg::c_dataOffset + 5
                && bytes[VORPmsg::c_dataOffset + 5] != 0) {
                kvLogDebug(m_log, "VorpZigBeeTransport::Send sts:%04x cmd:%04x objectId:%i filtered", status, command,
                    bytes[VORPmsg::c_dataOffset + 5]);
                continue;
            }
            kvLogDebug(m_log, "VorpZigBeeTransport::Send status:%04x cmd:%04x not filtered", status, command);
        } else if (m_firstOnline) {
            kvLogDebug(m_log, "VorpZigBeeTransport::Send first online not filtered");
            if (isVorp && command == 0x00A8)
                m_firstOnline = false;
        }
        if (const auto* v = isVorp ? dynamic_cast<const VORPmsg*>(msg) : nullptr) {
            // The panel-side device, as the short form keeps it.
            const VorpAddress side = (command & 0x80) != 0 ? v->getSrcAddress() : v->getDestAddress();
            kvLogDebug(m_log, "VorpZigBeeTransport::Send VORP dev:%i", side.device);
        } else if (const auto* w = dynamic_cast<const WexaMsg*>(msg)) {
            kvLogDebug(m_log, "VorpZigBeeTransport::Send WEXA dev:%i", w->getDevice());
        }
        // The device's queue holds its messages unfinished: the link writes
        // the header version, hop count and checksum, as every send does.
        prepMessage(reinterpret_cast<uint8_t*>(msg->getData()), msg->getLength());
        QelPacketMsg* wexa = convertMessage(msg);
        if (!wexa) {
            kvLogWarn(m_log, "VorpZigBeeTransport::Send couldn't convert message to WEXA");
            continue;
        }
        QelPacketMsg* joined = combineMessages(gathered, wexa);
        if (!joined)
            kvLogWarn(m_log, "VorpZigBeeTransport::Send couldn't concatenate message");
        gathered = joined;
    }
    int result = -2;
    if (gathered) {
        gathered->printMsg(m_log);
        kvLogDebug(m_log, "VorpZigBeeTransport::sendNextMsg sending");
        if (Transmit(gathered->packet(), gathered->getPayloadLength() + QelPacketMsg::c_overhead, nullptr) == 1)
            result = 0;
        delete gathered;
    }
    kvLogDebug(m_log, "VorpZigBeeTransport::Send Done KvMsg:%li", KvMsg::getMsgCount());
    return result;
}

bool VorpZigBeeTransport::takeProxyResponse(const uint8_t* data, int length)
{
    if (length < 7 || data[0] != 1)
        return false;
    char gateway[16];
    std::snprintf(gateway, sizeof gateway, "%d.%d.%d.%d", data[3], data[4], data[5], data[6]);
    std::string master(reinterpret_cast<const char*>(data + 7), size_t(length - 7));
    master = master.substr(0, master.find('\0')).substr(0, 30);
    std::lock_guard lock(m_proxyLock);
    m_masterIp = master;
    m_gatewayIp = gateway;
    m_proxyValid = true;
    return true;
}

void VorpZigBeeTransport::onMessageRXEvent(uint8_t* frame, int payloadLength)
{
    kvLogDebug(m_log, "VorpZigBeeTransport::onMessageRXEvent");
    freshenTransportTimeout();
    if (frame[0] == VORPmsg::c_protocol)
        onBasicMessageEvent(frame + 3, payloadLength);
    else if (frame[0] == WexaMsg::c_protocol)
        onShortMessageEvent(frame + 3, payloadLength);
    else
        kvLogError(m_log, "VorpTransport::onMessageEvent - Unknown Protocol");
}

void VorpZigBeeTransport::onBasicMessageEvent(uint8_t* header, int length)
{
    if (length < VORPmsg::c_headerSize) {
        VorpTransport::onBasicMessageEvent(header, length);
        return;
    }
    const uint16_t command = vorp::get16(header + VORPmsg::CommandOffset);
    kvLogDebug(m_log, "VorpZigBeeTransport::onBasicMessageEvent C:%04X", command);
    if (command == c_cmdProxyResponse) {
        const uint8_t* data = header + VORPmsg::c_headerSize;
        const int dataLength = length - VORPmsg::c_headerSize;
        kvLogInfo(m_log, "VorpZigBeeTransport::onBasicMessageEvent - Recieved Proxy Response %02x",
            dataLength > 0 ? data[0] : 0);
        if (takeProxyResponse(data, dataLength)) {
            kvLogWarn(m_log, "VorpZigBeeTransport::onBasicMessageEvent Master IP:%s Gateway IP:%s", m_masterIp.c_str(),
                m_gatewayIp.c_str());
            postEvent(E::MeshAddress, 2, 0);
        }
        postEvent(E::Statistics, E::MessageHandled, 0);
        return;
    }
    if (command == KvMsgConvert::c_cmdAck) {
        if (m_systemNumber == 0)
            m_systemNumber = vorp::get16(header + VORPmsg::SrcOffset);
        deliverMessage(header, length);
        postEvent(E::Statistics, E::MessageHandled, 0);
        return;
    }
    VorpTransport::onBasicMessageEvent(header, length);
}

void VorpZigBeeTransport::onShortMessageEvent(uint8_t* payload, int length)
{
    if (length < WexaMsg::c_headerSize)
        return;
    const uint16_t command = vorp::get16(payload + WexaMsg::CommandOffset);
    kvLogDebug(m_log, "VorpZigBeeTransport::onShortMessageEvent C:%04X", command);
    // The short message again as a frame of its own, for the converter.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size_t(length) + 4]);
    frame[0] = WexaMsg::c_protocol;
    vorp::put16(frame.get() + 1, uint16_t(length));
    std::memcpy(frame.get() + 3, payload, size_t(length));
    frame[3 + length] = vorp::sum8(frame.get(), unsigned(length) + 3);
    auto deliver = [this](KvMsg* part) {
        std::unique_ptr<QelPacketMsg> vorpMsg(KvMsgConvert::toVorp(part));
        if (!vorpMsg) {
            postEvent(E::Statistics, E::ChecksumError, 0);
            return;
        }
        onBasicMessageEvent(vorpMsg->packet() + 3, vorpMsg->getPayloadLength());
    };
    if (command == KvMsgConvert::c_cmdConcatenation) {
        const int count = length > WexaMsg::c_headerSize ? payload[WexaMsg::c_headerSize] : 0;
        kvLogDebug(m_log, "VorpZigBeeTransport::onShortMessageEvent handling concatenate commands:%i", count);
        for (int i = 1; i < count; ++i)
            postEvent(E::Statistics, E::FrameReceived, 0);
        KvMsg* rest = new WexaMsg(frame.get());
        while (rest) {
            std::unique_ptr<KvMsg> part(KvMsgConvert::separateMsg(&rest));
            if (!part) {
                postEvent(E::Statistics, E::MessageDropped, 0);
                break;
            }
            kvLogDebug(m_log, "VorpZigBeeTransport::onShortMessageEvent separate success");
            deliver(part.get());
        }
        return;
    }
    if (command == c_cmdProxyResponse) {
        const uint8_t* data = payload + WexaMsg::c_headerSize;
        const int dataLength = length - WexaMsg::c_headerSize;
        kvLogInfo(m_log, "VorpZigBeeTransport::onShortMessageEvent - Recieved Proxy Response %02x",
            dataLength > 0 ? data[0] : 0);
        if (takeProxyResponse(data, dataLength)) {
            kvLogWarn(m_log, "VorpZigBeeTransport::onShortMessageEvent Master IP:%s Gateway IP:%s", m_masterIp.c_str(),
                m_gatewayIp.c_str());
            postEvent(E::MeshAddress, 2, 0);
            postEvent(E::Statistics, E::MessageHandled, 0);
        } else {
            postEvent(E::Statistics, E::MessageDropped, 0);
        }
        return;
    }
    kvLogDebug(m_log, "VorpZigBeeTransport::onShortMessageEvent handling default");
    WexaMsg msg(frame.get());
    deliver(&msg);
}

void VorpZigBeeTransport::generateRequestProxyInfo()
{
    kvLogDebug(m_log, "VorpZigBeeTransport::generateRequestProxyInfo");
    uint8_t frame[13] { WexaMsg::c_protocol, 0, 9, 0, 0, 0, 0, uint8_t(m_messageId >> 8), uint8_t(m_messageId),
        uint8_t(c_cmdProxyRequest >> 8), uint8_t(c_cmdProxyRequest & 0xFF), 1, 0 };
    ++m_messageId;
    frame[12] = vorp::sum8(frame, 12);
    Transmit(frame, sizeof frame, nullptr);
}

void VorpZigBeeTransport::generateBlink(uint16_t device)
{
    kvLogDebug(m_log, "VorpZigBeeTransport::generateBlink dn:%i", device);
    uint8_t frame[c_blinkSize + c_prepHeadroom] {};
    const uint16_t system = m_systemNumber;
    buildOwnHeader(frame, c_blinkSize, { system, device, 1 }, { system, 0, 1 }, m_messageId++, 0x0502);
    uint8_t* header = frame + 3;
    vorp::put16(header + VORPmsg::FlagsOffset, 0);
    uint8_t* data = frame + VORPmsg::c_dataOffset;
    data[0] = 0x32;
    data[1] = m_blinkToggle;
    data[10] = 0x80;
    if (prepMessage(frame, c_blinkSize) <= 0)
        return;
    frame[c_blinkSize - 1] = vorp::sum8(frame, c_blinkSize - 1);
    deliverMessage(header, c_blinkSize - QelPacketMsg::c_overhead);
    m_blinkToggle ^= 1;
}

void VorpZigBeeTransport::runOnce()
{
    const uint64_t now = getCurrentTime();
    if (now >= m_statusLogDue) {
        m_statusLogDue = now + 5000;
        kvLogDebug(m_log, "VorpZigBeeTransport::run loop status:%02x state:%04x", m_radio->getStatus(),
            m_radio->getDeviceStatus());
        kvLogDebug(
            m_log, "VorpZigBeeTransport::run Loop status Connect:%i disconnect:%i", int(m_connect), int(m_disconnect));
        kvLogDebug(m_log, "VorpZigBeeTransport::run Leak Check KvMsg:%li", KvMsg::getMsgCount());
    }
    if (m_radio->getStatus() & VorpZigBeeInterface::StGatewayReported) {
        const bool reachable = masterReachable();
        if (reachable != m_lastReachable) {
            m_lastReachable = reachable;
            if (!reachable)
                m_systemNumber = 0;
            m_connectStatus = reachable ? StatusConnected : StatusNotConnected;
            postEvent(E::Connection, reachable ? E::Connected : E::Disconnected, 0);
        }
    }
    const int n = m_radio->getPacket(reinterpret_cast<char*>(m_receive), sizeof m_receive, 100);
    if (n > 0) {
        onDataEvent(m_receive, n);
        resetParser();
    } else if (n < 0) {
        switch (n) {
        case VorpZigBeeInterface::IncapDelivered:
            postEvent(E::WakeStack, 1, 0);
            break;
        case VorpZigBeeInterface::RadioDead:
            postEvent(E::MeshModule, 2, 0);
            break;
        case VorpZigBeeInterface::XmodemBlockAccepted:
            postEvent(E::MeshModule, 1, 0);
            break;
        case VorpZigBeeInterface::DownloadRequested:
            postEvent(E::MeshModule, 0, 0);
            m_radio->startDownload();
            break;
        default:
            postEvent(E::MeshAddress, 2, 0);
            break;
        }
    }
    dispatchEvents();
    if (m_statistics && getCurrentTime() >= m_statisticsDue) {
        postEvent(E::MeshAddress, 2, 0);
        m_statisticsDue = getCurrentTime() + 1000;
    }
    if (m_radio->getStatus() & VorpZigBeeInterface::StJoining)
        return;
    if (getCurrentTime() < m_connectDue)
        return;
    if (!masterReachable()) {
        m_disconnect = false;
        if (m_connect) {
            kvLogInfo(m_log, "VorpZigBeeTransport::run Calling MakeConnection");
            makeConnection();
        }
        m_connectDue = getCurrentTime() + 5000;
        return;
    }
    if (!m_connect || m_disconnect) {
        kvLogInfo(m_log, "VorpZigBeeTransport::run Calling breakConnection");
        breakConnection();
        m_connectDue = getCurrentTime() + 2000;
        return;
    }
    freshenTransportTimeout();
    if (!(m_radio->getDeviceStatus() & 0x20)) {
        m_proxyValid = false;
    } else {
        if (getCurrentTime() >= m_blinkDue) {
            m_blinkDue = getCurrentTime() + c_blinkMs;
            VorpStackTransportInterface* stack = recordStack();
            VorpDeviceInfo info {};
            if (const uint16_t device = stack ? stack->getDeviceInfo(0, 0, &info) : 0)
                generateBlink(device);
        }
        if (!m_proxyValid)
            generateRequestProxyInfo();
    }
    m_connectDue = getCurrentTime() + 10;
}

void VorpZigBeeTransport::run()
{
    while (!stopRequested() && m_radio)
        runOnce();
    kvLogInfo(m_log, "VorpZigBeeTransport::run Exiting thread");
}
