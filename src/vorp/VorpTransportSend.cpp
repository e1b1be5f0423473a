// The send side of a transport: batches of queued messages framed for the wire.
#include "vorp/VorpTransport.h"

#include "kv/KvMsg.h"
#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"

#include <cstring>
#include <utility>

int VorpTransport::Send(KvMsg** msgs, int count)
{
    if (getConnectionStatus() != StatusConnected) {
        kvLogError(m_log, "VorpTransport::Send attempt to send with transport disconnected");
        return -2;
    }
    uint8_t buffer[c_sendBufferSize + c_prepHeadroom];
    int position = 0;
    int result = -2;
    for (int i = 0; i < count; ++i) {
        KvMsg* msg = msgs[i];
        if (!msg || !msg->getLength())
            continue;
        const int size = msg->getLength();
        if (size > int(sizeof buffer) - c_prepHeadroom - position) {
            kvLogError(m_log, "VorpTransport::Send message of %d bytes does not fit the batch", size);
            result = -2;
            break;
        }
        uint8_t* frame = buffer + position;
        std::memcpy(frame, msg->getData(), size_t(size));
        const uint16_t flags = size >= 5 ? vorp::get16(frame + 3) : 0;
        if (m_ackMode && !(flags & (VorpFlag::NoAck | VorpFlag::Broadcast))) {
            result = -1;
            if (frame[0] == VORPmsg::c_protocol)
                vorp::put16(frame + 3, flags | VorpFlag::AckRequested);
        } else {
            result = 0;
            kvLogDebug(m_log, "VorpTransport::Send message not queued sending");
        }
        position += prepMessage(frame, size);
    }
    if (position == 0 || Transmit(buffer, position, nullptr) < 0)
        return -2;
    return result;
}

int VorpTransport::prepMessage(uint8_t* frame, int size)
{
    if (!frame) {
        kvLogError(m_log, "VorpTransport::prepMessage msg is NULL");
        return 0;
    }
    if (size < 4)
        return 0;
    if (size - 1 > c_frameSize) {
        kvLogError(m_log, "VorpTransport::prepMessage packet too large - %d bytes.", size - 1);
        return 0;
    }
    vorp::put16(frame + 1, uint16_t(size - 4));
    // A Vorp frame too short for its header has no flags or hop count to set.
    if (frame[0] == VORPmsg::c_protocol && size >= VORPmsg::c_dataOffset + 1) {
        frame[3] = getHeaderVersion();
        frame[3 + VORPmsg::HopCountOffset] = getHopCount();
        kvLogDebug(m_log, "VorpTransport::prepMessage command:%04x", vorp::get16(frame + 3 + VORPmsg::CommandOffset));
    } else {
        kvLogDebug(m_log, "VorpTransport::prepMessage protocol:%02x", frame[0]);
    }
    frame[size - 1] = vorp::sum8(frame, unsigned(size) - 1);
    return size;
}

void VorpTransport::buildOwnHeader(
    uint8_t* frame, int size, const VorpAddress& dest, const VorpAddress& src, uint16_t msgId, uint16_t command)
{
    uint8_t* h = frame + 3;
    frame[0] = VORPmsg::c_protocol;
    vorp::put16(frame + 1, uint16_t(size - 4));
    vorp::put16(h + VORPmsg::FlagsOffset, VorpFlag::NoAck);
    for (const auto& [offset, address] :
        { std::pair { VORPmsg::DestOffset, dest }, std::pair { VORPmsg::SrcOffset, src } }) {
        vorp::put16(h + offset, address.system);
        vorp::put16(h + offset + 2, address.device);
        vorp::put16(h + offset + 4, address.port);
    }
    h[VORPmsg::HopCountOffset] = 16;
    vorp::put16(h + VORPmsg::MessageIdOffset, msgId);
    vorp::put16(h + VORPmsg::CommandOffset, command);
}

int VorpTransport::transmitOwnFrame(uint8_t* frame, int size, VorpExtendedAddress* destination)
{
    frame[size - 1] = vorp::sum8(frame, unsigned(size) - 1);
    return Transmit(frame, size, destination);
}
