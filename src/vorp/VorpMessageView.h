// A received Vorp message (from its flags on) as the device's handlers read
// it. The length is what the link delivered: a handler asks has() before it
// reads, so a message shorter than its layout is never read past its end.
#pragma once

#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"

#include <cstdint>

class VorpMessageView {
public:
    VorpMessageView(const uint8_t* message, int length)
        : m_message(message)
        , m_length(length)
    {
    }

    bool hasHeader() const { return m_message && m_length >= VORPmsg::c_headerSize; }
    int dataLength() const { return hasHeader() ? m_length - VORPmsg::c_headerSize : 0; }
    // Whether count data bytes from data offset offset were received.
    bool has(int offset, int count) const
    {
        return offset >= 0 && count >= 0 && int64_t(offset) + count <= dataLength();
    }

    // Data reads: the range must have been checked with has().
    const uint8_t* data(int offset) const { return m_message + VORPmsg::c_headerSize + offset; }
    uint8_t u8(int offset) const { return *data(offset); }
    uint16_t u16(int offset) const { return vorp::get16(data(offset)); }

    // Header fields: hasHeader() must hold.
    uint16_t flags() const { return vorp::get16(m_message + VORPmsg::FlagsOffset); }
    bool broadcast() const { return flags() & 0x0001; }
    uint16_t destDevice() const { return vorp::get16(m_message + VORPmsg::DestOffset + 2); }
    uint16_t messageId() const { return vorp::get16(m_message + VORPmsg::MessageIdOffset); }
    uint16_t command() const { return vorp::get16(m_message + VORPmsg::CommandOffset); }

private:
    const uint8_t* m_message;
    int m_length;
};
