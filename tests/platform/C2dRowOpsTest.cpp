// The row kernels: their vector bodies and scalar tails give the bits of the
// per-pixel formulas, for every length around the vector width.
#include "platform/C2dRowOps.h"
#include "platform/C2dPixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A quarter of the pixels are clear and a quarter opaque on average. The rest are arbitrary words
// that need not be premultiplied, so a channel may exceed its alpha and sums may pass 255.
std::vector<uint32_t> randomPixels(size_t n, std::mt19937& random)
{
    std::vector<uint32_t> v(n);
    for (uint32_t& p : v) {
        const uint32_t pick = random() % 4;
        p = pick == 0 ? 0 : pick == 1 ? (0xFF000000u | (random() & 0xFFFFFF)) : static_cast<uint32_t>(random());
    }
    return v;
}

// Tries all pairs of bytes. The same byte sits in all four channels, so a carry from one into the
// next would show. For example 200 * 128 / 255 is 100.39 and gives 100. An exact half cannot
// occur, because 255 is odd, so nearest has one meaning.
TEST(C2dPixelMath, MultiplyRoundsToNearest)
{
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t a = 0; a < 256; ++a) {
            const auto expected = static_cast<uint32_t>(std::lround(x * a / 255.0));
            ASSERT_EQ(c2d::mulChannels(x * 0x01010101u, a), expected * 0x01010101u) << x << " * " << a;
        }
}

TEST(C2dPixelMath, AddSaturates)
{
    // 0x80 + 0x80 and 0xFF + 0x02 both stop at 0xFF, while the low channels add to 0x04 and 0x06
    // with no carry from a neighbour. The second sum reaches 0xFF exactly, without being cut.
    EXPECT_EQ(c2d::addChannels(0x80FF0102u, 0x80020304u), 0xFFFF0406u);
    EXPECT_EQ(c2d::addChannels(0x01010101u, 0xFEFEFEFEu), 0xFFFFFFFFu);
}

TEST(C2dRowOps, KernelsMatchThePixelFormulas)
{
    std::mt19937 random(9);
    for (int n = 0; n <= 13; ++n) {
        for (uint32_t k : { 0u, 1u, 128u, 254u, 255u }) {
            const std::vector<uint32_t> s = randomPixels(n, random), d0 = randomPixels(n, random);
            std::vector<uint8_t> coverage(n);
            // At least a third of the coverage is zero on average, so uncovered pixels turn up
            // next to covered ones.
            for (uint8_t& c : coverage)
                c = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random());

            // The kernels write in place, so each gets its own copy and d0 keeps the old pixels
            // for the formulas.
            std::vector<uint32_t> none = d0, over = d0, noneCov = d0, overCov = d0, fill = d0;
            c2d::rows::blend<false>(s.data(), none.data(), n, k);
            c2d::rows::blend<true>(s.data(), over.data(), n, k);
            c2d::rows::blendCoverage<false>(s.data(), noneCov.data(), n, k, coverage.data());
            c2d::rows::blendCoverage<true>(s.data(), overCov.data(), n, k, coverage.data());
            c2d::rows::fillBlend(fill.data(), n, 0x80402010u, k);
            for (int i = 0; i < n; ++i) {
                // Coverage and k are first joined into one rounded opacity: 128 and 128 give 64.
                // Rounding at another point could change the last bit, and the comparison allows
                // no difference.
                const uint32_t ck = c2d::mulChannels(coverage[i], k);
                ASSERT_EQ(none[i], c2d::blendPixel<false>(s[i], d0[i], k)) << n << " " << k << " " << i;
                ASSERT_EQ(over[i], c2d::blendPixel<true>(s[i], d0[i], k)) << n << " " << k << " " << i;
                ASSERT_EQ(noneCov[i], c2d::blendPixel<false>(s[i], d0[i], ck)) << n << " " << k << " " << i;
                ASSERT_EQ(overCov[i], c2d::blendPixel<true>(s[i], d0[i], ck)) << n << " " << k << " " << i;
                // In a fill, k scales the destination and not the colour, so k = 0 leaves the
                // plain colour.
                ASSERT_EQ(fill[i], c2d::addChannels(0x80402010u, c2d::mulChannels(d0[i], k))) << n << " " << i;
            }
        }
    }
}

