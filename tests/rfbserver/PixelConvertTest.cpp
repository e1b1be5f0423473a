// The row conversion against the one-pixel rule it speeds up: for the pixel
// sizes, both byte orders and shifts of every kind (none, usual, a channel
// shifted out of the value, a shift of 32 or more), every byte of the row is
// the rule's, and nothing beyond the row is written.
#include "rfbserver/SrfbPixelConvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> byRule(const std::vector<uint32_t>& pixels, const rfbColorMode& mode)
{
    const uint32_t bytes = rfbBytesPerPixel(mode.bitsPerPixel);
    std::vector<uint8_t> out;
    for (uint32_t p : pixels) {
        const uint32_t v = srfbPixelValue(p, mode);
        for (uint32_t b = 0; b < bytes; ++b)
            out.push_back(uint8_t(v >> (8 * (mode.bigEndian ? bytes - 1 - b : b))));
    }
    return out;
}

rfbColorMode mode(uint32_t bits, bool big, uint32_t rr, uint32_t gr, uint32_t br, uint32_t rs, uint32_t gs, uint32_t bs)
{
    rfbColorMode m;
    m.bitsPerPixel = bits;
    m.bigEndian = big ? 1 : 0;
    m.redRightShift = rr;
    m.greenRightShift = gr;
    m.blueRightShift = br;
    m.redShift = rs;
    m.greenShift = gs;
    m.blueShift = bs;
    return m;
}

TEST(SrfbConvertRow, EveryByteIsTheOnePixelRule)
{
    std::vector<uint32_t> pixels;
    uint32_t seed = 7;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels.push_back(seed ^ (seed >> 13));
    }
    const rfbColorMode modes[] = {
        mode(32, true, 0, 0, 0, 16, 8, 0),
        mode(32, false, 0, 0, 0, 16, 8, 0),
        mode(32, false, 0, 0, 0, 0, 8, 16),
        mode(16, true, 3, 2, 3, 11, 5, 0),
        mode(16, false, 3, 2, 3, 11, 5, 0),
        mode(16, false, 3, 3, 3, 10, 5, 0),
        mode(8, false, 5, 5, 6, 0, 3, 6),
        mode(32, true, 0, 40, 0, 24, 8, 33),
        mode(16, true, 8, 2, 31, 11, 5, 0),
        mode(24, true, 0, 0, 0, 16, 8, 0),
    };
    for (const rfbColorMode& m : modes) {
        const uint32_t bytes = rfbBytesPerPixel(m.bitsPerPixel);
        for (int count : { 1000, 13, 1, 0 }) {
            const std::vector<uint32_t> row(pixels.begin(), pixels.begin() + count);
            std::vector<uint8_t> out(size_t(count) * bytes + 8, 0xA5);
            srfbConvertRow(row.data(), count, m, out.data());
            std::vector<uint8_t> expected = byRule(row, m);
            expected.resize(out.size(), 0xA5);
            EXPECT_EQ(out, expected) << m.bitsPerPixel << " bits, big " << m.bigEndian << ", " << count << " pixels";
        }
    }
}

} // namespace
