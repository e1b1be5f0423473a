// Labels as the panel draws them, into a plain canvas: Latin, Arabic, Hebrew
// and Devanagari, justified in their boxes, wrapped, with a glow effect and a
// caret, against a reference picture.
#include "graphics/GfText.h"

#include "FontTestFiles.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

using namespace fonttest;

namespace {

// Blends coverage in the colour over opaque pixels, clipped to the canvas.
class CanvasText : public GfText {
public:
    // The canvas starts opaque white, with one GfRgb per pixel in rows without padding. Widening
    // the width first keeps the product out of int arithmetic.
    CanvasText(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(std::size_t(width) * height, 0xFFFFFFFF)
    {
    }

    void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t pitch,
        const std::uint8_t* coverage, GfRgb colour) override
    {
        if (!coverage)
            return;
        unsigned alpha = colour >> 24;
        for (std::int32_t row = 0; row < height; ++row) {
            for (std::int32_t col = 0; col < width; ++col) {
                int px = x + col;
                int py = y + row;
                // Clipping is done per pixel, so a glyph that crosses an edge still shows the part
                // inside.
                if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                    continue;
                // Coverage and the colour's alpha multiply: coverage 128 with alpha 254 gives 127.
                // A channel of 32 over white then becomes (32 * 127 + 255 * 128) / 255 = 143.
                unsigned a = coverage[row * pitch + col] * alpha / 255;
                GfRgb& d = m_pixels[std::size_t(py) * m_width + px];
                // The loop fills only the three low bytes, so the top byte is set here to keep the
                // canvas opaque.
                GfRgb out = 0xFF000000;
                for (int shift = 0; shift < 24; shift += 8) {
                    unsigned s = (colour >> shift) & 0xFF;
                    unsigned t = (d >> shift) & 0xFF;
                    out |= ((s * a + t * (255 - a)) / 255) << shift;
                }
                d = out;
            }
        }
    }
    // Right and bottom are inclusive and nothing is clipped here, so the rectangle must lie wholly
    // inside the canvas.
    void frame(const GfRect& r, GfRgb colour)
    {
        for (int x = r.left; x <= r.right; ++x)
            m_pixels[std::size_t(r.top) * m_width + x] = m_pixels[std::size_t(r.bottom) * m_width + x] = colour;
        for (int y = r.top; y <= r.bottom; ++y)
            m_pixels[std::size_t(y) * m_width + r.left] = m_pixels[std::size_t(y) * m_width + r.right] = colour;
    }

    int m_width;
    int m_height;
    std::vector<GfRgb> m_pixels;
};

GfWideString wide(const std::u32string& text)
{
    return GfWideString(text.begin(), text.end());
}

TEST(GfTextGolden, LabelsInFourScripts)
{
    // Effect number 1, picked by the second box; a size of 5 takes 25 values. It is declared
    // outside the loop so that it is alive while the boxes are laid out.
    ScopedTestEffect glow(1, 5,
        { 0, 80, 120, 80, 0, 80, 200, 255, 200, 80, 120, 255, 255, 255, 120, 80, 200, 255, 200, 80, 0, 80, 120, 80, 0 },
        true);

    CanvasText canvas(400, 300);
    struct Box {
        const char* font;
        std::int32_t size;
        GfRect rect;
        std::uint32_t flags;
        bool wrap;
        std::u32string text;
        std::uint8_t effect;
    };
    // Rectangles are inclusive: 10 to 189 is 180 pixels wide. Flags 0x11 put the text at the top
    // left, 0x22 at the bottom right and 0x44 in the centre.
    const Box boxes[] = {
        { c_latinFont, 18, { 10, 10, 189, 59 }, 0x11, false, U"Living Room", 0 },
        { c_latinFont, 18, { 210, 10, 389, 59 }, 0x44, false, U"Caf\u00E9 \u0080 12", 1 },
        { c_arabicFont, 20, { 10, 70, 189, 119 }, 0x22, false,
            U"\u063A\u0631\u0641\u0629 \u0627\u0644\u0645\u0639\u064A\u0634\u0629", 0 },
        { c_latinFont, 20, { 210, 70, 389, 119 }, 0x44, false, U"\u05E9\u05DC\u05D5\u05DD 42 ok", 0 },
        { c_devanagariFont, 20, { 10, 130, 189, 179 }, 0x44, false,
            U"\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937", 0 },
        { c_latinFont, 14, { 210, 130, 389, 229 }, 0x11, true, U"Wrapped text that runs over three lines here", 0 },
        { c_latinFont, 16, { 10, 190, 189, 289 }, 0x44, false, U"two\nlines", 0 },
    };
    for (const Box& box : boxes) {
        canvas.frame(box.rect, 0xFFC0C0C0);
        canvas.m_font = openFont(box.font, box.size);
        canvas.m_textEffect = box.effect;
        // Setting the text colour clears the effect colour, so the effect colour must be set after
        // it. The reset also keeps the glow colour out of later boxes.
        canvas.setTextColor(0xFF202060, 255);
        if (box.effect)
            canvas.setEffectColor(0xFFFFA000, 255);
        canvas.layout(box.rect, box.flags, {}, box.wrap, wide(box.text), nullptr);
    }
    // A caret after the second letter of an edited field.
    GfRect field { 210, 240, 389, 289 };
    canvas.frame(field, 0xFFC0C0C0);
    canvas.m_font = openFont(c_latinFont, 18);
    canvas.m_textEffect = 0;
    canvas.setTextColor(0xFF000000, 255);
    // Switched on only after the boxes are drawn. Column 2 lies between the d and the i of "Edit".
    canvas.m_caretVisible = 1;
    canvas.m_caretColumn = 2;
    canvas.m_caretLine = 0;
    canvas.layout(field, 0x11, {}, false, wide(U"Edit"), nullptr);

    // The last argument is the row stride in bytes, four per pixel: 400 * 4 = 1600.
    EXPECT_SCREEN_MATCHES(
        "graphics/text_labels.png", canvas.m_pixels.data(), canvas.m_width, canvas.m_height, canvas.m_width * 4);
}

} // namespace
