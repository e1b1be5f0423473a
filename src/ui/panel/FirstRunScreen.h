// The first run's screen settings: on the first start after an install or a
// reset ("firstRun" set) the screen mode and touch size the platform reports
// become the settings, weak brightness and contrast values are raised, and
// the marker is cleared. A changed screen mode needs a new start of the
// program; decide says whether to make one.
//
// A restart happens only when the marker really reached the file and the
// start-up allows it (not on a start right after a failed one): a marker that
// cannot be saved would otherwise restart the panel for ever.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class LocalInfo;

class FirstRunScreen {
public:
    static constexpr uint16_t c_weakLevel = 34;
    static constexpr uint16_t c_raisedLevel = 80;

    struct Platform {
        uint16_t width = 0;
        uint16_t height = 0;
        uint16_t refresh = 0;
        GfString description;
        uint16_t touchWidth = 0;
        uint16_t touchHeight = 0;
        uint16_t defaultRefresh = 60;
    };

    // True when the program must end (exit status 1) so that it starts
    // again with the new screen mode.
    static bool decide(LocalInfo& local, const Platform& platform, bool restartAllowed);
};
