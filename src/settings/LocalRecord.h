// The panel's own settings as plain data: one field per key of "local.leq",
// named after its key, plus the few values the store keeps beside them that
// never reach the file. LocalInfo holds the one live record under its lock and
// hands out copies; nothing else writes a record.
//
// Numbers are 16 bits unless noted; a value read from the file is kept modulo
// the field's width. Texts keep the form their users store: `masterUser` and
// `masterPassword` hold Base64 text, `meshAESKey` colon-separated hexadecimal
// pairs; the store neither encodes nor decodes them.
//
// Defaults live in the key table (LocalKeys.cpp), not here: a record made
// here is all zero and empty until LocalKeys::applyDefaults fills it.
#pragma once

#include "base/GfString.h"

#include <array>
#include <cstdint>

struct LocalRecord {
    static constexpr int c_PagePassSlots = 5;
    static constexpr uint16_t c_MaxKeyboards = 7; // also the default of `keyboard`

    std::array<GfString, c_PagePassSlots> pagePass;
    GfString serialNumber; // copy of the non-volatile "serial_no"; not in the file
    GfString rotation; // copy of the non-volatile "rotate"; not in the file
    // Five digits that protected buttons and pages take besides their own
    // passcode while the security profile is 0; empty (none) until it is
    // provisioned. Not in the file.
    GfString serviceAccessCode;
    GfString masterIp;
    GfString webPassword;
    GfString webName;
    GfString masterUser; // Base64
    GfString masterPassword; // Base64
    GfString masterMacAddr;
    GfString rqtMasterIp;
    GfString rqtDeviceName;
    uint16_t dockedSound = 0;
    uint16_t sipDTMFDuration = 0;
    GfString deviceUnifiedName;
    uint16_t sipEnabled = 0;
    GfString sipProxyAddress;
    uint16_t sipPortNumber = 0;
    GfString sipSTUNAddress;
    GfString sipLocalDomain;
    GfString sipUserName;
    GfString sipPassword;
    uint16_t deviceNumberInUse = 0;
    uint16_t deviceNumber = 0; // the stored one, which the file keeps
    uint16_t deviceTrelnet = 0;
    uint16_t masterMode = 0;
    uint16_t wepKeyLength = 0;
    uint16_t masterSystem = 0;
    uint16_t masterPort = 0;
    uint16_t brightness = 0;
    uint16_t contrast = 0;
    uint16_t volume = 0;
    uint16_t waveVolume = 0;
    uint16_t waveVolumeUsbHs = 0;
    uint16_t waveVolumeBtHs = 0;
    uint16_t lineVolume = 0;
    uint16_t micVolume = 0;
    uint16_t voipVolume = 0;
    uint16_t voipVolumeUsbHs = 0;
    uint16_t voipVolumeBtHs = 0;
    uint16_t codecGain = 0;
    uint16_t codecGainUsbHs = 0;
    uint16_t codecGainBtHs = 0;
    uint16_t volumeMute = 0;
    uint16_t waveVolumeMute = 0;
    uint16_t waveVolumeMuteUsbHs = 0;
    uint16_t waveVolumeMuteBtHs = 0;
    uint16_t lineVolumeMute = 0;
    uint16_t micVolumeMute = 0;
    uint16_t voipVolumeMute = 0;
    uint16_t voipVolumeMuteUsbHs = 0;
    uint16_t voipVolumeMuteBtHs = 0;
    uint16_t codecGainMute = 0;
    uint16_t codecGainMuteUsbHs = 0;
    uint16_t codecGainMuteBtHs = 0;
    uint16_t singleBeep = 0;
    uint16_t doubleBeep = 0;
    uint16_t singleBeepID = 0;
    uint16_t doubleBeepID = 0;
    uint16_t panelTimeout = 0; // index, see LocalInfo's power tables
    uint16_t panelTimeoutDisable = 0;
    uint16_t panelIdle = 0;
    uint16_t mouseType = 0;
    uint16_t functionShow = 0;
    uint16_t telnetActive = 0;
    uint16_t pageTrack = 0;
    uint16_t baudRate = 0; // index into the serial speeds
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    uint16_t screenRefresh = 0;
    uint16_t motionSense = 0;
    uint16_t motionActive = 0;
    uint16_t motionTestActive = 0;
    uint16_t lightDim = 0;
    uint16_t lightDimMin = 0;
    uint16_t lightDimMax = 0;
    uint16_t lightActive = 0;
    uint16_t lightSense = 0;
    uint16_t lightCalValue = 0;
    uint16_t bassBoost = 0;
    uint16_t shutdown = 0; // index
    uint16_t batLow = 0; // index
    uint16_t batVeryLow = 0; // index
    uint32_t lampHours = 0;
    uint16_t frontButton = 0;
    uint16_t batDimDisable = 0;
    uint16_t ethernetMode = 0;
    uint16_t webEnable = 0;
    uint16_t webType = 0;
    uint16_t webPort = 0;
    uint16_t webMaxConnect = 0;
    uint16_t webMaxTimeout = 0;
    uint32_t firstRun = 0; // the file keeps its low 16 bits
    uint16_t keyboard = 0;
    uint16_t nvCacheEnable = 0;
    uint32_t nvCacheSize = 0;
    uint16_t cacheExpire = 0; // index
    uint16_t deviceNameSync = 0;
    uint16_t cradleLed = 0;
    uint16_t safeMode = 0;
    uint16_t setupPowerupPage = 0;
    uint16_t timeformat = 0;
    uint16_t dateformat = 0;
    uint16_t hitvolume = 0;
    uint16_t missvolume = 0;
    uint16_t chargeLed = 0;
    uint16_t touchWidth = 0;
    uint16_t touchHeight = 0;
    GfString meshExtPanId;
    bool meshUseAESKey = false;
    GfString meshAESKey;
    uint16_t homeButHoldTime = 0;
    uint16_t displaySleepOvr = 0;
    GfString screenDescription; // not in the file
    GfString TouchCalibration;
    uint16_t bluetoothEnable = 0;
    uint16_t breakoutBoxEnable = 0;
    uint16_t cameraEnable = 0;
    uint16_t pressure = 0;
    uint16_t resistance = 0;
    uint16_t tolerance = 0;
    uint16_t roamingSelect = 0;
    GfString country;
    bool headphones = false;
    uint16_t RcvIr38k = 0;
    uint16_t RcvIr455k = 0;
    uint16_t wheelLed = 0;
    uint16_t chargingLed = 0;
    uint16_t enhPowerMode = 0;
    bool deviceNumberTemporary = false;
    uint16_t securityProfile = 0;
    bool picViewSort = false;
    uint16_t picViewSpeed = 0;
    uint16_t picViewPreviewEnable = 0;
    uint16_t fileSharingEnable = 0;
    bool videoSnapshotEnable = false;
    uint16_t zeroConfEnable = 0;
    uint16_t flyoutEnable = 0;
    uint16_t panelStandByTimeout = 0; // index
    uint16_t panelHibernateTimeout = 0; // index
    uint16_t autoDimEnable = 0;
    uint16_t tableDockLatchEnable = 0;
    uint16_t EAPFASTPacRenew = 0;
    uint16_t audioSelect = 0;
    uint16_t nfcEnable = 0;
    uint16_t nfcTagReadBeep = 0;
    uint16_t nfcTagReadBeepID = 0;
    uint16_t smartCardEnable = 0;
    uint16_t smartCardReadBeep = 0;
    uint16_t smartCardReadBeepID = 0;
    // Not in the file: "^HSB" sets it, and while it is set no subpage viewer
    // draws its scroll bar.
    bool subpageReserved = false;
};
