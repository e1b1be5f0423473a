// One Bluetooth device as the setup page lists it. The address is the text
// BlueZ reports in the device's "Address" property.
#pragma once

#include "base/GfString.h"

#include <cstdint>

struct BtScanElementTypeStruct {
    enum DeviceType : int32_t { Unsupported = 0, Keyboard = 1, Mouse = 2, Audio = 3 };

    GfString address;
    GfString name;
    int32_t paired = 0;
    int32_t connected = 0;
    int32_t deviceType = Unsupported;

    // The page's placeholder row.
    static const BtScanElementTypeStruct& blank();
};
