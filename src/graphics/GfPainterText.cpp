// The text half of the software painter: glyph coverage and the corner label.
#include "graphics/GfPainter.h"

#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterFontSource.h"
#include "graphics/GfPainterRowLock.h"
#include "graphics/GfPainterVector.h"

#include <cstdio>

void GfPainter::drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    std::int32_t pitch, const std::uint8_t* coverage, GfRgb colour)
{
    if (m_invalid || coverage == nullptr || width == 0 || height == 0 || pitch == 0)
        return;
    // Text is never drawn marked: the colour becomes opaque and unmarked.
    if (isMarked(colour))
        colour = (colour & 0x00FEFEFE) | 0xFF000000;
    if (m_grey)
        colour = greyOf(colour);
    GfPainterArea area { x, y, 0, 0, width, height };
    if (!area.fitSource(width, height) || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    const int colourAlpha = int(colour >> 24);
    GfPainterRowLock lock(m_buffer, area.y);
    GfRgb* row = lock.row();
    if (row == nullptr)
        return;
    const int stride = m_buffer->getStride();
    const std::uint8_t* coverageRow = coverage + int64_t(area.srcY) * pitch + area.srcX;
    // The colour is unmarked here: with this class's own blends the rows go
    // to the vector loop up to the first marked destination.
    const bool own = m_ownPrimitives;
    for (int j = 0; j < area.height; ++j, coverageRow += pitch, row = GfPainterRowLock::next(row, stride)) {
        GfRgb* d = row + area.x;
        // coverRow returns the first column it left undone, and the loop below finishes the row
        // from there without going back to vectors: at width 11 with pixel 6 marked under nonzero
        // coverage, done is 4 and columns 4..10 go singly.
        const int done = own ? gfvec::coverRow(coverageRow, d, area.width, colour, std::uint32_t(colourAlpha)) : 0;
        for (int i = done; i < area.width; ++i) {
            // Full coverage of an opaque colour gives 255 x 255 >> 8 = 254, and coverage 1 gives
            // 0, which leaves the pixel alone.
            const int a = (coverageRow[i] * colourAlpha) >> 8;
            if (a != 0)
                blend(uint8_t(a), &colour, d + i);
        }
    }
}

void GfPainter::drawCornerLabel(const GfRect& rect, int corner, int first, int second, int third)
{
    // Three ints of at most 11 characters, two separators and the terminator need 36 bytes.
    char text[48];
    if (third != 0)
        std::snprintf(text, sizeof text, "%d,%d&%d", first, second, third);
    else
        std::snprintf(text, sizeof text, "%d,%d", first, second);
    GfWideString label;
    for (const char* c = text; *c != '\0'; ++c)
        label.push_back(wchar_t(static_cast<unsigned char>(*c)));

    if (const GfPainterFontSource* fonts = GfPainterFontSource::installed()) {
        if (std::shared_ptr<GfFont> font = fonts->getFont(c_labelFont))
            m_font = std::move(font);
    }
    // The effect, the grey mode and the font stay changed in the painter after the call.
    m_textEffect = 0;
    m_grey = false;

    struct Corner {
        std::uint32_t flags;
        int left, top, right, bottom;
        GfRgb colour;
    };
    // The left and right offsets differ by 2 while top and bottom are equal, so the measured box
    // moves and grows 2 wider: for corner 0, left 10 and right 30 become 6 and 28.
    static constexpr Corner c_corners[] = {
        { 0x11, -4, -4, -2, -4, 0xFFF0F000 },
        { 0x12, 3, -4, 5, -4, 0xFFF0F0F0 },
        { 0x21, -4, 5, -2, 5, 0xFFF000F0 },
        { 0x22, 3, 5, 5, 5, 0xFF00F0F0 },
    };
    // For a corner outside 0..3 the box keeps these values, with right and bottom below left and
    // top, and the text colour is not set.
    GfRect box { 0, 0, -1, -1 };
    if (corner >= 0 && corner < 4) {
        const Corner& c = c_corners[corner];
        box = getTextRect(rect, c.flags, {}, false, label, nullptr);
        box.left += c.left;
        box.top += c.top;
        box.right += c.right;
        box.bottom += c.bottom;
        setTextColor(c.colour, 255);
    }
    // The black box goes first, as the text is laid over it.
    fillRect(box, 0xFF000000, 255);
    layout(box, 0x44, {}, false, label, nullptr);
}
