// Protocol-4 frames: ciphering outgoing Vorp frames and deciphering incoming
// ones. Every length read from a frame is checked against the bytes that are
// really there before it is used.
#include "vorp/VorpEncryptTransport.h"

#include "kv/kvLog.h"
#include "kv/kvRc4.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransportListener.h"

#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace {

// Wraps outgoing Vorp frames into ciphered protocol-4 frames and unwraps incoming ones.
// prepMessage looks up the record of the sending device and ciphers only when its state is
// Encrypted, while onEncryptMessageEvent looks up the receiving side, deciphers into m_decrypted
// and hands the inner message to onBasicMessageEvent. Both directions share the payload offsets
// and per-mode sizes below, so a change of layout must be made for both. prepMessage also keeps
// m_encrypting, which decides whether clear messages are still accepted on receipt.
constexpr uint8_t c_protocol4 = 4;

// Payload offsets of a protocol-4 frame.
enum Offset : int {
    // Offsets count from the byte after the three-byte frame header. DestSystem and DestDevice
    // exist only in the extended mode; in the other mode ciphered bytes already start at 10.
    System = 0,
    Device = 2,
    Mode = 4,
    ExtensionLength = 5,
    Nonce = 6,
    DestSystem = 10,
    DestDevice = 12
};

// Clear bytes between the frame header and the ciphered frame, per mode.
constexpr int clearBytes(uint8_t mode)
{
    // Six fixed bytes and the four-byte nonce make 10; two bytes each for destination system and
    // device make 14.
    return mode == VorpEncryptData::ExtendedArc4 ? 14 : 10;
}
constexpr uint8_t extensionLength(uint8_t mode)
{
    // Counts the clear bytes that follow the length byte itself, so it is always clearBytes less
    // 6. The two must change together.
    return mode == VorpEncryptData::ExtendedArc4 ? 8 : 4;
}

} // namespace

void VorpEncryptTransport::makeNonce(uint8_t* nonce)
{
    // With GRND_NONBLOCK the call fails instead of waiting when the system's random pool is not
    // ready, so sending is not held up. A failed or short read falls through to the loop, which
    // fills all four bytes anew.
    if (getrandom(nonce, c_nonceSize, GRND_NONBLOCK) == c_nonceSize)
        return;
    for (int i = 0; i < c_nonceSize; i += 2) {
        const int r = std::rand();
        nonce[i] = uint8_t(r >> 8);
        nonce[i + 1] = uint8_t(r);
    }
}

int VorpEncryptTransport::prepMessage(uint8_t* frame, int size)
{
    // The base class finishes the plain frame first, as that whole frame is what gets ciphered. A
    // result of 0, another protocol or a frame too short for a full header is returned as it is.
    const int plainSize = VorpTransport::prepMessage(frame, size);
    if (plainSize == 0 || frame[0] != VORPmsg::c_protocol || plainSize < VORPmsg::c_dataOffset + 1)
        return plainSize;
    const uint8_t* header = frame + 3;
    // Outgoing frames are ciphered under the source device's record, since the device on this side
    // is the one that authenticated.
    const uint16_t device = vorp::get16(header + VORPmsg::SrcOffset + 2);
    VorpEncryptData record;
    VorpStackTransportInterface* stack = recordStack();
    if (!stack || !stack->getEncryptData(device, &record)) {
        kvLogWarn(m_log, "VorpEncryptTransport::prepMessage No encryption data, sending unencrypted");
        return plainSize;
    }
    kvLogDebug(m_log, "VorpEncryptTransport::prepMessage Encrypt State:%x Mode:%x", record.state, record.mode);
    if (record.state != VorpEncryptData::Encrypted) {
        // Turns off the filter in onBasicMessageEvent, so clear replies are accepted again.
        m_encrypting = false;
        return plainSize;
    }
    const uint8_t mode
        = record.mode == VorpEncryptData::ExtendedArc4 ? VorpEncryptData::ExtendedArc4 : VorpEncryptData::Arc4;
    // Header, clear bytes, ciphered frame and checksum. A plain frame of 30 bytes gives 3 + 10 +
    // 30 + 1 = 44 in Arc4 mode and 48 in the extended one; the length field leaves out header and
    // checksum, giving 40 or 44.
    const int total = 3 + clearBytes(mode) + plainSize + 1;
    if (total - 4 > QelPacketMsg::c_maxPayload) {
        kvLogError(m_log, "VorpEncryptTransport::prepMessage frame of %d bytes is too long to encrypt", plainSize);
        // Returns 0 rather than plainSize, which would pass the frame on in clear.
        return 0;
    }
    m_encrypting = true;
    kvLogDebug(m_log, "VorpEncryptTransport::prepMessage Encrypting message");

    // The new frame is built over the old one in the same buffer, so the plain bytes have to be
    // moved out first.
    uint8_t plain[c_frameSize + 1];
    std::memcpy(plain, frame, size_t(plainSize));
    uint8_t* payload = frame + 3;
    frame[0] = c_protocol4;
    vorp::put16(frame + 1, uint16_t(total - 4));
    vorp::put16(payload + System, m_systemNumber);
    vorp::put16(payload + Device, device);
    payload[Mode] = mode;
    payload[ExtensionLength] = extensionLength(mode);
    makeNonce(payload + Nonce);
    if (mode == VorpEncryptData::ExtendedArc4) {
        // Taken from the copy, because the clear header has already overwritten the original
        // message header in frame.
        std::memcpy(payload + DestSystem, plain + 3 + VORPmsg::DestOffset, 2);
        std::memcpy(payload + DestDevice, plain + 3 + VORPmsg::DestOffset + 2, 2);
    }
    // The nonce must be in the payload by now, as it is both sent in clear and used for the
    // cipher. The record is a local copy, so the device's own is not touched.
    kvRc4Encrypt(&record.rc4, payload + clearBytes(mode), plain, uint32_t(plainSize), payload + Nonce, c_nonceSize);
    // Comes last because it covers the ciphered bytes too: for a total of 44 it sums bytes 0 to 42
    // and goes into byte 43.
    frame[total - 1] = vorp::sum8(frame, unsigned(total) - 1);
    return total;
}

