#include "vorp/VorpFrameWriter.h"

#include "vorp/VorpBytes.h"

#include <cstring>

uint8_t* VorpFrameWriter::reserve(size_t count)
{
    if (m_failed || count > size_t(c_capacity - m_size)) {
        m_failed = true;
        return nullptr;
    }
    uint8_t* p = bytesAt(m_size);
    m_size += int(count);
    return p;
}

void VorpFrameWriter::u8(uint8_t v)
{
    if (uint8_t* p = reserve(1))
        *p = v;
}

void VorpFrameWriter::u16(uint16_t v)
{
    if (uint8_t* p = reserve(2))
        vorp::put16(p, v);
}

void VorpFrameWriter::u32(uint32_t v)
{
    if (uint8_t* p = reserve(4))
        vorp::put32(p, v);
}

void VorpFrameWriter::bytes(const void* data, size_t count)
{
    if (uint8_t* p = reserve(count); p && count)
        std::memcpy(p, data, count);
}

void VorpFrameWriter::zeros(size_t count)
{
    if (uint8_t* p = reserve(count); p && count)
        std::memset(p, 0, count);
}
