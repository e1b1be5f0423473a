// One device-information record, as the device announces it in DeviceInfo_DM
// and as it is copied whole between device, stack and transports. The layout
// is fixed: the address-swap digest reads the serial number at offset 10.
#pragma once

#include <cstddef>
#include <cstdint>

struct VorpDeviceInfo {
    static constexpr int c_textSize = 128;

    uint16_t flags = 0;
    uint8_t objectId = 0;
    uint8_t parentId = 0;
    uint16_t manufacturerId = 0;
    uint16_t deviceId = 0;
    uint16_t firmwareId = 0;
    uint8_t serialNumber[16] = {};
    char version[c_textSize] = {};
    char name[c_textSize] = {};
    char manufacturer[c_textSize] = {};
};
static_assert(sizeof(VorpDeviceInfo) == 410);
static_assert(offsetof(VorpDeviceInfo, serialNumber) == 10);