void VorpEncryptTransport::onEncryptMessageEvent(const uint8_t* payload, int length)
{
    kvLogDebug(m_log, "VorpEncryptTransport::onEncryptMessageEvent L:%i", length);
    if (length > c_frameSize) {
        kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - length too long");
        return;
    }
    // Mode and extension length sit at 4 and 5, so six bytes must be present before either is
    // read.
    if (length < Nonce) {
        kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - frame of %d bytes is too short", length);
        return;
    }
    const uint8_t mode = payload[Mode];
    const uint8_t extension = payload[ExtensionLength];
    uint16_t device = 0;
    if (mode == VorpEncryptData::Arc4 || mode == VorpEncryptData::ExtendedArc4) {
        if (extension != extensionLength(mode)) {
            kvLogError(m_log,
                "VorpEncryptTransport::onEncryptMessageEvent - ERROR: Encryp data/type mismatch T:%i DL:%i", mode,
                extension);
            return;
        }
        if (length < clearBytes(mode)) {
            kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - frame of %d bytes is too short", length);
            return;
        }
        if (mode == VorpEncryptData::ExtendedArc4) {
            // Only the extended mode names a destination. An Arc4 frame leaves device at 0 and is
            // looked up with that, which is why an extended frame naming 0 is thrown out instead
            // of sharing that lookup.
            device = vorp::get16(payload + DestDevice);
            if (device == 0) {
                kvLogWarn(m_log,
                    "VorpEncryptTransport::onEncryptMessageEvent - Encrypted message for device 0, throwing out");
                return;
            }
        }
    } else {
        kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - Unknown encryption type %i", mode);
        return;
    }

    VorpEncryptData record;
    VorpStackTransportInterface* stack = recordStack();
    if (!stack || !stack->getEncryptData(device, &record)) {
        kvLogError(m_log,
            mode == VorpEncryptData::Arc4
                ? "VorpEncryptTransport::onEncryptMessageEvent - ARC4 no device available"
                : "VorpEncryptTransport::onEncryptMessageEvent - Extended ARC4 no device available");
        return;
    }
    if (record.state != VorpEncryptData::Encrypted) {
        kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - not in Encrypted state.");
        return;
    }
    // Cannot be negative after the clearBytes check, and fits m_decrypted because length is at
    // most c_frameSize. A payload of 40 bytes in Arc4 mode leaves 30.
    const int ciphered = length - clearBytes(mode);
    kvRc4Decrypt(
        &record.rc4, m_decrypted, payload + clearBytes(mode), uint32_t(ciphered), payload + Nonce, c_nonceSize);
    kvLogDebug(m_log, "VorpEncryptTransport::onEncryptMessageEvent message decrypted");

    // The inner frame must be exactly what was deciphered: its own length
    // field decides how far it is read.
    if (ciphered < 4) {
        kvLogError(
            m_log, "VorpEncryptTransport::onEncryptMessageEvent - decrypted frame of %d bytes is too short", ciphered);
        return;
    }
    // With 30 bytes deciphered this field must say 26, the other four being the three-byte header
    // and the checksum. A wrong key usually shows up here or in the two checks that follow.
    const int innerLength = vorp::get16(m_decrypted + 1);
    kvLogDebug(m_log, "VorpEncryptTransport::onEncryptMessageEvent protocol:%i length:%i", m_decrypted[0], innerLength);
    if (innerLength + 4 != ciphered) {
        kvLogError(m_log,
            "VorpEncryptTransport::onEncryptMessageEvent - decrypted length %d does not match the %d bytes "
            "decrypted",
            innerLength, ciphered);
        return;
    }
    if (m_decrypted[0] != VORPmsg::c_protocol) {
        kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - decrypted protocol %i is not a Vorp message",
            m_decrypted[0]);
        return;
    }
    // Checked before the mark is set below, since the mark changes a byte that the sum covers.
    if (!checkChecksum(m_decrypted, innerLength)) {
        kvLogError(m_log, "VorpEncryptTransport::onEncryptMessageEvent - decrypted checksum error packet");
        postEvent(VorpTransportEvent::Statistics, VorpTransportEvent::ChecksumError, 0);
        return;
    }
    if (innerLength >= 2)
        m_decrypted[3] |= uint8_t(VorpFlag::Decrypted >> 8);
    // Called directly because onMessageRXEvent would clear the mark again, and the filter would
    // then drop the message as unencrypted.
    onBasicMessageEvent(m_decrypted + 3, innerLength);
}
