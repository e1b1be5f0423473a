#include "media/CameraTables.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr CameraProfile c_profiles[CameraTables::c_profileCount] = {
    { "HD", 1280, 720, 512, 5000, 15, 24 },
    { "WVGA", 768, 480, 400, 2000, 15, 24 },
    { "VGA", 640, 480, 325, 1300, 15, 24 },
    { "MINIHD", 640, 400, 275, 1100, 15, 30 },
    { "CIF", 352, 288, 100, 500, 15, 30 },
    { "QVGA", 320, 240, 80, 400, 15, 30 },
    { "QCIF", 176, 144, 50, 250, 15, 30 },
    { "QQVGA", 160, 128, 50, 250, 15, 30 },
};

constexpr CameraSetting c_settings[CameraTables::c_settingCount] = {
    { "brightness", -255, 255, 0 },
    { "contrast", 0, 12, 6 },
    { "hue", 0, 12, 6 },
    { "saturation", 0, 63, 32 },
    { "whiteBalance", 2800, 6500, 6500 },
    { "sharpness", 0, 8, 3 },
    { "gamma", 1, 9, 7 },
    { "backlightCompensation", 0, 9, 2 },
};

constexpr const char* c_stateNames[] = { "IDLE", "STARTUP", "SHUTDOWN", "CLOSED", "CAPTURING", "CAMERROR" };

} // namespace

const CameraProfile& CameraTables::profile(int number)
{
    return c_profiles[number >= 0 && number < c_profileCount ? number : 1];
}

const CameraSetting& CameraTables::setting(int index)
{
    return c_settings[index >= 0 && index < c_settingCount ? index : 0];
}

int CameraTables::findSetting(const char* name)
{
    if (!name)
        return -1;
    int found = -1;
    for (int i = 0; i < c_settingCount; ++i)
        if (::strncasecmp(name, c_settings[i].name, std::strlen(c_settings[i].name)) == 0)
            found = i;
    return found;
}

const char* CameraTables::stateName(int state)
{
    return state >= 0 && state <= static_cast<int>(CameraState::CAMERROR) ? c_stateNames[state] : "UNKNOWN";
}
