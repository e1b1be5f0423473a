// Receive steps of the IP transport: datagram acknowledgements, the
// addressing of the master's broadcasts, and the answers to the master's IP
// and DNS queries.
#include "vorp/VorpIpTransport.h"

#include "kv/net/IpConfig.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvNetDns.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpIpTransportLog.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"

#include <cstring>
#include <string.h>
#include <vector>

namespace {

// The size bounds the read for a field filled to its last byte without a terminator. The
// terminator is added here, so an empty field still takes one byte and the fields after it keep
// their place.
void appendText(std::string& out, const char* text, size_t size)
{
    out.append(text, strnlen(text, size));
    out += '\0';
}

} // namespace

// Acknowledges first in the datagram modes, then fills in a missing destination inside the
// caller's buffer, so the layers below this call see the message as addressed to the first device.
void VorpIpTransport::onMessageRXEvent(uint8_t* frame, int payloadLength)
{
    if (datagramMode())
        sendAcknowledge();
    // The length test guards the header reads below. A frame of another protocol or a shorter one
    // goes on unchanged.
    if (frame[0] == VORPmsg::c_protocol && payloadLength >= VORPmsg::c_headerSize) {
        uint8_t* header = frame + 3;
        const uint16_t command = vorp::get16(header + VORPmsg::CommandOffset);
        static const uint8_t nobody[6] = {};
        // The master's acknowledgements, pings and blinks to nobody in
        // particular go to the panel's first device.
        if ((command == VorpCommand::Acknowledge || command == VorpCommand::PingRequest_MD
                || command == VorpCommand::BlinkMessage_MD)
            && std::memcmp(header + VORPmsg::DestOffset, nobody, sizeof nobody) == 0) {
            VorpStackTransportInterface* stack = recordStack();
            VorpDeviceInfo info;
            // Without a stack, or when it reports device 0, the destination stays empty and the
            // message is passed on as it came.
            if (const uint16_t device = stack ? stack->getDeviceInfo(0, 0, &info) : 0) {
                vorp::put16(header + VORPmsg::DestOffset, m_systemNumber);
                vorp::put16(header + VORPmsg::DestOffset + 2, device);
                vorp::put16(header + VORPmsg::DestOffset + 4, 1);
            }
        }
    }
    VorpRQTTransport::onMessageRXEvent(frame, payloadLength);
}

// Handles the master's IP and DNS queries here and leaves other commands to the discovery layer. A
// message too short for a header goes there before any field is read.
void VorpIpTransport::onBasicMessageEvent(uint8_t* header, int length)
{
    if (length < VORPmsg::c_headerSize) {
        VorpRQTTransport::onBasicMessageEvent(header, length);
        return;
    }
    // A message the encryption layer deciphered never met the datagram
    // acknowledgement of the plain frames.
    if (datagramMode() && (vorp::get16(header + VORPmsg::FlagsOffset) & VorpFlag::Decrypted))
        sendAcknowledgeFor(header, length);
    switch (vorp::get16(header + VORPmsg::CommandOffset)) {
    case VorpCommand::IpAddressQuery_MD:
        generateIpResponse(header);
        break;
    case VorpCommand::DnsQuery_MD:
        generateDnsResponse(header);
        break;
    // Taken without an answer and kept from the layer below, but still counted as handled.
    case VorpCommand::Reserved0209_MD:
    case VorpCommand::Reserved020C_MD:
        break;
    default:
        VorpRQTTransport::onBasicMessageEvent(header, length);
        return;
    }
    // Reached only by commands consumed here, since the default case has already returned.
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled, 0);
}

// Source and destination of the query change places, so the answer comes from the very address the
// master asked. The message id is the query's plus one in 16 bits: 65535 is followed by 0.
void VorpIpTransport::answerQuery(const uint8_t* query, uint16_t command, const std::string& data)
{
    const VorpAddress to { vorp::get16(query + VORPmsg::SrcOffset), vorp::get16(query + VORPmsg::SrcOffset + 2), 1 };
    const VorpAddress from { vorp::get16(query + VORPmsg::DestOffset), vorp::get16(query + VORPmsg::DestOffset + 2),
        1 };
    // The extra byte is the place of the checksum, which ends a frame of this protocol.
    const int size = VORPmsg::c_dataOffset + int(data.size()) + 1;
    // The headroom is spare room behind the frame for the send path. It is not part of the size
    // handed to transmitOwnFrame.
    std::vector<uint8_t> frame(size_t(size) + c_prepHeadroom);
    buildOwnHeader(frame.data(), size, to, from, uint16_t(vorp::get16(query + VORPmsg::MessageIdOffset) + 1), command);
    std::memcpy(frame.data() + VORPmsg::c_dataOffset, data.data(), data.size());
    transmitOwnFrame(frame.data(), size);
}

// A failed lookup is still answered, so the master is not left waiting. The configuration is
// cleared again first, because the failed call may have filled part of it; the data is then five
// zero bytes, the DHCP flag and four empty texts.
void VorpIpTransport::generateIpResponse(const uint8_t* query)
{
    IpConfig config {};
    if (kvIpConfigGet(&config, wiredInterface().c_str(), nullptr) != 0) {
        VORP_IP_LOG(Error, "kvIpConfigGet failed, sending empty info");
        config = {};
    }
    // One byte holding 0 or 1, not a digit character. The texts follow in fixed order and are told
    // apart only by their terminators.
    std::string data(1, char(config.dhcp ? 1 : 0));
    appendText(data, config.hostname, sizeof config.hostname);
    appendText(data, config.ipAddress, sizeof config.ipAddress);
    appendText(data, config.netmask, sizeof config.netmask);
    appendText(data, config.gateway, sizeof config.gateway);
    answerQuery(query, VorpCommand::IpAddressAnswer_DM, data);
}

// Built like the IP answer but without a leading flag byte, so a failed lookup sends four empty
// texts, that is four zero bytes.
void VorpIpTransport::generateDnsResponse(const uint8_t* query)
{
    DnsConfig config {};
    if (kvDnsConfigGet(&config) != 0) {
        VORP_IP_LOG(Error, "kvDnsConfigGet returned error sending empty DNS info");
        config = {};
    }
    std::string data;
    appendText(data, config.domain, sizeof config.domain);
    appendText(data, config.dns1, sizeof config.dns1);
    appendText(data, config.dns2, sizeof config.dns2);
    appendText(data, config.dns3, sizeof config.dns3);
    answerQuery(query, VorpCommand::DnsAnswer_DM, data);
}
