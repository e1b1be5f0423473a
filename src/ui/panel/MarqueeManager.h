// Moves the scrolling ("marquee") texts of buttons: every listed button takes
// one marquee step per tick, by the project's marquee speed in pixels. The
// button views list a button while its current state scrolls.
#pragma once

#include "ui/panel/ButtonTicker.h"

class MarqueeManager : public ButtonTicker {
public:
    static constexpr uint32_t c_rateMs = 200;

    using ButtonTicker::ButtonTicker;

    // The tick period; buttons listed before it step once but do not move.
    void init();

protected:
    void tell(Button& button) override;
};
