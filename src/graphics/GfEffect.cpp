/*
 * Builds a glyph's outline or shadow mask by spreading its coverage through a pixel map of
 * weights. Creation empties the old effect, checks the map, sizes a zeroed buffer, dilates the
 * glyph into it and, for a cutout, fades the part under the glyph itself. A rejected map or a
 * failed allocation leaves no bytes.
 */
#include "graphics/GfEffect.h"

#include "base/Logger.h"
#include "graphics/GfEffectSource.h"
#include "graphics/GfGlyph.h"

#include <cstring>

GfEffect::GfEffect()
    : m_size(static_cast<std::int32_t>(sizeof(GfEffect)))
{
}

bool GfEffect::sizeBuffer(std::int64_t n)
{
    return m_bytes.allocate(n, "void GfEffect::sizeBuffer(int)");
}

void GfEffect::clear()
{
    m_bytes.reset();
    m_left = m_top = m_rows = m_width = m_pitch = 0;
    m_size = static_cast<std::int32_t>(sizeof(GfEffect));
}

void GfEffect::create(const GfGlyph& glyph, std::uint32_t number)
{
    clear();
    const GfEffectSource* source = GfEffectSource::installed();
    GfEffectDef def;
    if (source && source->getEffectDef(number, def))
        create(glyph, def);
}

bool GfEffect::usable(const GfEffectDef& def)
{
    if (def.width <= 0 || def.height <= 0)
        return false; // nothing to spread: an empty effect, quietly
    // The last row needs only its width, not a full pitch: width 5, height 5, pitch 8 takes 8 * 4
    // + 5 = 37 bytes. The 64-bit product cannot wrap.
    bool fits = def.pixelMap && def.pitch >= def.width
        && std::int64_t(def.pitch) * (def.height - 1) + def.width <= std::int64_t(def.pixelMap->size());
    bool anchored = def.startX >= -c_maxAnchor && def.startX <= def.width + c_maxAnchor && def.startY >= -c_maxAnchor
        && def.startY <= def.height + c_maxAnchor;
    if (!fits || !anchored)
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
            "GfEffect::create pixel map %dx%d (pitch %d, %zu bytes, start %d,%d) does not fit; no effect", def.width,
            def.height, def.pitch, def.pixelMap ? def.pixelMap->size() : std::size_t(0), def.startX, def.startY);
    return fits && anchored;
}

void GfEffect::create(const GfGlyph& glyph, const GfEffectDef& def)
{
    clear();
    if (!usable(def))
        return;
    // The anchor counts from 1. With startX 3 and a glyph left of 2, the effect starts at 0 and
    // the glyph's first column falls on effect column 2, the same offset cutOut uses.
    m_left = glyph.m_left + 1 - def.startX;
    m_top = glyph.m_top + def.startY - 1;
    // Room for the map laid over every glyph pixel: a glyph 10 wide and a map 5 wide reach column
    // 9 + 4 = 13, hence 14 columns.
    m_width = m_pitch = def.width + glyph.m_width - 1;
    m_rows = def.height + glyph.m_rows - 1;
    if (m_width <= 0 || m_rows <= 0 || !sizeBuffer(std::int64_t(m_rows) * m_pitch) || !m_bytes) {
        m_bytes.reset();
        return;
    }
    m_size += m_rows * m_pitch;
    std::memset(m_bytes.get(), 0, static_cast<std::size_t>(m_rows) * m_pitch);
    dilate(glyph, def);
    if (def.cutout)
        cutOut(glyph, def);
}

void GfEffect::dilate(const GfGlyph& glyph, const GfEffectDef& def)
{
    const std::uint8_t* coverage = glyph.coverage();
    if (!coverage)
        return;
    const std::uint8_t* map = def.pixelMap->data();
    std::uint8_t* out = m_bytes.get();
    for (std::int32_t gy = 0; gy < glyph.m_rows; ++gy) {
        for (std::int32_t gx = 0; gx < glyph.m_width; ++gx) {
            unsigned c = coverage[gy * glyph.m_pitch + gx];
            if (c == 0)
                continue;
            for (std::int32_t ky = 0; ky < def.height; ++ky) {
                const std::uint8_t* weights = map + ky * def.pitch;
                std::uint8_t* row = out + (gy + ky) * m_pitch + gx;
                for (std::int32_t kx = 0; kx < def.width; ++kx) {
                    // Overlapping stamps keep the largest value instead of adding up, so dense
                    // strokes cannot overflow a byte. Full coverage with weight 255 gives 65025 >>
                    // 8 = 254.
                    auto v = static_cast<std::uint8_t>((c * weights[kx]) >> 8);
                    if (row[kx] < v)
                        row[kx] = v;
                }
            }
        }
    }
}

void GfEffect::cutOut(const GfGlyph& glyph, const GfEffectDef& def)
{
    const std::uint8_t* coverage = glyph.coverage();
    if (!coverage)
        return;
    std::uint8_t* out = m_bytes.get();
    for (std::int32_t gy = 0; gy < glyph.m_rows; ++gy) {
        std::int32_t y = def.startY - 1 + gy;
        if (y < 0 || y >= m_rows)
            continue; // an anchor outside the map has no byte under the glyph
        for (std::int32_t gx = 0; gx < glyph.m_width; ++gx) {
            std::int32_t x = def.startX - 1 + gx;
            unsigned c = coverage[gy * glyph.m_pitch + gx];
            // Uncovered pixels must be skipped, as the shift would otherwise dim them: 200 * 255
            // >> 8 is 199. Full coverage clears the byte to 0.
            if (c == 0 || x < 0 || x >= m_width)
                continue;
            std::uint8_t& d = out[y * m_pitch + x];
            if (d > 0)
                d = static_cast<std::uint8_t>((d * (255 - c)) >> 8);
        }
    }
}
