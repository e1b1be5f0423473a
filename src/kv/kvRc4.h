// RC4 stream cipher over a caller-owned context, with the per-message variant
// that the control link's encrypted transport speaks: the keyed state is saved
// once, and every message is ciphered from that saved state with the first
// table entries replaced by the message's own nonce bytes.
//
// The per-message variant restarts the keystream for every message, so two
// messages with the same nonce share a keystream. It is what the master
// speaks and must stay so; it gives no real confidentiality.
#pragma once

#include <cstdint>

// Field order and sizes are fixed: the record is embedded in the control
// link's per-device encryption data.
struct KvRc4Context {
    uint32_t i; // used modulo 256
    uint32_t j;
    uint8_t s[256];
    uint32_t savedI;
    uint32_t savedJ;
    uint8_t savedS[256];
};

// The standard key schedule; i = j = 0.
void kvRc4Init(KvRc4Context* c, const uint8_t* key, uint32_t keyLength);
// kvRc4Init, then kvRc4SaveState.
void kvRc4SetKey(KvRc4Context* c, const uint8_t* key, uint32_t keyLength);
void kvRc4SaveState(KvRc4Context* c);
void kvRc4RestoreState(KvRc4Context* c);
// XORs the keystream over length bytes; out may equal in. Consecutive calls
// continue the stream.
void kvRc4Crypt(KvRc4Context* c, uint8_t* out, const uint8_t* in, uint32_t length);
// Copies count (1 to 255) bytes over the start of the table; i and j stay.
// Any other count, or null bytes, changes nothing.
void kvRc4SetState(KvRc4Context* c, const uint8_t* bytes, uint32_t count);
// Without messageBytes: kvRc4Crypt. With them: one message ciphered from the
// saved state with its nonce in the table, after which the saved state is the
// current one again. Encrypt and decrypt are the same operation.
void kvRc4Encrypt(KvRc4Context* c, uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* messageBytes,
    uint32_t messageCount);
void kvRc4Decrypt(KvRc4Context* c, uint8_t* out, const uint8_t* in, uint32_t length, const uint8_t* messageBytes,
    uint32_t messageCount);
