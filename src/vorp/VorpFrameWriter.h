// The bounded buffer in which the device lays out one outgoing frame. Writes
// that would not leave room for the checksum the transport appends are
// refused and mark the frame as failed, so a builder can never run past the
// 2048-byte frame.
#pragma once

#include "vorp/VORPmsg.h"

#include <cstddef>
#include <cstdint>

class VorpFrameWriter {
public:
    static constexpr int c_capacity = int(sizeof(VorpRawMsgStruct)) - 1;

    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void bytes(const void* data, size_t count);
    void zeros(size_t count);
    // Reserves count bytes and returns them; null (and failed) when they do not fit.
    uint8_t* reserve(size_t count);
    void fail() { m_failed = true; }

    bool failed() const { return m_failed; }
    int size() const { return m_size; }
    uint8_t* bytesAt(int offset) { return reinterpret_cast<uint8_t*>(&m_frame) + offset; }
    VorpRawMsgStruct& frame() { return m_frame; }

private:
    VorpRawMsgStruct m_frame {};
    int m_size = 0;
    bool m_failed = false;
};
