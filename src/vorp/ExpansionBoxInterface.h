// The video expansion box as the firmware installer sees it: whether the box
// is looked after, where it is reached and how it is told to reboot. The
// video library implements it over its card manager; the program hands it to
// the installer.
#pragma once

#include <string>

class ExpansionBoxInterface {
public:
    virtual ~ExpansionBoxInterface() = default;

    // True while the box's card manager runs.
    virtual bool running() const = 0;
    // The base URL of the box's active digital video card; empty without one.
    virtual std::string baseUrl() const = 0;
    // Tells the box to reboot.
    virtual void reboot() = 0;
};
