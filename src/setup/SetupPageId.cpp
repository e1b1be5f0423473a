#include "setup/SetupPageId.h"

const char* setupPageName(SetupPageId id)
{
    static constexpr const char* c_names[] = { "SetupInfo", "SetupPassword", "SetupPower", "SetupSensor", "SetupTime",
        "SetupPasscode", "SetupNetwork", "SetupNotify", "SetupWeb", "SetupAudio", "SetupCache", "SetupBluetooth",
        "SetupDiagnostics", "SetupCalibrationDevice", "SetupEventHandler", "SetupSip", "SetupStreamingVideo",
        "SetupNfc", "SetupSmartCard", "SetupVideo" };
    const int index = static_cast<int>(id);
    return index >= 0 && index < static_cast<int>(SetupPageId::Count) ? c_names[index] : "";
}
