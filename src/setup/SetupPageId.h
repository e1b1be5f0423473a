// The page managers of the setup pages, in the order the platform's setup
// object creates them. Video is never created on this platform.
#pragma once

enum class SetupPageId : int {
    Info = 0,
    Password,
    Power,
    Sensor,
    Time,
    Passcode,
    Network,
    Notify,
    Web,
    Audio,
    Cache,
    Bluetooth,
    Diagnostics,
    CalibrationDevice,
    EventHandler,
    Sip,
    StreamingVideo,
    Nfc,
    SmartCard,
    Video,
    Count
};

const char* setupPageName(SetupPageId id);
