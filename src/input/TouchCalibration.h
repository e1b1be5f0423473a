// The per-axis mapping from raw touch-controller coordinates to screen pixels:
// x' = (a·X + b·Y + c) / s, y' = (d·X + e·Y + f) / s, with X and Y exchanged
// first when the controller's axes are swapped. A computed mapping holds 16.16
// fixed-point coefficients (s = 65536, b = d = 0); the identity passes raw
// points unchanged.
//
// The record kept in the non-volatile block is eight decimal numbers separated
// by single spaces: a b c d e f s r, r being the axis swap as 0 or 1.
#pragma once

#include "event/EventPoint.h"

#include <cstdint>
#include <string>

class TouchCalibration {
public:
    int32_t a = 1, b = 0, c = 0, d = 0, e = 1, f = 0, s = 1;
    bool swapAxes = false;

    // Identity coefficients; the axis swap is left as it is.
    void reset();
    // A raw point on the screen; z is 0. Products are taken wide, so a wild
    // raw value cannot overflow; the result saturates to 32 bits.
    EventPoint apply(const EventPoint& raw) const;

    // Reads a record: missing values are 0, a missing eighth value clears the
    // swap. Never fails; the caller decides whether the text was a record.
    static TouchCalibration parse(const char* text);
    std::string format() const;

    // The mapping from two raw samples to their targets (top left, bottom
    // right). With threePoint, the top-right sample decides whether the axes
    // are swapped; otherwise swap is kept. Fails (out untouched) when the
    // samples do not span both axes or a coefficient does not fit 32 bits:
    // such a mapping would collapse an axis and must not replace a good one.
    static bool compute(EventPoint raw0, EventPoint raw2, const EventPoint& raw3, const EventPoint& target0,
        const EventPoint& target2, bool threePoint, bool swap, TouchCalibration& out);

    bool operator==(const TouchCalibration&) const = default;
};
