// Where the screen painter counts the draws it hands to the software painter,
// one count per reason. The program installs its statistics at start-up
// (C2dFallbackStatistics); until then, and where none is installed, a
// fallback is drawn and not counted. Counts come from every thread that
// paints the screen.
#pragma once

#include "imx/C2dDecline.h"

class C2dFallbackCounter {
public:
    virtual ~C2dFallbackCounter() = default;

    virtual void count(C2dDecline reason) = 0;

    // The installed counter, or null.
    static C2dFallbackCounter* get();
    // Not owned; null stops the counting. Returns the previous one.
    static C2dFallbackCounter* set(C2dFallbackCounter* counter);
};
