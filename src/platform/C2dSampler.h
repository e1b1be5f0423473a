// Where each destination pixel of a blit reads the source: the rotation and
// scaling of the source rectangle onto the destination rectangle, resolved
// once per blit into per-column and per-row byte offsets (and bilinear
// weights), so the row loops only add offsets. The mapping is separable: after
// a rotation by a multiple of 90 degrees each destination axis follows exactly
// one source axis, forwards or backwards.
#pragma once

#include "platform/C2dLibrary.h"

#include <cstdint>
#include <vector>

struct C2dSoftSurface;

// A half-open rectangle of destination pixels.
struct C2dRegion {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t width() const { return x1 - x0; }
    int32_t height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

class C2dSampler {
public:
    C2dSampler();

    // Prepares a blit of srcRect of src, turned by rotation degrees, into
    // dstRect; region (within dstRect) shrinks to the pixels whose source
    // sample lies on the source surface. False when nothing is left.
    bool setup(const C2dSoftSurface& src, const C2dRect& srcRect, uint32_t rotation, const C2dRect& dstRect,
        C2dRegion& region, bool bilinear);

    // No rotation and no scaling: source rows are plain runs of pixels.
    bool identity() const { return m_identity; }
    // Scaled with bilinear filtering.
    bool filtered() const { return m_bilinear; }
    // The source pixels of a region row (relative to the region's top) in an
    // identity blit.
    const uint8_t* identityRow(int row) const;
    // Fills out with the region row's source pixels as premultiplied ARGB 8888.
    void fetch(int row, uint32_t* out) const;

    // The nearest-sample address of (column, row) of the region is
    // base() + rowOffset(row) + columnOffsets()[column].
    const uint8_t* base() const;
    int32_t rowOffset(int row) const { return m_rows.offset0[row]; }
    const int32_t* columnOffsets() const { return m_columns.offset0.data(); }

    // The source bytes this blit may read, as a surface rectangle.
    C2dRect readArea() const { return m_readArea; }

private:
    // One destination axis and the source axis it follows.
    struct Axis {
        int64_t origin = 0; // surface coordinate of the run's first sample
        int64_t length = 0; // samples in the run
        int64_t step = 0; // bytes from one surface sample to the next
        bool reversed = false;
        // Nearest: byte offset of each index's sample.
        std::vector<int32_t> offset0;
        // Bilinear: the two samples (run indexes) and the weight of the second, 0..256.
        std::vector<int32_t> sample0;
        std::vector<int32_t> sample1;
        std::vector<uint16_t> weight;

        int32_t byteOffset(int64_t sample) const
        {
            return static_cast<int32_t>((origin + (reversed ? length - 1 - sample : sample)) * step);
        }
        // Builds the tables for destination indexes [first, last) of a
        // destination run of length dstLength, and narrows the range to the
        // indexes whose nearest sample falls within [validLo, validHi) of the
        // source run. False when none does.
        bool build(int64_t& first, int64_t& last, int64_t dstLength, int64_t validLo, int64_t validHi, bool bilinear);
    };

    template <typename Reader> void fetchNearest(int row, uint32_t* out) const;
    template <typename Reader> void fetchBilinear(int row, uint32_t* out) const;

    const C2dSoftSurface* m_src = nullptr;
    Axis m_columns;
    Axis m_rows;
    int32_t m_width = 0;
    bool m_identity = false;
    bool m_bilinear = false;
    int32_t m_identityOffset = 0;
    // Bilinear: the column samples used, from the lowest on, filtered
    // vertically into m_vertical first.
    int32_t m_span = 0;
    int32_t m_spanOffset = 0;
    int32_t m_spanStep = 0;
    mutable std::vector<uint32_t> m_vertical;
    std::vector<uint16_t> m_pairWeights; // per column: 256 - w four times, then w four times
    C2dRect m_readArea {};
};
