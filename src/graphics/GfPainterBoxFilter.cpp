/*
 * Computes the pixels of a scaled image as weighted averages of the source pixels each one covers.
 * setup turns the factors and the clipped area into taps, a source index and a weight out of 256,
 * for each output column and row, and packs columns of up to four neighbouring pixels into
 * windows. averageRow then runs groups of four windowed columns through a vector loop and hands
 * the others to average, which sums tap by tap. Both divide by the same area. The tables hold
 * until the next setup and may be read only after one that returned true.
 */
#include "graphics/GfPainterBoxFilter.h"

#include "graphics/GfPainterVector.h"

#include <algorithm>
#include <cstring>

// The window loops keep their 32-byte vectors inside inlined code: no such
// vector crosses a call, so the ABI note on them without AVX is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef uint8_t U8x16 __attribute__((vector_size(16)));
// Four pixels of four channels widened to 16 bits, so that a byte times a weight of up to 256
// still fits: 255 x 256 = 65280.
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));

using Tap = GfPainterBoxFilter::Tap;
using Window = GfPainterBoxFilter::Window;

// What the columns of one output row have in common. The row taps are a half-open range inside the
// filter's own table, so this must not outlive the filter's next setup.
struct WindowRows {
    const unsigned char* pixels;
    int stride;
    const Tap* rowBegin;
    const Tap* rowEnd;
    uint32_t reciprocal;
    bool withAlpha;
};

