// The touch calibration's host in the program: the pages and buttons of the
// panel, its page flips, and the program's parser, channels and sleep manager
// for the rest.
#pragma once

#include "input/CalibrationHost.h"

class Panel;
class PanelPageControl;
class PanelPageStore;
class PanelPower;

class PanelCalibrationHost : public CalibrationHost {
public:
    PanelCalibrationHost(PanelPageStore& store, PanelPageControl& pages, PanelPower& power)
        : m_store(store)
        , m_pages(pages)
        , m_power(power)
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
    PanelPageStore& m_store;
    PanelPageControl& m_pages;
    PanelPower& m_power;
};
