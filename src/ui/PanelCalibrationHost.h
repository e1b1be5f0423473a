// The touch calibration's host in the program: the pages and buttons of the
// panel, its page flips, and the program's parser, channels and sleep manager
// for the rest.
#pragma once

#include "input/CalibrationHost.h"

class Panel;

class PanelCalibrationHost : public CalibrationHost {
public:
    explicit PanelCalibrationHost(Panel& panel)
        : m_panel(panel)
    {
    }

    // Makes a host of the panel the calibration's for the rest of the run.
    static void install(Panel& panel);

    Lookup findTarget(const char* page, uint16_t channel, GfRect& rect) override;
    void flipToPage(const GfString& name, bool pushPrevious) override;
    // To the command parser, on the setup port.
    void command(const GfString& text) override;
    bool systemPageShown() override;
    void noteUserActivity() override;

private:
    Panel& m_panel;
};
