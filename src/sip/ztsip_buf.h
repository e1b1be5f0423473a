// Text chunks of the SIP stack. Every message's text lives in a chain of
// chunks: receive buffers become a parsed message's own storage, values set
// by the application go into 256-byte chunks, and the builder writes into
// 1500-byte ones. Offsets of a chunk count from its first data byte.
#pragma once

#include <cstdint>

struct ztsip_buf {
    uint16_t capacity;
    uint16_t used;
    ztsip_buf* next;
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

constexpr uint16_t c_ztsipBufApp = 256;
constexpr uint16_t c_ztsipBufBuild = 1500;

// One chunk of the given capacity, used length 0; nullptr when out of memory.
ztsip_buf* ztsip_buf_new(uint16_t capacity);
// A chunk holding a copy of the bytes (as the transport receives them).
ztsip_buf* ztsip_buf_from(const void* bytes, uint16_t length);
// Frees a whole chain.
void ztsip_buf_free(ztsip_buf* chain);
// Total used bytes of a chain.
uint32_t ztsip_buf_chain_length(const ztsip_buf* chain);
