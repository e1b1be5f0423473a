// The standard conversions between a colour and hue, saturation and
// lightness, each in [0, 1], as the colour picker's bargraphs hold them. They
// follow the textbook formulas step by step (those of Python's colorsys), so
// that rounding agrees with other tools that show the same colour.
#pragma once

#include "graphics/GfRgb.h"

// Red, green and blue of colour (each divided by 255); the top byte is not
// looked at.
void rgbToHsl(GfRgb colour, double& h, double& s, double& l);
// An opaque colour (top byte 255), each component value x 255 truncated.
GfRgb hslToRgb(double h, double s, double l);
