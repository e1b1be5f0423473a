// The i.MX resolution check: initialising the drawing engine makes the
// platform build the frame buffer at the resolution the display driver
// reports, and starts the drawing thread.
#pragma once

#include "phal/Resolution.h"

class IMXResolution : public Resolution {
public:
    IMXResolution();
    ~IMXResolution() override;

    void timerDone(int /*id*/) override { }
    void checkResolution() override;

    // The number of checks in this process.
};
