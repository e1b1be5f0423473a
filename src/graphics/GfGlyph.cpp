/*
 * Turns a rendered FreeType slot into the glyph's own top-down, 8-bit coverage and keeps count of
 * the bytes it holds. Both setBitmap forms start from clear, which also drops the effect, so
 * setEffect has to come after the bitmap it is built from. The slot form converts upward and 1-bit
 * bitmaps in a temporary buffer and hands the rows to the other form, which copies them.
 */
#include "graphics/GfGlyph.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

GfGlyph::GfGlyph()
    : m_cacheSize(sizeof(GfGlyph))
{
}

GfGlyph::~GfGlyph() = default;

bool GfGlyph::sizeBuffer(std::int64_t n)
{
    return m_coverage.allocate(n, "void GfGlyph::sizeBuffer(int)");
}

void GfGlyph::clear()
{
    m_effect.reset();
    m_coverage.reset();
    m_advance = m_left = m_top = m_rows = m_width = m_pitch = 0;
    updateCacheSize();
}

void GfGlyph::updateCacheSize()
{
    // With coverage of 10 rows at a pitch of 16, the glyph counts for sizeof(GfGlyph) + 160 bytes,
    // plus the size the effect reports.
    std::uint32_t size = sizeof(GfGlyph);
    if (m_coverage)
        size += static_cast<std::uint32_t>(m_rows) * static_cast<std::uint32_t>(m_pitch);
    if (m_effect)
        size += static_cast<std::uint32_t>(m_effect->m_size);
    m_cacheSize = size;
}

void GfGlyph::setBitmap(std::int32_t advance, std::int32_t left, std::int32_t top, std::int32_t width,
    std::int32_t rows, std::int32_t pitch, const std::uint8_t* coverage)
{
    clear();
    m_advance = advance;
    m_left = left;
    m_top = top;
    // Size and pitch are set only once the bytes are there, so a failed allocation leaves zero
    // rows and width but keeps the advance, and the text layout still moves on.
    if (width > 0 && rows > 0 && pitch >= width && coverage && sizeBuffer(std::int64_t(pitch) * rows)) {
        m_width = width;
        m_rows = rows;
        m_pitch = pitch;
        std::memcpy(m_coverage.get(), coverage, static_cast<std::size_t>(pitch) * rows);
    }
    updateCacheSize();
}

void GfGlyph::setBitmap(const FT_GlyphSlotRec_& slot)
{
    clear();
    if (slot.format != FT_GLYPH_FORMAT_BITMAP)
        return;
    const FT_Bitmap& bitmap = slot.bitmap;
    auto width = static_cast<std::int32_t>(bitmap.width);
    auto rows = static_cast<std::int32_t>(bitmap.rows);
    // FreeType's rows may run upwards (negative pitch); ours run downwards.
    std::int32_t sourcePitch = bitmap.pitch;
    const std::uint8_t* first = bitmap.buffer;
    // The top row is the last in memory here. With pitch -4 and 3 rows, first moves to offset 8,
    // and adding the negative pitch then reads offsets 8, 4 and 0.
    if (sourcePitch < 0 && first)
        first += std::int64_t(-sourcePitch) * (rows - 1);
    // The slot's advance is in 1/64 pixel: 832 gives 13 whole pixels.
    auto advance = static_cast<std::int32_t>(slot.advance.x >> 6);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && width > 0 && rows > 0 && first) {
        if (sourcePitch > 0) {
            setBitmap(advance, slot.bitmap_left, slot.bitmap_top, width, rows, sourcePitch, first);
            return;
        }
        // An upward bitmap is turned over row by row, top row first.
        std::int32_t pitch = -sourcePitch;
        std::unique_ptr<std::uint8_t[]> rowsDown(new std::uint8_t[std::size_t(pitch) * rows]);
        for (std::int32_t y = 0; y < rows; ++y)
            std::memcpy(rowsDown.get() + std::size_t(y) * pitch, first + std::int64_t(y) * sourcePitch,
                static_cast<std::size_t>(pitch));
        setBitmap(advance, slot.bitmap_left, slot.bitmap_top, width, rows, pitch, rowsDown.get());
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && width > 0 && rows > 0 && first) {
        std::unique_ptr<std::uint8_t[]> gray(new std::uint8_t[std::size_t(width) * rows]);
        for (std::int32_t y = 0; y < rows; ++y) {
            const std::uint8_t* bits = first + std::int64_t(y) * sourcePitch;
            // The leftmost pixel is the highest bit of a byte: x = 10 tests byte 1 with mask 0x20.
            for (std::int32_t x = 0; x < width; ++x)
                gray[std::size_t(y) * width + x] = (bits[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        setBitmap(advance, slot.bitmap_left, slot.bitmap_top, width, rows, width, gray.get());
    } else {
        // A bitmap without pixels, such as that of a space, still has its advance and bearings.
        m_advance = advance;
        m_left = slot.bitmap_left;
        m_top = slot.bitmap_top;
    }
}

void GfGlyph::setEffect(std::uint32_t number)
{
    m_effect.reset();
    if (number != 0) {
        m_effect = std::make_unique<GfEffect>();
        m_effect->create(*this, number);
    }
    updateCacheSize();
}
