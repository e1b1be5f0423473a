/*
 * Resolves a rotated and scaled blit into tables once, then turns one destination row at a time
 * into ARGB words. setup() maps each destination axis onto a source axis, narrows the region to
 * pixels with a sample on the surface, and has Axis::build() fill nearest offsets or bilinear
 * sample pairs. fetch() reads those tables through a reader picked by the source format. setup()
 * must have returned true before a row is fetched, and the source surface must outlive the
 * fetches, because a plain pointer to it is kept. Bilinear fetches write the scratch row
 * m_vertical, so one sampler serves one thread at a time.
 */
#include "platform/C2dSampler.h"

#include "platform/C2dPixel.h"
#include "platform/C2dRowOps.h"
#include "platform/C2dSoftSurface.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// ceil(a / b) for b > 0.
int64_t ceilDiv(int64_t a, int64_t b)
{
    // Division truncates towards zero, which is already the ceiling for a negative a: for -3 and 2
    // the result is -(3 / 2) = -1.
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Exact floor((start + i * increment) / denominator) for i = 0, 1, ... without
// a division per step.
class Stepper {
public:
    // Start and increment must not be negative, or / and % would not give a floor and a remainder
    // in [0, denominator). Start 3, increment 6 and denominator 4 give 0, 2, 3.
    Stepper(int64_t start, int64_t increment, int64_t denominator)
        : m_quotient(start / denominator)
        , m_remainder(start % denominator)
        , m_stepQuotient(increment / denominator)
        , m_stepRemainder(increment % denominator)
        , m_denominator(denominator)
    {
    }
    int64_t value() const { return m_quotient; }
    void next()
    {
        m_quotient += m_stepQuotient;
        m_remainder += m_stepRemainder;
        // Both remainders are below the denominator, so their sum holds at most one carry.
        if (m_remainder >= m_denominator) {
            m_remainder -= m_denominator;
            ++m_quotient;
        }
    }

private:
    int64_t m_quotient, m_remainder, m_stepQuotient, m_stepRemainder, m_denominator;
};

// The pointer must be aligned to the pixel size, which c2dSurfAlloc() demands of the stride and of
// caller memory.
struct Read8888 {
    static uint32_t at(const uint8_t* p) { return *reinterpret_cast<const uint32_t*>(p); }
};
struct Read565 {
    static uint32_t at(const uint8_t* p) { return c2d::expand565(*reinterpret_cast<const uint16_t*>(p)); }
};
// The byte becomes the alpha of a black pixel: 0x80 reads as 0x80000000.
struct ReadA8 {
    static uint32_t at(const uint8_t* p) { return static_cast<uint32_t>(*p) << 24; }
};

} // namespace

C2dSampler::C2dSampler()
    : m_vertical(C2dSoftSurface::c_maxSize)
{
    // With room for the largest surface size, the resizes in setup() and build() do not allocate
    // while the region stays within c_maxSize each way.
    m_pairWeights.reserve(8 * C2dSoftSurface::c_maxSize);
    for (Axis* axis : { &m_columns, &m_rows }) {
        axis->offset0.reserve(C2dSoftSurface::c_maxSize);
        axis->sample0.reserve(C2dSoftSurface::c_maxSize);
        axis->sample1.reserve(C2dSoftSurface::c_maxSize);
        axis->weight.reserve(C2dSoftSurface::c_maxSize);
    }
}

