#include "rfbserver/SrfbPixelConvert.h"

#include "kv/KvCpuClones.h"

#include <cstring>

// AVX2's byte shuffles swap the client's big-endian pixels in vectors, which
// the plain x86 build cannot.
#define SRFB_CONVERT_CLONES KV_AVX2_CLONES

namespace {
uint32_t component(uint32_t c, uint32_t rightShift, uint32_t shift)
{
    if (rightShift >= 32 || shift >= 32)
        return 0;
    return (c >> rightShift) << shift;
}
} // namespace

uint32_t srfbPixelValue(uint32_t argb, const rfbColorMode& mode)
{
    return component((argb >> 16) & 0xFF, mode.redRightShift, mode.redShift)
        | component((argb >> 8) & 0xFF, mode.greenRightShift, mode.greenShift)
        | component(argb & 0xFF, mode.blueRightShift, mode.blueShift);
}

namespace {

// One channel of the client's format as a mask, a right and a left shift: a
// shift of 32 or more gives 0, as srfbPixelValue has it.
struct Channel {
    uint32_t mask;
    uint32_t right;
    uint32_t left;
};

Channel channel(uint32_t rightShift, uint32_t shift)
{
    if (rightShift >= 32 || shift >= 32)
        return Channel { 0, 0, 0 };
    return Channel { 0xFFFFFFFFu, rightShift, shift };
}

// The row loop of one pixel size and byte order: uniform shifts and whole
// stores, so that it vectorises; the values are srfbPixelValue's.
template <typename Word, bool Big>
[[gnu::always_inline]] inline void convertAs(
    const uint32_t* __restrict src, int count, Channel r, Channel g, Channel b, uint8_t* __restrict dst)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t p = src[i];
        const uint32_t v = ((((p >> 16) & 0xFFu) >> r.right) << r.left & r.mask)
            | ((((p >> 8) & 0xFFu) >> g.right) << g.left & g.mask) | (((p & 0xFFu) >> b.right) << b.left & b.mask);
        Word w = static_cast<Word>(v);
        if constexpr (Big && sizeof(Word) == 4)
            w = __builtin_bswap32(w);
        else if constexpr (Big && sizeof(Word) == 2)
            w = __builtin_bswap16(w);
        std::memcpy(dst + size_t(i) * sizeof(Word), &w, sizeof(Word));
    }
}

} // namespace

SRFB_CONVERT_CLONES void srfbConvertRow(const uint32_t* src, int count, const rfbColorMode& mode, uint8_t* dst)
{
    const uint32_t bytes = rfbBytesPerPixel(mode.bitsPerPixel);
    const bool big = mode.bigEndian != 0;
    const Channel r = channel(mode.redRightShift, mode.redShift);
    const Channel g = channel(mode.greenRightShift, mode.greenShift);
    const Channel b = channel(mode.blueRightShift, mode.blueShift);
    switch (bytes) {
    case 4:
        return big ? convertAs<uint32_t, true>(src, count, r, g, b, dst)
                   : convertAs<uint32_t, false>(src, count, r, g, b, dst);
    case 2:
        return big ? convertAs<uint16_t, true>(src, count, r, g, b, dst)
                   : convertAs<uint16_t, false>(src, count, r, g, b, dst);
    case 1:
        return convertAs<uint8_t, false>(src, count, r, g, b, dst);
    default:
        return; // no pixel bytes in a format of another size
    }
}
