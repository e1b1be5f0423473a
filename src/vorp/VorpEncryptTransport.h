// The authentication and encryption layer of every IP link.
//
// The master challenges each panel device (0x0701); the layer answers with
// the MD5 digest of the challenge and the device's Base64 credentials
// (0x0702) and learns from the result (0x0703) whether the device may talk
// and whether its traffic is to be ciphered. Ciphered traffic travels in
// protocol-4 frames: a short clear header (system, device, mode, nonce and,
// in the extended mode, the destination) and the whole plain Vorp frame
// ciphered with RC4 under a key derived from the challenge and the plain
// credentials. Every frame starts from the same keyed state with the first
// four table entries replaced by the frame's nonce.
//
// RC4 and MD5 are what the master speaks, so they stay; they give little
// real protection (a keystream that restarts per frame, no integrity check
// beyond an 8-bit sum, a challenge digest open to offline guessing). The
// credentials, the derived key and the cipher state are never logged.
//
// The device owns its encryption record; the layer reads and writes copies
// through the stack. Receive work runs on the transport's thread; prepMessage
// runs on whichever thread sends and works on its own copy of the record.
#pragma once

#include "vorp/VorpTransport.h"

#include <atomic>
#include <cstdint>

struct VorpEncryptData;

class VorpEncryptTransport : public VorpTransport {
public:
    static constexpr int c_digestSize = 16;
    static constexpr int c_nonceSize = 4;

    explicit VorpEncryptTransport(const char* name);

    void onMessageRXEvent(uint8_t* frame, int payloadLength) override;
    void onBasicMessageEvent(uint8_t* header, int length) override;
    // Wraps a Vorp frame of a device whose traffic is ciphered into a
    // protocol-4 frame, in place (c_prepHeadroom bytes of room behind it).
    int prepMessage(uint8_t* frame, int size) override;
    // The payload of a protocol-4 frame: deciphered, checked and dispatched.
    virtual void onEncryptMessageEvent(const uint8_t* payload, int length);

    void GenerateAuthenticationResponse(uint16_t device, uint16_t flags, uint16_t msgId, const uint8_t* digest);
    // Selects the capability word of the authentication response (0x0002
    // when set, else 0x0003).
    void setAuthenticationMode(bool on) { m_authenticationMode = on; }
    bool isEncrypting() const { return m_encrypting; }

protected:
    // Four bytes that change from frame to frame.
    virtual void makeNonce(uint8_t* nonce);

private:
    void onChallenge(const uint8_t* header, int length);
    void onResult(const uint8_t* header, int length);
    // The record of the message's destination device when the message holds
    // dataSize bytes of data; otherwise the message counts as dropped.
    bool recordFor(const uint8_t* header, int length, int dataSize, VorpEncryptData& record);
    void storeRecord(uint16_t device, const VorpEncryptData& record);

    std::atomic<bool> m_encrypting { false };
    std::atomic<bool> m_authenticationMode { false };
    // The frame deciphered last (transport thread only).
    uint8_t m_decrypted[c_frameSize] = {};
};