bool C2dSampler::Axis::build(
    int64_t& first, int64_t& last, int64_t dstLength, int64_t validLo, int64_t validHi, bool bilinear)
{
    // This also turns away a source run of length 0, before length is used as a divisor.
    if (validHi <= validLo)
        return false;
    // Destination index u samples floor((2u + 1) * length / (2 * dstLength))
    // (pixel centres); keep the u whose sample lies in [validLo, validHi).
    first = std::max(first, ceilDiv(2 * dstLength * validLo - length, 2 * length));
    // The same rounding up suits the exclusive end. With length 4, dstLength 8 and valid samples
    // [1, 3), first is ceil(12 / 8) = 2 and last is ceil(44 / 8) = 6: index 5 samples 2, index 6
    // would sample 3.
    last = std::min(last, ceilDiv(2 * dstLength * validHi - length, 2 * length));
    // A dstLength of 0 ends here too, ahead of the divisions by it.
    if (first >= last)
        return false;

    const auto n = static_cast<size_t>(last - first);
    if (!bilinear) {
        offset0.resize(n);
        if (length == dstLength) {
            // Unscaled: each index samples itself, one step from the last.
            const int32_t at = byteOffset(first);
            const auto by = static_cast<int32_t>(reversed ? -step : step);
            for (size_t i = 0; i < n; ++i)
                offset0[i] = at + static_cast<int32_t>(i) * by;
            return true;
        }
        Stepper nearest((2 * first + 1) * length, 2 * length, 2 * dstLength);
        for (size_t i = 0; i < n; ++i, nearest.next())
            offset0[i] = byteOffset(nearest.value());
        return true;
    }
    // Bilinear: the centre falls at p = (u + 0.5) * length / dstLength - 0.5
    // samples, in 1/256 steps; edge samples repeat within the valid run.
    sample0.resize(n);
    sample1.resize(n);
    weight.resize(n);
    Stepper position((2 * first + 1) * length * 128, 256 * length, dstLength);
    for (size_t i = 0; i < n; ++i, position.next()) {
        // The half sample comes off after the stepping, as the Stepper must not start below zero.
        // With length 2 and dstLength 4, index 0 gives 64 - 128 = -64, so r0 is -1 and gets
        // clamped; index 1 gives 192 - 128 = 64, so samples 0 and 1 with weight 64.
        const int64_t p = position.value() - 128;
        int64_t r0 = p >> 8;
        int64_t r1 = r0 + 1;
        auto w = static_cast<uint16_t>(p & 255);
        // A neighbour outside the valid run would be read off the surface, so both samples
        // collapse onto the edge one.
        if (r0 < validLo)
            r0 = r1 = validLo;
        if (r1 > validHi - 1)
            r0 = r1 = validHi - 1;
        // An edge sample taken alone still reads as a pair of neighbours
        // (weight 0 or 256), so the filter loops need no edge cases.
        if (r0 == r1 && validHi - validLo >= 2) {
            // The low edge becomes (validLo, validLo + 1) with weight 0, the high edge (validHi -
            // 2, validHi - 1) with weight 256.
            if (r0 == validLo)
                r1 = r0 + 1, w = 0;
            else
                r0 = r1 - 1, w = 256;
        } else if (r0 == r1) {
            // A run of one sample has no neighbour to pair with; for columns, fetchBilinear()
            // handles it as a span of 1.
            w = 0;
        }
        sample0[i] = static_cast<int32_t>(r0);
        sample1[i] = static_cast<int32_t>(r1);
        weight[i] = w;
    }
    return true;
}

bool C2dSampler::setup(const C2dSoftSurface& src, const C2dRect& srcRect, uint32_t rotation, const C2dRect& dstRect,
    C2dRegion& region, bool bilinear)
{
    // A source direction before it is given to a destination axis: step is the pixel size along x
    // and the stride along y.
    struct SourceAxis {
        int64_t origin, length, surfaceLength, step;
        bool reversed;
    };
    const SourceAxis sx { srcRect.x, srcRect.width, src.width, src.bytesPerPixel(), false };
    const SourceAxis sy { srcRect.y, srcRect.height, src.height, src.stride, false };
    SourceAxis cols = sx, rows = sy;
    switch (rotation) {
    case 90: // source top row to the left column: columns walk down, rows walk left
        cols = sy;
        rows = sx;
        rows.reversed = true;
        break;
    case 180:
        cols.reversed = rows.reversed = true;
        break;
    case 270:
        cols = sy;
        rows = sx;
        cols.reversed = true;
        break;
    default:
        break;
    }
    // Compared after the axes are swapped, so a 4 x 2 source turned by 90 into 2 x 4 counts as
    // unscaled and is not filtered.
    const bool scaled = cols.length != dstRect.width || rows.length != dstRect.height;
    m_src = &src;
    m_identity = rotation == 0 && !scaled;
    m_bilinear = bilinear && scaled;

    auto build = [&](Axis& axis, const SourceAxis& a, int32_t& lo, int32_t& hi, int32_t dstStart, int64_t dstLength) {
        axis.origin = a.origin;
        axis.length = a.length;
        axis.step = a.step;
        axis.reversed = a.reversed;
        // The samples on the surface, in source-run coordinates.
        int64_t validLo = std::max<int64_t>(0, -a.origin);
        int64_t validHi = std::min<int64_t>(a.length, a.surfaceLength - a.origin);
        // A reversed run counts from its far end, so the valid range is mirrored: with origin -2,
        // length 10 and a surface of 5, [2, 7) becomes [3, 8).
        if (a.reversed) {
            const int64_t l = validLo;
            validLo = a.length - validHi;
            validHi = a.length - l;
        }
        int64_t first = lo - dstStart, last = hi - dstStart;
        if (!axis.build(first, last, dstLength, validLo, validHi, m_bilinear))
            return false;
        lo = static_cast<int32_t>(dstStart + first);
        hi = static_cast<int32_t>(dstStart + last);
        return true;
    };
    // Each axis writes its narrowed range to region at once. If the rows fail after the columns
    // passed, region and the tables are half updated and must not be used.
    if (!build(m_columns, cols, region.x0, region.x1, dstRect.x, dstRect.width)
        || !build(m_rows, rows, region.y0, region.y1, dstRect.y, dstRect.height))
        return false;
    m_width = region.width();
    if (m_bilinear) {
        // Column samples rise with the index; keep them relative to the lowest.
        const int32_t lowest = m_columns.sample0.front();
        // The span counts samples on the surface, whose sides c2dSurfAlloc() limits to c_maxSize,
        // so it fits m_vertical.
        m_span = m_columns.sample1.back() - lowest + 1;
        m_spanOffset = m_columns.byteOffset(lowest);
        // Negative for a reversed axis: the span then starts at its highest surface position and
        // is walked backwards.
        m_spanStep = static_cast<int32_t>(m_columns.reversed ? -m_columns.step : m_columns.step);
        m_pairWeights.resize(8 * static_cast<size_t>(m_width));
        for (int32_t i = 0; i < m_width; ++i) {
            m_columns.sample0[i] -= lowest;
            m_columns.sample1[i] -= lowest;
            const uint16_t w = m_columns.weight[i];
            std::fill_n(m_pairWeights.begin() + 8 * i, 4, static_cast<uint16_t>(256 - w));
            std::fill_n(m_pairWeights.begin() + 8 * i + 4, 4, w);
        }
    } else {
        m_identityOffset = m_columns.offset0[0];
    }

    // Worked out from srcRect and the surface, not from region, so it can cover more than is
    // sampled. The sums are 64-bit because x + width may pass the 32-bit range.
    const int64_t ax0 = std::max<int64_t>(0, srcRect.x), ay0 = std::max<int64_t>(0, srcRect.y);
    const int64_t ax1 = std::min<int64_t>(src.width, int64_t { srcRect.x } + srcRect.width);
    const int64_t ay1 = std::min<int64_t>(src.height, int64_t { srcRect.y } + srcRect.height);
    m_readArea = C2dRect { static_cast<int32_t>(ax0), static_cast<int32_t>(ay0), static_cast<int32_t>(ax1 - ax0),
        static_cast<int32_t>(ay1 - ay0) };
    return true;
}

