// One access point of the Wi-Fi site survey, keyed by its MAC address.
#pragma once

#include "base/GfString.h"

#include <cstdint>

enum BroadcastSecurity : int32_t {
    SecurityUnknown = 0,
    SecurityWpa2 = 1,
    SecurityWpa = 2,
    SecurityWpaPsk = 3,
    SecurityWep = 4,
    SecurityNone = 5,
    SecurityInvalid = 6,
};

struct _ScanElement {
    GfString mac;
    GfString ssid;
    int32_t channel = 0;
    BroadcastSecurity security = SecurityInvalid;
    GfString securityText;
    int32_t signal = 2;
    // Scans left before the entry is dropped; 4 whenever it is heard.
    int32_t lifetime = 0;
    bool selected = false;
};
