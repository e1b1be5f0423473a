// Receive dispatch of the encryption layer and the master's authentication.
#include "vorp/VorpEncryptTransport.h"

#include "kv/kvLog.h"
#include "kv/kvMd5.h"
#include "kv/kvRc4.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"

#include <cstring>
#include <string.h>

namespace {

// Sorts received frames into plain and ciphered ones and carries out the master's authentication
// on the way. Plain frames reach onBasicMessageEvent directly, ciphered ones after
// onEncryptMessageEvent has opened them; there challenge and result messages are taken out and the
// rest goes on to VorpTransport. A challenge must come before its result, because onResult derives
// the cipher key from the challenge that onChallenge stored. Both work on a copy of the device's
// record, fetched by recordFor and written back by storeRecord, and a change not written back is
// lost.
constexpr int c_challengeSize = 4;
constexpr int c_resultSize = 2;

// NotAllowed outranks the other bits, and the cipher bits count only together with Valid. So
// 0x0001 means authenticated in clear, 0x0003 Arc4, 0x0005 ExtendedArc4, and 0x8003 is still a
// refusal.
enum ResultBits : uint16_t {
    NotAllowed = 0x8000,
    Valid = 0x0001,
    CipherBits = 0x0006,
    Arc4Bit = 0x0002,
    ExtendedBit = 0x0004
};

// Adds the text without its terminator, reading at most size bytes. An empty text adds nothing to
// the digest.
void md5Text(KvMd5Context& md5, const char* text, size_t size)
{
    kvMd5Update(&md5, reinterpret_cast<const uint8_t*>(text), uint32_t(strnlen(text, size)));
}

} // namespace

VorpEncryptTransport::VorpEncryptTransport(const char* name)
    : VorpTransport(name)
{
}

void VorpEncryptTransport::onMessageRXEvent(uint8_t* frame, int payloadLength)
{
    // The byte at 0 selects the protocol, bytes 1 and 2 hold the payload length, and the payload
    // starts at 3. For a plain frame the payload begins with the message flags, whose high byte is
    // frame[3]; clearing the mark there needs both flag bytes to be present.
    switch (frame[0]) {
    case VORPmsg::c_protocol:
        // Only a message this layer deciphered carries the mark.
        if (payloadLength >= 2)
            frame[3] &= uint8_t(~(VorpFlag::Decrypted >> 8));
        onBasicMessageEvent(frame + 3, payloadLength);
        break;
    case 4:
        onEncryptMessageEvent(frame + 3, payloadLength);
        break;
    default:
        kvLogError(m_log, "VorpEncryptTransport::onMessageEvent - Unknown Protocol");
        break;
    }
}

void VorpEncryptTransport::onBasicMessageEvent(uint8_t* header, int length)
{
    // Too short to hold a command, so nothing is read from it here and the base class deals with
    // it.
    if (length < VORPmsg::c_headerSize) {
        VorpTransport::onBasicMessageEvent(header, length);
        return;
    }
    // Authentication messages are picked out ahead of the filter below. They may arrive in clear,
    // and filtering them would keep a link that already ciphers from being authenticated again.
    const uint16_t command = vorp::get16(header + VORPmsg::CommandOffset);
    if (command == VorpCommand::AuthenticationChallenge_MD) {
        onChallenge(header, length);
        return;
    }
    if (command == VorpCommand::AuthenticationResult_MD) {
        onResult(header, length);
        return;
    }
    const uint16_t flags = vorp::get16(header + VORPmsg::FlagsOffset);
    // m_encrypting is set by prepMessage on the sending side, so clear messages are dropped only
    // once this link has ciphered a frame itself. Broadcasts pass in clear.
    if (m_encrypting && !(flags & (VorpFlag::Decrypted | VorpFlag::Broadcast))) {
        kvLogWarn(m_log, "VorpEncryptTransport::onBasicMessageEvent unencrypted message filtered %i", command);
        postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageDropped, 0);
        return;
    }
    VorpTransport::onBasicMessageEvent(header, length);
}

// True means that the data bytes are there to read and that record is filled. On false the drop
// has already been counted, so callers just return.
bool VorpEncryptTransport::recordFor(const uint8_t* header, int length, int dataSize, VorpEncryptData& record)
{
    const uint16_t device = vorp::get16(header + VORPmsg::DestOffset + 2);
    VorpStackTransportInterface* stack = recordStack();
    if (length < VORPmsg::c_headerSize + dataSize) {
        kvLogError(m_log, "VorpEncryptTransport::onBasicMessageEvent command %04x of %d bytes is too short",
            vorp::get16(header + VORPmsg::CommandOffset), length);
    } else if (stack && stack->getEncryptData(device, &record)) {
        // The length is tested first; a message that is too short never reaches the stack lookup.
        return true;
    }
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageDropped, 0);
    return false;
}

// A failed store is only logged, and the caller carries on with its events.
void VorpEncryptTransport::storeRecord(uint16_t device, const VorpEncryptData& record)
{
    VorpStackTransportInterface* stack = recordStack();
    if (!stack || !stack->setEncryptData(device, &record))
        kvLogError(m_log, "VorpEncryptTransport::onBasicMessageEvent Unable to set encryption for device %i", device);
}