const uint8_t* C2dSampler::base() const
{
    return m_src->host;
}

const uint8_t* C2dSampler::identityRow(int row) const
{
    return m_src->host + m_rows.offset0[row] + m_identityOffset;
}

template <typename Reader> void C2dSampler::fetchNearest(int row, uint32_t* out) const
{
    // Row and column offsets each include their own origin, so their sum is the pixel's place on
    // the surface.
    const uint8_t* rowBase = m_src->host + m_rows.offset0[row];
    const int32_t* columns = m_columns.offset0.data();
    for (int32_t i = 0; i < m_width; ++i)
        out[i] = Reader::at(rowBase + columns[i]);
}

// Vertical first: the two source rows (or columns) are filtered over the
// span of samples the destination row uses, then each destination pixel
// filters two neighbours of that span.
template <typename Reader> void C2dSampler::fetchBilinear(int row, uint32_t* out) const
{
    const uint8_t* top = m_src->host + m_rows.byteOffset(m_rows.sample0[row]) + m_spanOffset;
    const uint8_t* bottom = m_src->host + m_rows.byteOffset(m_rows.sample1[row]) + m_spanOffset;
    const uint32_t fy = m_rows.weight[row];
    const uint32_t* span = m_vertical.data();
    // The row kernel needs adjacent words in rising order. A mirrored row has step -4 and a
    // quarter turn steps by the stride, so such spans are gathered pixel by pixel.
    if (std::is_same_v<Reader, Read8888> && m_spanStep == 4) {
        // Weight 0 leaves the first row unchanged, so it is read in place without a copy.
        if (fy == 0)
            span = reinterpret_cast<const uint32_t*>(top);
        else
            c2d::rows::lerp(reinterpret_cast<const uint32_t*>(top), reinterpret_cast<const uint32_t*>(bottom),
                m_vertical.data(), m_span, fy);
    } else {
        for (int32_t j = 0; j < m_span; ++j) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(j) * m_spanStep;
            m_vertical[j] = c2d::lerpChannels(Reader::at(top + at), Reader::at(bottom + at), fy);
        }
    }
    // lerpPairs() also reads the sample after the first of each pair, which a span of 1 does not
    // have.
    if (m_span == 1)
        c2d::rows::fill(out, m_width, span[0]);
    else
        c2d::rows::lerpPairs(span, m_columns.sample0.data(), m_pairWeights.data(), out, m_width);
}

void C2dSampler::fetch(int row, uint32_t* out) const
{
    const uint32_t format = m_src->format;
    if (m_identity) {
        const uint8_t* p = identityRow(row);
        if (format == C2D_COLOR_ARGB8888)
            std::memcpy(out, p, static_cast<size_t>(m_width) * 4);
        else if (format == C2D_COLOR_RGB565)
            c2d::rows::expand565(reinterpret_cast<const uint16_t*>(p), out, m_width);
        else
            c2d::rows::expandA8(p, out, m_width);
        return;
    }
    switch (format) {
    case C2D_COLOR_ARGB8888:
        m_bilinear ? fetchBilinear<Read8888>(row, out) : fetchNearest<Read8888>(row, out);
        break;
    case C2D_COLOR_RGB565:
        m_bilinear ? fetchBilinear<Read565>(row, out) : fetchNearest<Read565>(row, out);
        break;
    default:
        m_bilinear ? fetchBilinear<ReadA8>(row, out) : fetchNearest<ReadA8>(row, out);
        break;
    }
}
