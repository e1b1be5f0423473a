// The platform's screen-resolution checker. Once the settings are loaded the
// panel calls prepareResolution (or verifyResolution) and then
// checkResolution, once, to bring the drawing engine up at the panel's
// resolution. A changed resolution is not applied live: the panel saves the
// settings and the program starts again.
#pragma once

#include "base/TimerInterface.h"

class Resolution : public TimerInterface {
public:
    ~Resolution() override = default;

    void timerDone(int id) override = 0;
    virtual void resolutionOperation2() { }
    virtual void prepareResolution() { }
    virtual void verifyResolution() { }
    virtual void checkResolution() { }
};
