// What the touch calibration asks of the panel around it: the target buttons
// of the calibration page, page flips, the instruction text (a command to the
// parser), the targets' feedback channels and the sleep hold. Everything is on
// the setup port 0. The program's host reaches the Panel, the command parser,
// the channel dispatcher and the platform's sleep manager; tests give their
// own.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"

#include <cstdint>

class CalibrationHost {
public:
    enum class Lookup { Found, NoPage, NoButton };

    virtual ~CalibrationHost() = default;

    // The program's host; never null.
    static CalibrationHost* program();

    // The rectangle of the button with the channel on the page.
    virtual Lookup findTarget(const char* page, uint16_t channel, GfRect& rect) = 0;
    // An empty name flips back to the previous page.
    virtual void flipToPage(const GfString& name, bool pushPrevious) = 0;
    virtual void command(const GfString& text) = 0;
    virtual void setChannel(uint16_t channel, bool on) = 0;
    // Counted by the sleep manager: every hold is released once.
    virtual void holdSleep(bool hold) = 0;
};
