// The conversions between a colour and hue, saturation and lightness, each
// in [0, 1], as the colour picker's bargraphs hold them: the HSL model of CSS
// (its hue-to-rgb step and the usual inverse), each comparison, sector choice
// and truncation written out as the picker has always made them, so that a
// colour shows the same levels it always did.
#pragma once

#include "graphics/GfRgb.h"

// Red, green and blue of colour (each divided by 255); the top byte is not
// looked at.
void rgbToHsl(GfRgb colour, double& h, double& s, double& l);
// An opaque colour (top byte 255), each component value x 255 truncated.
GfRgb hslToRgb(double h, double s, double l);
// One colour channel of the model, h a turn (one step outside [0, 1] wraps).
double hueToRgb(double m1, double m2, double h);
