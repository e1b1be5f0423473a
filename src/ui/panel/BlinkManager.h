// Makes every button with blink feedback blink in step: each tick flips the
// one shared blink phase and hands it to every listed button, which shows the
// state of that phase. The period is the project's feedback blink rate in
// tenths of a second; until the panel sets it nothing blinks.
#pragma once

#include "ui/panel/ButtonTicker.h"

#include <atomic>

class BlinkManager : public ButtonTicker {
public:
    using ButtonTicker::ButtonTicker;

    // tenths of a second; logs the period.
    void setRate(uint32_t tenths);
    uint8_t phase() const { return m_phase.load(); }

protected:
    void tickStarting() override;
    void tell(Button& button) override;

private:
    std::atomic<uint8_t> m_phase { 1 };
};
