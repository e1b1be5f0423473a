// The per-device record of the master's authentication and the cipher state
// of the encrypted link. The device owns it and hands out copies; the
// encryption layer of the transport fills in the negotiated state, the
// challenge, the digest and the key schedule. The credentials are held in
// memory only, never logged, and every copy wipes itself when it goes.
#pragma once

#include "kv/kvMd5.h"
#include "kv/kvRc4.h"

#include <cstdint>
#include <string.h>

struct VorpEncryptData {
    static constexpr int c_credentialSize = 28;
    // Standard Base64 of a 28-byte value: 40 characters.
    static constexpr int c_base64Size = 40;

    enum State : uint32_t { None = 0, Authenticated = 1, Encrypted = 2, InvalidUser = 3, AccessNotAllowed = 4 };
    enum Mode : uint8_t { NoCipher = 0, Arc4 = 1, ExtendedArc4 = 2 };

    VorpEncryptData() = default;
    VorpEncryptData(const VorpEncryptData&) = default;
    VorpEncryptData& operator=(const VorpEncryptData&) = default;
    ~VorpEncryptData() { explicit_bzero(this, sizeof *this); }

    uint32_t state = None;
    uint8_t mode = NoCipher;
    // The last challenge of the master, as the number it sent.
    uint32_t challenge = 0;
    char userBase64[c_base64Size + 1] = {};
    char passwordBase64[c_base64Size + 1] = {};
    char user[c_credentialSize + 1] = {};
    char password[c_credentialSize + 1] = {};
    // Finished, it holds the authentication response.
    KvMd5Context md5 {};
    // The key schedule of the derived key and its saved copy, from which
    // every message is ciphered.
    KvRc4Context rc4 {};
};
