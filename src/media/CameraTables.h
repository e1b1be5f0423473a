// The camera's fixed tables: the eight profiles (size, bitrate and frame-rate
// ranges; the row number is the profile number) and the eight image settings
// with their ranges and defaults, in the order the manager keeps them.
#pragma once

#include <cstdint>

struct CameraProfile {
    const char* name;
    uint16_t width;
    uint16_t height;
    uint16_t bitrateMin; // kbit/s
    uint16_t bitrateMax;
    uint8_t framerateMin; // fps
    uint8_t framerateMax;
};

struct CameraSetting {
    const char* name;
    int minimum;
    int maximum;
    int defaultValue;
};

enum class Fidelity { Low = 0, Med = 1, Hi = 2 };

enum class CameraState { IDLE = 0, STARTUP = 1, SHUTDOWN = 2, CLOSED = 3, CAPTURING = 4, CAMERROR = 5 };

class CameraTables {
public:
    static constexpr int c_profileCount = 8;
    static constexpr int c_settingCount = 8;
    enum SettingIndex { Brightness, Contrast, Hue, Saturation, WhiteBalance, Sharpness, Gamma, BacklightCompensation };

    static const CameraProfile& profile(int number);
    static const CameraSetting& setting(int index);
    // The row whose name the given one begins with (letter case ignored);
    // -1 for none.
    static int findSetting(const char* name);
    static const char* stateName(int state);
};
