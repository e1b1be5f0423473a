// The fill pass of a state's border in its composed image: it clears what
// lies outside the outer line of the corner alpha pieces, so that the
// picture takes the border's outline before the frame itself is drawn
// (Border::draw and Border::drawColored).
#pragma once

#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"

class BorderBitmaps;
class GfOffscreenPainter;

class StateBorderPainter {
public:
    static void fillPass(GfOffscreenPainter& painter, const BorderBitmaps& border, const GfRect& rect);
};
