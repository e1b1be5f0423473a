#include "rfbclient/RfbDecoder.h"

#include "rfbclient/RfbStream.h"

#include <cstddef>

RfbDecoder::RfbDecoder(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : m_buffer(buffer)
    , m_bytesPerPixel(bytesPerPixel == 4 ? 4 : 2)
    , m_stream(stream)
{
}

RfbDecoder::~RfbDecoder() = default;

void RfbDecoder::convert(const uint8_t* in, int size, uint32_t* out, int n)
{
    switch (size) {
    case 2:
        for (int i = 0; i < n; ++i, in += 2)
            out[i] = pixel16(in[0], in[1]);
        break;
    case 3:
        for (int i = 0; i < n; ++i, in += 3)
            out[i] = pixel24(in[0], in[1], in[2]);
        break;
    default:
        for (int i = 0; i < n; ++i, in += 4)
            out[i] = pixel24(in[1], in[2], in[3]);
        break;
    }
}

uint32_t RfbDecoder::readPixel()
{
    uint8_t bytes[4];
    m_stream->readBytes(bytes, m_bytesPerPixel);
    return m_bytesPerPixel == 2 ? pixel16(bytes[0], bytes[1]) : pixel24(bytes[1], bytes[2], bytes[3]);
}

void RfbDecoder::readPixels(uint32_t* out, int n)
{
    const size_t bytes = size_t(n) * m_bytesPerPixel;
    if (m_wire.size() < bytes)
        m_wire.resize(bytes);
    m_stream->readBytes(m_wire.data(), int(bytes));
    convert(m_wire.data(), m_bytesPerPixel, out, n);
}

bool RfbDecoder::streamFailed() const
{
    return m_stream->hasError();
}
