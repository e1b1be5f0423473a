#include "graphics/GfPainterBoxFilter.h"

#include <algorithm>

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
    const int64_t stepX = 65536 / scaleX;
    const int64_t stepY = 65536 / scaleY;
    // An enlarged axis has its weights spread over 256 (buildAxis), so it
    // counts as one whole source pixel.
    m_area = (std::max<int64_t>(stepX, 256) * std::max<int64_t>(stepY, 256)) >> 8;
    if (stepX == 0 || stepY == 0)
        return false;
    buildAxis(m_columns, stepX, srcX, width, sourceWidth);
    buildAxis(m_rows, stepY, srcY, height, sourceHeight);
    return true;
}

void GfPainterBoxFilter::buildAxis(Axis& axis, int64_t step, int origin, int count, int sourceLength)
{
    axis.first.clear();
    axis.taps.clear();
    axis.first.reserve(size_t(count) + 1);
    const int last = sourceLength - 1;
    for (int k = 0; k < count; ++k) {
        axis.first.push_back(int(axis.taps.size()));
        const int64_t p0 = (int64_t(origin) + k) * step;
        const int64_t p1 = p0 + step;
        const int64_t firstIndex = p0 >> 8;
        const int64_t lastIndex = p1 >> 8;
        const auto at = [last](int64_t index) { return int(std::clamp<int64_t>(index, 0, last)); };
        if (step < 256) {
            // Enlarged: the footprint's share of one or two pixels, out of 256.
            if (firstIndex == lastIndex || (p1 & 255) == 0) {
                axis.taps.push_back({ at(firstIndex), 256 });
            } else {
                const int left = int(((256 - (p0 & 255)) * 256) / step);
                axis.taps.push_back({ at(firstIndex), left });
                axis.taps.push_back({ at(lastIndex), 256 - left });
            }
            continue;
        }
        axis.taps.push_back({ at(firstIndex), int(256 - (p0 & 255)) });
        for (int64_t index = firstIndex + 1; index < lastIndex; ++index)
            axis.taps.push_back({ at(index), 256 });
        if ((p1 & 255) != 0)
            axis.taps.push_back({ at(lastIndex), int(p1 & 255) });
    }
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
            const uint32_t weight = uint32_t(column->weight * row->weight) >> 8;
            const GfRgb p = line[column->index];
            sum[0] += ((p & 0xFF) * weight) >> 8;
            sum[1] += (((p >> 8) & 0xFF) * weight) >> 8;
            sum[2] += (((p >> 16) & 0xFF) * weight) >> 8;
            sum[3] += ((p >> 24) * weight) >> 8;
        }
    }
    const auto channel = [this](uint32_t s) { return GfRgb(std::min<int64_t>((int64_t(s) * 256) / m_area, 255)); };
    const GfRgb alpha = withAlpha ? channel(sum[3]) : 0xFF;
    return (alpha << 24) | (channel(sum[2]) << 16) | (channel(sum[1]) << 8) | (channel(sum[0]) & 0xFE);
}
