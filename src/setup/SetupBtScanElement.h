// One Bluetooth device of the setup pages' list, copied by value. The default
// element stands for "nothing selected".
#pragma once

#include "base/GfString.h"

struct SetupBtScanElement {
    GfString address { "blank" };
    GfString name { "blank" };
    int paired = 0;
    int connected = 0;
    // 0 unsupported, 1 keyboard, 2 mouse, 3 audio.
    int deviceType = 3;
    bool selected = false;
};
