// The border record of a visual state: the style's name and colour, and the
// frame and text insets copied from the style when the name is set (all 0
// when no style has that name). Guarded by the owner's model mutex.
//
// buildImage tints one piece of a framed graphic (a border piece, a cap or
// middle of a bargraph's slider, a joystick's cursor) in a colour through its
// mask, and keeps the result in the image cache's colorized cache under
// (name, colour, piece), so a redraw only blits. That cache is bounded by its
// byte limit; a piece it refuses is not built.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"
#include "ui/widgets/BorderStyleSource.h"

#include <cstdint>
#include <memory>

class BorderBitmaps;
class GfImage;
class GfOffscreenPainter;

class Border {
public:
    // Piece numbers of buildImage's cache key.
    enum Piece : uint32_t {
        c_firstCorner = 0,
        c_firstEdge = 5,
        c_sliderLeftCap = 10,
        c_sliderRightCap = 11,
        c_sliderTopCap = 12,
        c_sliderBottomCap = 13,
        c_sliderVerticalMiddle = 14,
        c_sliderHorizontalMiddle = 15,
        c_joystickCursor = 20
    };
    // The mask byte (red) that carries a mask's coverage, as in the border
    // pieces.
    static constexpr uint8_t c_maskChannel = 2;

    using Insets = BorderStyleSource::Insets;

    void setStyle(const GfString& name)
    {
        m_style = name;
        BorderStyleSource::Style style;
        if (!name.empty() && BorderStyleSource::get()->getBorderStyle(name, style)) {
            m_frame = style.frame;
            m_text = style.text;
        } else {
            m_frame = Insets();
            m_text = Insets();
        }
    }
    void setColor(GfRgb colour) { m_colour = colour; }

    const GfString& getStyle() const { return m_style; }
    GfRgb getColor() const { return m_colour; }
    const Insets& getFrameInsets() const { return m_frame; }
    const Insets& getTextInsets() const { return m_text; }

    // The pieces of the border named (the style's own name when empty) from
    // the border cache, built and cached on first use; null without a name or
    // when they cannot be had (logged). A style draws one border when off and
    // another when on: the caller names the one its state draws.
    std::shared_ptr<const BorderBitmaps> loadBorderData(const GfString& name = GfString()) const;
    // The nine-piece frame over rect, relative to the painter's image: the
    // style's ready pieces, then its alpha pieces tinted in the colour.
    // Missing pieces are left out; the others keep their places.
    void draw(GfOffscreenPainter& painter, const GfRect& rect, const BorderBitmaps& border) const;
    // Tinted pieces are cached under name (the style's when empty), so the
    // off and on borders of one style never share them.
    void drawColored(GfOffscreenPainter& painter, const GfRect& rect, const BorderBitmaps& border,
        const GfString& name = GfString()) const;

    // The cached piece, or one made from image (drawn over the colour) and
    // mask (which then shapes it), both optional; the size is the image's,
    // else the mask's. Null when neither has pixels or the cache refuses
    // the piece. The cache owns the result: use it at once.
    static GfImage* buildImage(
        const GfImage* image, const GfImage* mask, GfRgb colour, const GfString& name, uint32_t piece);

private:
    GfString m_style;
    GfRgb m_colour = 0;
    Insets m_frame;
    Insets m_text;
};