void VorpEncryptTransport::onChallenge(const uint8_t* header, int length)
{
    const uint16_t device = vorp::get16(header + VORPmsg::DestOffset + 2);
    const uint8_t* data = header + VORPmsg::c_headerSize;
    VorpEncryptData record;
    if (!recordFor(header, length, c_challengeSize, record))
        return;
    kvLogDebug(m_log,
        "VorpEncryptTransport::onBasicMessageEvent Device=%i Authentication Challenge Data "
        "%02X%02X%02X%02X\n",
        device, data[0], data[1], data[2], data[3]);
    // Kept as a number for onResult, which turns it back into the same four bytes for the key.
    record.challenge = vorp::get32(data);
    kvMd5Init(&record.md5);
    // The digest depends on this order: raw challenge bytes, Base64 user, Base64 password. The
    // Base64 forms serve the response only; the cipher key uses the plain ones.
    kvMd5Update(&record.md5, data, c_challengeSize);
    md5Text(record.md5, record.userBase64, sizeof record.userBase64);
    md5Text(record.md5, record.passwordBase64, sizeof record.passwordBase64);
    kvMd5Final(&record.md5);
    GenerateAuthenticationResponse(
        device, VorpFlag::NoAck, vorp::get16(header + VORPmsg::MessageIdOffset), record.md5.digest);
    // Storing after sending is in time, because the result is handled on this same transport
    // thread and so cannot overtake it.
    storeRecord(device, record);
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled, 0);
}

void VorpEncryptTransport::onResult(const uint8_t* header, int length)
{
    const uint16_t device = vorp::get16(header + VORPmsg::DestOffset + 2);
    VorpEncryptData record;
    if (!recordFor(header, length, c_resultSize, record))
        return;
    const uint16_t result = vorp::get16(header + VORPmsg::c_headerSize);
    // Stands when the result has neither NotAllowed nor Valid, for example 0x0000.
    uint32_t state = VorpEncryptData::InvalidUser;
    kvLogWarn(m_log, "VorpEncryptTransport::onBasicMessageEvent Device=%i Authentication Result=%04X CD:%08lx", device,
        result, static_cast<unsigned long>(record.challenge));
    if (result & NotAllowed) {
        kvLogWarn(m_log, "VorpEncryptTransport::onBasicMessageEvent User not allowed");
        state = VorpEncryptData::AccessNotAllowed;
    } else if (result & Valid) {
        kvLogInfo(m_log, "VorpEncryptTransport::onBasicMessageEvent Authenticated");
        state = VorpEncryptData::Authenticated;
        // For 0x0005 this gives 0x0004, so mode becomes ExtendedArc4 and state Encrypted. With no
        // cipher bit set the state stays Authenticated, and prepMessage then sends in clear
        // whatever mode holds.
        const uint16_t cipher = result & CipherBits;
        if (cipher == Arc4Bit || cipher == ExtendedBit) {
            record.mode = cipher == Arc4Bit ? VorpEncryptData::Arc4 : VorpEncryptData::ExtendedArc4;
            state = VorpEncryptData::Encrypted;
            kvLogInfo(m_log, "VorpEncryptTransport::onBasicMessageEvent encryption mode:%x", record.mode);
            // The derived key: MD5 over the challenge and the plain credentials.
            KvMd5Context key;
            kvMd5Init(&key);
            uint8_t challenge[c_challengeSize];
            vorp::put32(challenge, record.challenge);
            kvMd5Update(&key, challenge, sizeof challenge);
            md5Text(key, record.user, sizeof record.user);
            md5Text(key, record.password, sizeof record.password);
            kvMd5Final(&key);
            kvRc4SetKey(&record.rc4, key.digest, c_digestSize);
            // A plain memset on a local about to go out of scope may be optimized away;
            // explicit_bzero is not.
            explicit_bzero(&key, sizeof key);
        } else if (cipher == CipherBits) {
            // Both ciphers at once is no mode at all: the device stays
            // authenticated in clear rather than guessing one.
            kvLogError(m_log, "VorpEncryptTransport::onBasicMessageEvent Unsupported Encryption type %x", cipher);
            record.mode = VorpEncryptData::NoCipher;
        }
        record.state = state;
        // Stored before Connected is posted, so that a frame sent in reaction to the event already
        // finds the new state. Only an accepted result gets here; a refused one leaves the stored
        // record alone.
        storeRecord(device, record);
        postEvent(VorpTransportEvent::Connection, VorpTransportEvent::Connected, device);
    }
    postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled, 0);
    postEvent(VorpTransportEvent::AuthenticationResult, state, device);
    kvLogInfo(m_log, "VorpEncryptTransport::processRX state:%x mode:%x", state, record.mode);
}

void VorpEncryptTransport::GenerateAuthenticationResponse(
    uint16_t device, uint16_t flags, uint16_t msgId, const uint8_t* digest)
{
    kvLogInfo(m_log, "VorpEncryptTransport::GenerateAuthenticationResponse");
    // Room for everything up to the data, the two-byte capability word, the 16-byte digest and one
    // closing byte.
    uint8_t frame[VORPmsg::c_dataOffset + 2 + c_digestSize + 1] = {};
    const uint16_t system = m_systemNumber;
    buildOwnHeader(
        frame, sizeof frame, { system, 0, 1 }, { system, device, 1 }, msgId, VorpCommand::AuthenticationResponse_DM);
    // Written after buildOwnHeader so that the caller's flags are the ones that stay in the frame.
    vorp::put16(frame + 3, flags);
    uint8_t* data = frame + VORPmsg::c_dataOffset;
    vorp::put16(data, m_authenticationMode ? 0x0002 : 0x0003);
    std::memcpy(data + 2, digest, c_digestSize);
    transmitOwnFrame(frame, sizeof frame);
}
