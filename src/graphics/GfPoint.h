// A point in screen or image pixels.
#pragma once

struct GfPoint {
    int x = 0;
    int y = 0;
};
