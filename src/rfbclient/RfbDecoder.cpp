#include "rfbclient/RfbDecoder.h"

#include "kv/KvCpuClones.h"
#include "rfbclient/RfbStream.h"

#include <cstddef>
#include <cstring>

RfbDecoder::RfbDecoder(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : m_buffer(buffer)
    , m_bytesPerPixel(bytesPerPixel == 4 ? 4 : 2)
    , m_stream(stream)
{
}

RfbDecoder::~RfbDecoder() = default;

// AVX2's byte shuffles swap the 32-bit pixels in vectors, which the plain
// x86 build cannot.
#define RFB_CONVERT_CLONES KV_AVX2_CLONES

namespace {

// Whole words loaded and byte-swapped, and the wire and the pixels never
// overlap, so that the loops vectorise; the results are those of pixel16 and
// pixel24.
template <uint32_t Alpha, uint32_t Mask>
[[gnu::always_inline]] inline void convertWith(const uint8_t* __restrict in, int size, uint32_t* __restrict out, int n)
{
    switch (size) {
    case 2:
        for (int i = 0; i < n; ++i) {
            uint16_t wire;
            std::memcpy(&wire, in + 2 * size_t(i), 2);
            const uint32_t v = __builtin_bswap16(wire);
            out[i] = Alpha | (((v & 0xF800u) << 8) | ((v & 0x07E0u) << 5) | ((v & 0x001Fu) << 3));
        }
        break;
    case 3:
        for (int i = 0; i < n; ++i, in += 3)
            out[i] = Alpha | (RfbDecoder::pixel24(in[0], in[1], in[2]) & Mask);
        break;
    default:
        for (int i = 0; i < n; ++i) {
            uint32_t wire;
            std::memcpy(&wire, in + 4 * size_t(i), 4);
            out[i] = Alpha | (__builtin_bswap32(wire) & Mask);
        }
        break;
    }
}

} // namespace

// The clones are free functions of a named namespace: clang makes no
// load-time choice for member functions.
namespace rfbwire {

RFB_CONVERT_CLONES void convertPlain(const uint8_t* in, int size, uint32_t* out, int n)
{
    convertWith<0, 0x00FFFFFFu>(in, size, out, n);
}

RFB_CONVERT_CLONES void convertStored(const uint8_t* in, int size, uint32_t* out, int n)
{
    convertWith<0xFF000000u, 0x00FFFFFEu>(in, size, out, n);
}

} // namespace rfbwire

void RfbDecoder::convert(const uint8_t* in, int size, uint32_t* out, int n)
{
    rfbwire::convertPlain(in, size, out, n);
}

void RfbDecoder::convertStored(const uint8_t* in, int size, uint32_t* out, int n)
{
    rfbwire::convertStored(in, size, out, n);
}

uint32_t RfbDecoder::readPixel()
{
    uint8_t bytes[4];
    return pixelAt(m_stream->readBytes(bytes, m_bytesPerPixel));
}

bool RfbDecoder::streamFailed() const
{
    return m_stream->hasError();
}