// Loads 16 bytes whatever number of taps the window has. buildWindows keeps start at or below the
// source width less 4, so the load stays inside the row.
[[gnu::always_inline]] inline U16x16 sourceFour(const unsigned char* line, const Window& window)
{
    U8x16 b;
    std::memcpy(&b, line + int64_t(window.start) * 4, sizeof b);
    const U8x16 z {};
    // Each byte is paired with a zero after it, which on a little-endian machine reads as the byte
    // widened to 16 bits.
    return (U16x16)__builtin_shufflevector(b, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23, 8, 24, 9, 25,
        10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

[[gnu::always_inline]] inline U16x16 weightsOf(const Window& window)
{
    U16x16 w;
    std::memcpy(&w, window.weights, sizeof w);
    return w;
}

// Four columns a step: per source row, each window's four pixels times their
// weights x the row's weight, in lanes of 16 bits (a product is at most 255
// x 256, a sum stays below the area), then the four pixels of each window
// added up and divided.
[[gnu::always_inline]] inline void averageWindows(const WindowRows& rows, const Window* windows, int groups, GfRgb* out)
{
    // Clears bit 0 of each blue byte, as average does, so that no averaged pixel comes out marked.
    const U8x16 keep
        = { 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF };
    // Or-ed in at the end: alpha is forced to 255 when the source's is to be ignored.
    const U8x16 opaque
        = rows.withAlpha ? U8x16 {} : U8x16 { 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF };
    for (int g = 0; g < groups; ++g, windows += 4, out += 4) {
        const U16x16 w0 = weightsOf(windows[0]), w1 = weightsOf(windows[1]);
        const U16x16 w2 = weightsOf(windows[2]), w3 = weightsOf(windows[3]);
        U16x16 a0 {}, a1 {}, a2 {}, a3 {};
        for (const Tap* row = rows.rowBegin; row != rows.rowEnd; ++row) {
            const unsigned char* line = rows.pixels + int64_t(row->index) * rows.stride;
            if (row->weight == 256) {
                // (w x 256) >> 8 is w, 256 included, which 16 bits would lose.
                a0 += (sourceFour(line, windows[0]) * w0) >> 8;
                a1 += (sourceFour(line, windows[1]) * w1) >> 8;
                a2 += (sourceFour(line, windows[2]) * w2) >> 8;
                a3 += (sourceFour(line, windows[3]) * w3) >> 8;
            } else {
                // Here the row weight is below 256, so the product of the weights is at most 256 x
                // 255 = 65280 and fits the lane. Shifting that product before it meets the pixel
                // repeats average's rounding; another order would make windowed and plain columns
                // differ.
                const auto wy = static_cast<uint16_t>(row->weight);
                a0 += (sourceFour(line, windows[0]) * ((w0 * wy) >> 8)) >> 8;
                a1 += (sourceFour(line, windows[1]) * ((w1 * wy) >> 8)) >> 8;
                a2 += (sourceFour(line, windows[2]) * ((w2 * wy) >> 8)) >> 8;
                a3 += (sourceFour(line, windows[3]) * ((w3 * wy) >> 8)) >> 8;
            }
        }
        // Each window's four pixels into one: halves, then quarters.
        const U16x16 h01 = __builtin_shufflevector(a0, a1, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23)
            + __builtin_shufflevector(a0, a1, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        // The first two pixels of a window are added to its last two, channel by channel; the next
        // step adds the remaining pair.
        const U16x16 h23 = __builtin_shufflevector(a2, a3, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23)
            + __builtin_shufflevector(a2, a3, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        const U16x16 sums = __builtin_shufflevector(h01, h23, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27)
            + __builtin_shufflevector(h01, h23, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
        // The sums as 32-bit lanes by interleaves with zero, and the quotients
        // (0..255) back in order by taking the low halves twice.
        const U16x16 z {};
        // The interleaves work within each 16-byte half, so lo receives windows 0 and 2 and hi
        // windows 1 and 3. The index order used for words puts them back as 0, 1, 2, 3.
        const U32x8 lo
            = (U32x8)__builtin_shufflevector(sums, z, 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10, 26, 11, 27);
        const U32x8 hi
            = (U32x8)__builtin_shufflevector(sums, z, 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29, 14, 30, 15, 31);
        const U16x16 words
            = __builtin_shufflevector((U16x16)((lo * rows.reciprocal) >> GfPainterBoxFilter::c_reciprocalShift),
                (U16x16)((hi * rows.reciprocal) >> GfPainterBoxFilter::c_reciprocalShift), 0, 2, 4, 6, 16, 18, 20, 22,
                8, 10, 12, 14, 24, 26, 28, 30);
        const U8x16 bytes = __builtin_shufflevector(
            (U8x32)words, (U8x32)words, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const U8x16 pixels = (bytes & keep) | opaque;
        std::memcpy(out, &pixels, sizeof pixels);
    }
}

// The shared loop built for the base instruction set. The body is forced inline so that each
// caller compiles it for its own target.
void averageWindowsPlain(const WindowRows& rows, const Window* windows, int groups, GfRgb* out)
{
    averageWindows(rows, windows, groups, out);
}

#if defined(__x86_64__)
// The same loop in 32-byte vectors where the processor has AVX2 (checked
// once, at load): one register per window.
__attribute__((target("avx2"))) void averageWindowsWide(
    const WindowRows& rows, const Window* windows, int groups, GfRgb* out)
{
    averageWindows(rows, windows, groups, out);
}
#else
// Elsewhere both names run the same code, which spares averageRow a condition on the platform.
void averageWindowsWide(const WindowRows& rows, const Window* windows, int groups, GfRgb* out)
{
    averageWindows(rows, windows, groups, out);
}
#endif

// Either loop does the same arithmetic, so this choice affects speed and not the pixels.
const bool c_wide = gfvec::wideVectors();

} // namespace

// Rounds down: a length of 3 at a factor of 128 gives 384 >> 8 = 1. The product is taken in 64
// bits and capped, so a large factor can't wrap to a negative length.
int GfPainterBoxFilter::scaledLength(int length, GfFixed scale)
{
    if (scale <= 0 || length <= 0)
        return 0;
    return int(std::min<int64_t>((int64_t(length) * scale) >> 8, INT32_MAX));
}

bool GfPainterBoxFilter::setup(
    GfFixed scaleX, GfFixed scaleY, int srcX, int srcY, int width, int height, int sourceWidth, int sourceHeight)
{
    if (scaleX <= 0 || scaleY <= 0 || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    // The step is the stretch of source under one output pixel, in 1/256 pixels: a factor of 128
    // (half size) gives 512, a factor of 512 gives 128. Half size on both axes makes the area 512
    // x 512 >> 8 = 1024, four source pixels of 256 each.
    const int64_t stepX = 65536 / scaleX;
    const int64_t stepY = 65536 / scaleY;
    // An enlarged axis has its weights spread over 256 (buildAxis), so it
    // counts as one whole source pixel.
    m_area = (std::max<int64_t>(stepX, 256) * std::max<int64_t>(stepY, 256)) >> 8;
    // A factor above 65536 rounds its step down to 0. m_area has changed by then while the tables
    // have not, so a filter that returned false must not be used.
    if (stepX == 0 || stepY == 0)
        return false;
    // Both axes come before the windows, which are built from the finished column taps.
    buildAxis(m_columns, stepX, srcX, width, sourceWidth);
    buildAxis(m_rows, stepY, srcY, height, sourceHeight);
    buildWindows(sourceWidth);
    return true;
}

void GfPainterBoxFilter::buildWindows(int sourceWidth)
{
    // Cleared before the test below, because empty runs are what tells averageRow to use the plain
    // sum throughout. A filter set up again would otherwise keep old windows.
    m_windows.clear();
    m_windowRuns.clear();
    if (m_area > c_maxWindowArea || sourceWidth < 4)
        return;
    m_reciprocal = areaReciprocal(m_area);
    const size_t columns = m_columns.first.size() - 1;
    m_windows.resize(columns);
    for (size_t k = 0; k < columns; ++k) {
        Window& window = m_windows[k];
        const Tap* begin = m_columns.taps.data() + m_columns.first[k];
        const Tap* end = m_columns.taps.data() + m_columns.first[k + 1];
        // Near the right edge the window moves left to keep four pixels under it. In a source 100
        // wide, taps at 98 and 99 get start 96 and fill the third and fourth places; the zeroed
        // weights cancel pixels 96 and 97.
        window.start = std::min(begin->index, sourceWidth - 4);
        std::fill(std::begin(window.weights), std::end(window.weights), uint16_t(0));
        // Taps past the four, or a column clamped at the edge (the same pixel
        // twice, each rounded on its own), take the plain sum.
        if (end - begin > 4)
            window.start = -1;
        for (const Tap* tap = begin; tap != end && window.start >= 0; ++tap) {
            // A start of -1 marks a column without a window. Only indices that rise by one can be
            // laid into the four places.
            if (tap != begin && tap->index != tap[-1].index + 1) {
                window.start = -1;
                break;
            }
            // The weight is repeated for the four channels of its pixel.
            std::fill_n(window.weights + 4 * (tap->index - window.start), 4, uint16_t(tap->weight));
        }
    }
    m_windowRuns.resize(columns + 1);
    // Counted from the back, so each entry is one more than the next, or 0 without a window.
    // Columns with, with, without, with give 2, 1, 0, 1 and the closing 0.
    m_windowRuns[columns] = 0;
    for (size_t k = columns; k-- > 0;)
        m_windowRuns[k] = m_windows[k].start >= 0 ? m_windowRuns[k + 1] + 1 : 0;
}

// Lists the source pixels under each output pixel. Those of output pixel k run from first[k] up to
// first[k + 1].
void GfPainterBoxFilter::buildAxis(Axis& axis, int64_t step, int origin, int count, int sourceLength)
{
    axis.first.clear();
    axis.taps.clear();
    axis.first.reserve(size_t(count) + 1);
    const int last = sourceLength - 1;
    for (int k = 0; k < count; ++k) {
        axis.first.push_back(int(axis.taps.size()));
        // The footprint runs from p0 up to p1 in 1/256 source pixels, in 64 bits since origin
        // times step can pass 32.
        const int64_t p0 = (int64_t(origin) + k) * step;
        const int64_t p1 = p0 + step;
        const int64_t firstIndex = p0 >> 8;
        const int64_t lastIndex = p1 >> 8;
        // A footprint that reaches past the source repeats its edge pixel, so the weights still
        // add up to the full amount.
        const auto at = [last](int64_t index) { return int(std::clamp<int64_t>(index, 0, last)); };
        if (step < 256) {
            // Enlarged: the footprint's share of one or two pixels, out of 256.
            if (firstIndex == lastIndex || (p1 & 255) == 0) {
                axis.taps.push_back({ at(firstIndex), 256 });
            } else {
                // With step 85 the fourth pixel covers 255 to 340: one part of pixel 0 and 84 of
                // pixel 1. left is 256 / 85 = 3, and the second weight is taken as the rest, 253,
                // so the two always make 256.
                const int left = int(((256 - (p0 & 255)) * 256) / step);
                axis.taps.push_back({ at(firstIndex), left });
                axis.taps.push_back({ at(lastIndex), 256 - left });
            }
            continue;
        }
        // Reduced or unscaled: the weights add up to the step. With step 341 the second pixel
        // covers 341 to 682, which is 171 of pixel 1 and 170 of pixel 2.
        axis.taps.push_back({ at(firstIndex), int(256 - (p0 & 255)) });
        for (int64_t index = firstIndex + 1; index < lastIndex; ++index)
            axis.taps.push_back({ at(index), 256 });
        // A footprint that ends exactly on a pixel boundary doesn't touch the next pixel, which
        // gets no tap.
        if ((p1 & 255) != 0)
            axis.taps.push_back({ at(lastIndex), int(p1 & 255) });
    }
    // The closing entry gives the last output pixel its end.
    axis.first.push_back(int(axis.taps.size()));
}

GfRgb GfPainterBoxFilter::average(const unsigned char* pixels, int stride, int i, int j, bool withAlpha) const
{
    uint32_t sum[4] = { 0, 0, 0, 0 };
    const Tap* rowEnd = m_rows.taps.data() + m_rows.first[size_t(j) + 1];
    const Tap* columnBegin = m_columns.taps.data() + m_columns.first[size_t(i)];
    const Tap* columnEnd = m_columns.taps.data() + m_columns.first[size_t(i) + 1];
    for (const Tap* row = m_rows.taps.data() + m_rows.first[size_t(j)]; row != rowEnd; ++row) {
        const GfRgb* line = reinterpret_cast<const GfRgb*>(pixels + int64_t(row->index) * stride);
        for (const Tap* column = columnBegin; column != columnEnd; ++column) {
            // Both weights are out of 256, so their product is brought back to that scale. Each
            // tap is rounded down here and again when multiplied by the channel.
            const uint32_t weight = uint32_t(column->weight * row->weight) >> 8;
            const GfRgb p = line[column->index];
            sum[0] += ((p & 0xFF) * weight) >> 8;
            sum[1] += (((p >> 8) & 0xFF) * weight) >> 8;
            sum[2] += (((p >> 16) & 0xFF) * weight) >> 8;
            sum[3] += ((p >> 24) * weight) >> 8;
        }
    }
    // The area is in 1/256 pixels, hence the factor 256. Four white pixels at half size sum to 4 x
    // 255 = 1020, and 1020 x 256 / 1024 = 255. The cap keeps a channel from spilling into its
    // neighbour.
    const auto channel = [this](uint32_t s) { return GfRgb(std::min<int64_t>((int64_t(s) * 256) / m_area, 255)); };
    const GfRgb alpha = withAlpha ? channel(sum[3]) : 0xFF;
    return (alpha << 24) | (channel(sum[2]) << 16) | (channel(sum[1]) << 8) | (channel(sum[0]) & 0xFE);
}

// out[0] is output column from, and from + count must stay within the width given to setup.
void GfPainterBoxFilter::averageRow(
    const unsigned char* pixels, int stride, int j, int from, int count, bool withAlpha, GfRgb* out) const
{
    // m_reciprocal is set together with the windows; when there are none, no group is run and it
    // goes unread.
    const WindowRows rows { pixels, stride, m_rows.taps.data() + m_rows.first[size_t(j)],
        m_rows.taps.data() + m_rows.first[size_t(j) + 1], m_reciprocal, withAlpha };
    for (int k = 0; k < count;) {
        // The run of windowed columns from here, in whole groups of four.
        const int run = m_windowRuns.empty() ? 0 : std::min(m_windowRuns[size_t(from + k)], count - k) & ~3;
        // Fewer than four windowed columns in a row are summed one at a time. A run of six becomes
        // one group and two single columns.
        if (run == 0) {
            out[k] = average(pixels, stride, from + k, j, withAlpha);
            ++k;
            continue;
        }
        (c_wide ? averageWindowsWide : averageWindowsPlain)(rows, m_windows.data() + from + k, run / 4, out + k);
        k += run;
    }
}
