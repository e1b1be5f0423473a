// The colour picker's model: the packed colour word (0xAARRGGBB) to hue,
// saturation and lightness and back, each 0 to 1 (hue 1 a full turn, red at
// 0), as the HSL model of CSS Color Level 3. Both directions truncate to
// bytes, so a round trip need not give the same bytes back.
#pragma once

#include "graphics/GfRgb.h"

// Alpha is always 255.
GfRgb hslToRgb(double h, double s, double l);
// The alpha byte is ignored.
void rgbToHsl(GfRgb colour, double* h, double* s, double* l);
// One channel of the model.
double hueToRgb(double m1, double m2, double h);
