// What the touch calibration asks of the panel around it: the target buttons
// of the calibration page, page flips, the instruction text (a command to the
// parser), the targets' feedback channels and the sleep hold. Everything is on
// the setup port 0. The touch outputs ask it too, whether a system page is up,
// and the touch handlers tell it of reports that only wake the panel.
//
// The default host sends the channels to the channel dispatcher and the
// hold to the platform's sleep manager; the pages are the object model's and
// the instruction text goes to the command parser, both above this library:
// the panel installs a host that knows them (PanelCalibrationHost). Without
// it no page is found, no flip happens and no text is shown. Tests give their
// own.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"

#include <cstdint>

class CalibrationHost {
public:
    enum class Lookup { Found, NoPage, NoButton };

    virtual ~CalibrationHost() = default;

    // The installed host, or the program's default; never null.
    static CalibrationHost* program();
    // Not owned; null restores the default.
    static void install(CalibrationHost* host);

    // The rectangle of the button with the channel on the page.
    virtual Lookup findTarget(const char* page, uint16_t channel, GfRect& rect);
    // An empty name flips back to the previous page.
    virtual void flipToPage(const GfString& name, bool pushPrevious);
    virtual void command(const GfString& text);
    virtual void setChannel(uint16_t channel, bool on);
    // Counted by the sleep manager: every hold is released once.
    virtual void holdSleep(bool hold);
    // The current page is one of the panel's own ("__..."): the setup,
    // passcode and calibration pages, whose touches stay on the panel.
    virtual bool systemPageShown() { return false; }
    // A report that only wakes the panel counts as the user's activity.
    virtual void noteUserActivity() { }

protected:
    static constexpr uint16_t c_setupPort = 0;
};
