// MD5 message digest (RFC 1321) over a caller-owned context. The control link
// keeps its contexts on the stack (or inside its per-device encryption record)
// and digests the authentication challenge and the RC4 key material with them.
#pragma once

#include <cstdint>
#include <memory>

// Field order and sizes are fixed: the record is embedded in the control
// link's per-device encryption data.
struct KvMd5Context {
    uint32_t finished; // 0 while data may be added, 1 after kvMd5Final
    uint8_t block[64]; // partial input block
    uint32_t bitCount[2]; // number of input bits, low word first
    uint32_t state[4]; // chaining words A, B, C, D
    uint8_t digest[16]; // valid once finished
    char hexDigest[33]; // filled by kvMd5HexDigest
};

void kvMd5Init(KvMd5Context* c);
// A fresh, initialised context; null when memory is short.
std::unique_ptr<KvMd5Context> kvMd5Create();
// Adding data after kvMd5Final is not guarded: call kvMd5Init first.
void kvMd5Update(KvMd5Context* c, const uint8_t* data, uint32_t length);
// Pads, stores the digest and marks the context finished; a second call does nothing.
void kvMd5Final(KvMd5Context* c);
// 32 lower-case hex digits of the digest (living in the context), or "" before kvMd5Final.
const char* kvMd5HexDigest(KvMd5Context* c);
// A finished context holding the digest of the buffer; null when memory is short.
std::unique_ptr<KvMd5Context> kvMd5Buffer(const uint8_t* data, uint32_t length);
// The RFC 1321 block function on one 64-byte block.
void kvMd5Transform(KvMd5Context* c, const uint8_t block[64]);
