// The hardware video window of a button: the button's rectangle turned into
// the display's physical coordinates when the display is turned, aligned to
// 8- or 16-pixel steps, at most 1024 pixels wide when turned a quarter, and
// kept on the screen. Rectangles are {left, top, right, bottom}, inclusive.
#pragma once

#include "graphics/GfRect.h"

struct VideoPlacement {
    // The settings' screen size (W across, H down).
    int screenWidth = 0;
    int screenHeight = 0;

    // Into the display's coordinates for a rotation of 90, 180 or 270
    // degrees; any other rotation leaves the rectangle.
    void translateRect(GfRect& rect, int rotation) const;
    // Aligned and clipped for the sink and the IPU.
    void alignVideo(GfRect& rect, int rotation) const;
    // The IPU rotation code of a display rotation: 0, 7 (90), 3 (180), 4 (270).
    static int rotationCode(int rotation);
    // The window for a button (translate, align, the quarter-turn cap).
    GfRect window(const GfRect& button, int rotation) const;
    // The button lies on the screen (limits exchanged for a quarter turn);
    // else the log line says which side it leaves.
    bool onScreen(const GfRect& button, int rotation) const;
};
