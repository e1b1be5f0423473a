// The receive side of a transport: the byte-wise frame parser, the first
// steps of dispatch and the acknowledgement of datagram links.
#include "vorp/VorpTransport.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "vorp/QelPacketMsg.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpStackTransportInterface.h"

#include <algorithm>
#include <cstring>

namespace {
enum ParserState : uint8_t { Protocol = 0, LengthHigh = 1, LengthLow = 2, Payload = 3, Checksum = 4 };
}

void VorpTransport::onDataEvent(const uint8_t* bytes, int count)
{
    if (!bytes || count <= 0) {
        kvLogError(m_log, "VorpTransport::onDataEvent - bad buffer/packet");
        return;
    }
    kvLogDebug(m_log, "VorpTransport::onDataEvent length:%i state:%i", count, m_parserState);
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        switch (m_parserState) {
        case Protocol:
            m_payloadLength = 0;
            m_index = 0;
            m_protocol = byte;
            m_frame[0] = byte;
            if (byte < 2 || byte > 5) {
                // Garbage is skipped byte by byte and reported once per run,
                // when the parser is in step again.
                if (m_skipped++ == 0)
                    m_firstSkipped = byte;
                // A stream of nothing but garbage is still reported, a
                // frame's worth at a time.
                if (m_skipped >= c_frameSize)
                    reportSkipped();
            } else {
                m_parserState = LengthHigh;
            }
            break;
        case LengthHigh:
            m_frame[1] = byte;
            m_parserState = LengthLow;
            break;
        case LengthLow:
            m_frame[2] = byte;
            m_payloadLength = vorp::get16(m_frame + 1);
            if (m_payloadLength > QelPacketMsg::c_maxPayload) {
                // The refused header joins the run of skipped bytes; the
                // next byte may start a frame.
                if (m_skipped == 0)
                    m_firstSkipped = m_frame[0];
                m_skipped += 3;
                m_lengthRefused = true;
                m_parserState = Protocol;
            } else {
                m_index = 3;
                m_parserState = m_payloadLength ? Payload : Checksum;
            }
            break;
        case Payload:
            m_frame[m_index++] = byte;
            if (m_index > m_payloadLength + 2)
                m_parserState = Checksum;
            break;
        case Checksum:
            reportSkipped();
            m_frame[m_payloadLength + 3] = byte;
            m_parserState = Protocol;
            postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::FrameReceived, 0);
            if (checkChecksum(m_frame, m_payloadLength)) {
                kvLogDebug(m_log, "VorpTransport::onDataEvent Full message %i/%i", i + 1, count);
                onMessageRXEvent(m_frame, m_payloadLength);
            } else {
                postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::ChecksumError, 0);
            }
            break;
        default:
            kvLogError(m_log, "VorpTransport::onDataEvent - parsing error, resyncing");
            m_parserState = Protocol;
            break;
        }
    }
}

void VorpTransport::resetParser()
{
    reportSkipped();
    m_parserState = 0;
}

void VorpTransport::reportSkipped()
{
    if (m_skipped == 0)
        return;
    if (m_skipped == 1)
        kvLogError(m_log, "VorpTransport::onDataEvent Error: Invalid protocol number %02x", m_firstSkipped);
    else if (m_skipped == 3 && m_lengthRefused)
        kvLogError(m_log, "VorpTransport::onDataEvent Error: Length field too long");
    else
        kvLogError(m_log, "VorpTransport::onDataEvent Error: %u bytes skipped to resynchronise (first %02x%s)",
            unsigned(m_skipped), m_firstSkipped, m_lengthRefused ? ", with lengths too long" : "");
    m_skipped = 0;
    m_lengthRefused = false;
}

bool VorpTransport::checkChecksum(const uint8_t* frame, int payloadLength)
{
    const uint8_t computed = vorp::sum8(frame, unsigned(payloadLength) + 3);
    const uint8_t received = frame[payloadLength + 3];
    if (computed != received) {
        kvLogError(m_log, "VorpTransport::checkChecksum - checksum failed %02X %02X", computed, received);
        return false;
    }
    return true;
}

void VorpTransport::onMessageRXEvent(uint8_t* frame, int payloadLength)
{
    if (frame[0] == VORPmsg::c_protocol)
        onBasicMessageEvent(frame + 3, payloadLength);
    else
        kvLogError(m_log, "VorpTransport::onMessageEvent - Unknown Protocol");
}

void VorpTransport::onBasicMessageEvent(uint8_t* header, int length)
{
    // The parser lets any length through; a Vorp message needs its header.
    if (length < VORPmsg::c_headerSize) {
        kvLogError(m_log, "VorpTransport::onBasicMessageEvent message of %d bytes is shorter than its header", length);
        postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageDropped, 0);
        return;
    }
    const uint16_t flags = vorp::get16(header + VORPmsg::FlagsOffset);
    const uint16_t destDevice = vorp::get16(header + VORPmsg::DestOffset + 2);
    const uint16_t srcSystem = vorp::get16(header + VORPmsg::SrcOffset);
    const uint16_t command = vorp::get16(header + VORPmsg::CommandOffset);
    kvLogDebug(m_log, "VorpTransport::onBasicMessageEvent cmd:%04x dev:%i sys:%i Id:%04x", command, destDevice,
        srcSystem, vorp::get16(header + VORPmsg::MessageIdOffset));

    if (command == VorpCommand::AddressSwapComplete_MD) {
        {
            KvMutexLocker lock(m_swapMutex.get());
            std::erase_if(m_swapRequests, [destDevice](const SwapRequest& r) { return r.device == destDevice; });
        }
        if (m_systemNumber == 0)
            m_systemNumber = srcSystem;
        postEvent(VorpTransportEvent::Connection, VorpTransportEvent::AddressSwapComplete, destDevice);
        return;
    }
    if (command == VorpCommand::Acknowledge && m_systemNumber == 0)
        m_systemNumber = srcSystem;
    deliverMessage(header, length);
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled, 0);
    if (!(flags & VorpFlag::Broadcast))
        freshenTransportTimeout();
}

void VorpTransport::sendAcknowledge()
{
    if (m_frame[0] == VORPmsg::c_protocol)
        sendAcknowledgeFor(m_frame + 3, m_payloadLength);
}

void VorpTransport::sendAcknowledgeFor(const uint8_t* rx, int length)
{
    if (length < VORPmsg::c_headerSize)
        return;
    if (!(vorp::get16(rx + VORPmsg::FlagsOffset) & VorpFlag::AckRequested))
        return;
    VorpStackTransportInterface* stack = recordStack();
    VorpDeviceInfo info;
    if (!stack || !stack->getDeviceInfo(vorp::get16(rx + VORPmsg::DestOffset + 2), 0, &info))
        return;

    const VorpAddress from { vorp::get16(rx + VORPmsg::SrcOffset), 0, 1 };
    const VorpAddress to { vorp::get16(rx + VORPmsg::DestOffset), vorp::get16(rx + VORPmsg::DestOffset + 2),
        vorp::get16(rx + VORPmsg::DestOffset + 4) };
    uint8_t ack[VORPmsg::c_dataOffset + 1] = {};
    buildOwnHeader(ack, sizeof ack, from, to, vorp::get16(rx + VORPmsg::MessageIdOffset), VorpCommand::Acknowledge);
    transmitOwnFrame(ack, sizeof ack);
}
