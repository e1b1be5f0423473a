// The channels of port 0 that the setup-pages manager answers itself, named
// for what each does on its page. The pages of the settings, sounds, touch
// calibration, security, power timeouts and the confirmation popup share the
// manager; the platform's manager adds its own (at the end); the page
// managers name their own channels beside their tables.
#pragma once

#include <cstdint>

namespace SetupChannel {

// Sounds: the +/- keys repeat while held; a mute key toggles; a refresh key
// rewrites its value unchanged.
constexpr uint16_t c_masterVolumeUp = 6;
constexpr uint16_t c_masterVolumeDown = 7;
constexpr uint16_t c_masterVolumeMute = 8;
constexpr uint16_t c_headphonesToggle = 148;
constexpr uint16_t c_bassBoostToggle = 149;
constexpr uint16_t c_waveVolumeUp = 150;
constexpr uint16_t c_waveVolumeDown = 151;
constexpr uint16_t c_waveVolumeMute = 152;
constexpr uint16_t c_lineVolumeUp = 153;
constexpr uint16_t c_lineVolumeDown = 154;
constexpr uint16_t c_lineVolumeMute = 155;
constexpr uint16_t c_micVolumeUp = 156;
constexpr uint16_t c_micVolumeDown = 157;
constexpr uint16_t c_micVolumeMute = 158;
constexpr uint16_t c_audioTest = 159;
constexpr uint16_t c_voipVolumeUp = 171;
constexpr uint16_t c_voipVolumeDown = 172;
constexpr uint16_t c_voipVolumeMute = 173;
constexpr uint16_t c_codecGainUp = 174;
constexpr uint16_t c_codecGainDown = 175;
constexpr uint16_t c_codecGainMute = 176;
constexpr uint16_t c_masterVolumeRefresh = 441;
constexpr uint16_t c_waveVolumeRefresh = 442;
// The audio device: internal, USB headset, Bluetooth headset, and the stored
// one chosen again.
constexpr uint16_t c_audioInternal = 1140;
constexpr uint16_t c_audioUsbHeadset = 1141;
constexpr uint16_t c_audioBluetoothHeadset = 1142;
constexpr uint16_t c_audioReselect = 1143;

// Settings page.
constexpr uint16_t c_displayTimeoutUp = 9;
constexpr uint16_t c_displayTimeoutDown = 10;
constexpr uint16_t c_serialSpeedUp = 14;
constexpr uint16_t c_serialSpeedDown = 15;
constexpr uint16_t c_pageTrackingToggle = 19;
constexpr uint16_t c_functionShowToggle = 20;
constexpr uint16_t c_resolutionKey = 24;
constexpr uint16_t c_idlePageUp = 25;
constexpr uint16_t c_idlePageDown = 26;
constexpr uint16_t c_remoteLoginToggle = 28;
constexpr uint16_t c_displayTimeoutDisable = 38;
constexpr uint16_t c_colourPicker = 68;
constexpr uint16_t c_colourPickerOpacity = 69;
constexpr uint16_t c_setupPageKey = 73;
constexpr uint16_t c_keyboardPopup = 74;
constexpr uint16_t c_keypadPopup = 75;
constexpr uint16_t c_virtualKeyboardPopup = 78;
constexpr uint16_t c_keyboardLayoutNext = 414;
constexpr uint16_t c_keyboardLayoutBack = 415;
constexpr uint16_t c_screenRefresh = 800;
constexpr uint16_t c_zeroConfToggle = 1111;
constexpr uint16_t c_flyoutToggle = 1112;
// Held 2 s: the manufacturing test profile.
constexpr uint16_t c_testProfileKey = 1213;
constexpr uint16_t c_pictureViewPreviewToggle = 1214;
constexpr uint16_t c_fileSharingToggle = 1215;

// Touch calibration: the calibration key (short: calibrate; held: the touch
// test page), the sensitivity steps and the touch test.
constexpr uint16_t c_calibrationKey = 80;
constexpr uint16_t c_resistanceUp = 83;
constexpr uint16_t c_resistanceDown = 84;
constexpr uint16_t c_pressureUp = 85;
constexpr uint16_t c_pressureDown = 86;
constexpr uint16_t c_sensitivityRevert = 87;
constexpr uint16_t c_touchTest = 88;
constexpr uint16_t c_sensitivityKeep = 89;
// Held 5 s: the touch adjustment page.
constexpr uint16_t c_touchAdjustmentKey = 90;
constexpr uint16_t c_toleranceUp = 920;
constexpr uint16_t c_toleranceDown = 921;

// Actions that ask for a confirmation first, and the confirmation popup.
constexpr uint16_t c_deviceNameSync = 297;
constexpr uint16_t c_factoryReset = 410;
constexpr uint16_t c_removeUserPages = 411;
constexpr uint16_t c_confirmOk = 412;
constexpr uint16_t c_confirmCancel = 413;
constexpr uint16_t c_clearConnectionLogs = 765;
constexpr uint16_t c_resetStatistics = 769;
constexpr uint16_t c_firmwareKit = 1089;
constexpr uint16_t c_factoryFirmware = 1137;
constexpr uint16_t c_previousFirmware = 1138;

// Security page: the profile shown again, the three profiles, apply.
constexpr uint16_t c_securityCurrentProfile = 1110;
constexpr uint16_t c_securityStandard = 1133;
constexpr uint16_t c_securitySecure = 1134;
constexpr uint16_t c_securityDod = 1135;
constexpr uint16_t c_securityApply = 1136;

// Power page: which timeout is edited (display, standby, hibernate,
// shutdown), and the repeating steps of the timeouts.
constexpr uint16_t c_timeoutPageDisplay = 1113;
constexpr uint16_t c_timeoutPageShutdown = 1116;
constexpr uint16_t c_timeoutStepFirst = 1117;
constexpr uint16_t c_timeoutStepLast = 1126;

// The platform's manager: keys held 2 s to reboot or shut down, the
// protected pages, the leaving keys, the screen and power switches and the
// user pages from removable media.
constexpr uint16_t c_rebootKey = 21;
constexpr uint16_t c_protectedPageKey = 23;
constexpr uint16_t c_connectionTypeCycle = 42;
constexpr uint16_t c_networkApply = 71;
constexpr uint16_t c_rotateDisplay = 76;
constexpr uint16_t c_shutdownKey = 280;
constexpr uint16_t c_enhancedPowerToggle = 924;
constexpr uint16_t c_setupDone = 1071;
constexpr uint16_t c_userPageChoose = 1090;
constexpr uint16_t c_userPageRowFirst = 1091;
constexpr uint16_t c_userPageRowLast = 1099;
constexpr uint16_t c_userPageClose = 1100;
constexpr uint16_t c_userPageInstall = 1101;
constexpr uint16_t c_cameraToggle = 1216;
constexpr uint16_t c_expansionBoxToggle = 1220;
constexpr uint16_t c_videoSnapshotToggle = 1225;

} // namespace SetupChannel