// Source over in whole groups: runs of opaque and of clear pixels (which the
// groups store or skip), clear pixels that still carry colour, and rows of
// every length and start around the group widths.
TEST(C2dRowOps, SourceOverInGroupsMatchesThePixelFormula)
{
    std::mt19937 random(8);
    for (int n = 0; n <= 40; ++n)
        for (int run = 0; run < 4; ++run) {
            std::vector<uint32_t> s = randomPixels(static_cast<size_t>(n), random);
            const std::vector<uint32_t> d0 = randomPixels(static_cast<size_t>(n), random);
            // A run of one kind from a random start to about two groups on.
            const int from = n == 0 ? 0 : static_cast<int>(random() % static_cast<uint32_t>(n));
            // The kinds in turn are opaque, wholly zero, colour with alpha 0, and alpha of at
            // least 128. The third tells a check for a zero word from a check for zero alpha.
            for (int i = from; i < std::min(n, from + 17); ++i)
                s[i] = run == 0 ? (0xFF000000u | (random() & 0xFFFFFF))
                    : run == 1  ? 0
                    : run == 2  ? (random() & 0xFFFFFF)
                                : (static_cast<uint32_t>(random()) | 0x80000000u);
            // At 255 an opaque source hides the destination, at 200 part of it shows through, so
            // storing opaque pixels unchanged is right for the first value alone.
            for (uint32_t k : { 255u, 200u }) {
                std::vector<uint32_t> d = d0;
                c2d::rows::blend<true>(s.data(), d.data(), n, k);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(d[i], c2d::blendPixel<true>(s[i], d0[i], k))
                        << "length " << n << " run " << run << " from " << from << " k " << k << " at " << i;
            }
        }
}

TEST(C2dRowOps, CopyTakesEveryLengthAndStopsAtItsEnd)
{
    std::mt19937 random(64);
    for (size_t n = 0; n <= 200; ++n) {
        // The spare byte lets the source start one byte in, and in the destination it stands guard
        // after the end.
        std::vector<uint8_t> s(n + 1), d(n + 1, 0xA5);
        for (uint8_t& b : s)
            b = static_cast<uint8_t>(random());
        c2d::rows::copy(s.data() + 1, d.data(), n); // an odd source address too
        ASSERT_TRUE(std::equal(d.begin(), d.begin() + static_cast<ptrdiff_t>(n), s.begin() + 1)) << n;
        ASSERT_EQ(d[n], 0xA5) << "wrote past " << n;
    }
}

TEST(C2dRowOps, FormatConversions)
{
    // 0x8410 holds r 16, g 32, b 16, which widen to 0x84, 0x82 and 0x84; 0x0841 gives 8 in each
    // channel. Packing cuts off the bits that widening added, so the way back is exact.
    const std::vector<uint16_t> wide565 = { 0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0841, 0x8410 };
    std::vector<uint32_t> argb(wide565.size());
    c2d::rows::expand565(wide565.data(), argb.data(), static_cast<int>(argb.size()));
    EXPECT_EQ(argb,
        (std::vector<uint32_t> {
            0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF080808u, 0xFF848284u }));
    std::vector<uint16_t> back(argb.size());
    c2d::rows::pack565(argb.data(), back.data(), static_cast<int>(back.size()));
    EXPECT_EQ(back, wide565);

    // A mask byte becomes the alpha of a pixel without colour, so 77 turns into 0x4D000000.
    const std::vector<uint8_t> mask = { 0, 1, 128, 255, 77 };
    std::vector<uint32_t> asArgb(mask.size());
    c2d::rows::expandA8(mask.data(), asArgb.data(), static_cast<int>(mask.size()));
    EXPECT_EQ(asArgb, (std::vector<uint32_t> { 0, 0x01000000u, 0x80000000u, 0xFF000000u, 0x4D000000u }));
    std::vector<uint8_t> maskBack(mask.size());
    c2d::rows::packA8(asArgb.data(), maskBack.data(), static_cast<int>(mask.size()));
    EXPECT_EQ(maskBack, mask);
}

TEST(C2dRowOps, PackTo565MatchesThePixelFormulaAtEveryLength)
{
    std::mt19937 random(565);
    for (int n = 0; n <= 40; ++n) {
        const std::vector<uint32_t> s = randomPixels(static_cast<size_t>(n), random);
        // The extra element keeps its mark unless the kernel writes past n, for instance by
        // storing a whole vector for a partial tail.
        std::vector<uint16_t> d(static_cast<size_t>(n) + 1, 0xABCD);
        c2d::rows::pack565(s.data(), d.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(d[i], c2d::pack565(s[i])) << n << " " << i;
        EXPECT_EQ(d[n], 0xABCD) << "wrote past " << n;
    }
}

} // namespace
