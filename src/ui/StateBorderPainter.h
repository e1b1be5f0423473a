// Draws a state's border into its composed image in two passes: the fill
// pass clears what lies outside the outer line of the corner alpha pieces,
// so that the picture takes the border's outline; the frame pass lays the
// corner pieces in the corners and repeats the edge pieces along the sides,
// alpha pieces in the border colour and plain pieces as they are.
#pragma once

#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"

class BorderBitmaps;
class GfOffscreenPainter;

class StateBorderPainter {
public:
    static void fillPass(GfOffscreenPainter& painter, const BorderBitmaps& border, const GfRect& rect);
    static void framePass(GfOffscreenPainter& painter, const BorderBitmaps& border, const GfRect& rect, GfRgb colour);
};
