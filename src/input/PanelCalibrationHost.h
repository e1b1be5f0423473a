// The calibration's host in the program: the pages and buttons of a Panel,
// the command parser and the channel dispatcher of the program, and the
// platform's sleep manager.
#pragma once

#include "input/CalibrationHost.h"

class Panel;

class PanelCalibrationHost : public CalibrationHost {
public:
    explicit PanelCalibrationHost(Panel& panel) : m_panel(panel) { }

    Lookup findTarget(const char* page, uint16_t channel, GfRect& rect) override;
    void flipToPage(const GfString& name, bool pushPrevious) override;
    void command(const GfString& text) override;
    void setChannel(uint16_t channel, bool on) override;
    void holdSleep(bool hold) override;

private:
    Panel& m_panel;
};
