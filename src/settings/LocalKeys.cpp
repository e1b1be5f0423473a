#include "settings/LocalKeys.h"

#include <array>
#include <type_traits>

namespace {

using Rec = LocalRecord;
using Role = LocalKey::Role;
using Write = LocalKey::Write;

template <class T> constexpr LocalKey key(const char* name, int id, T Rec::*field, uint32_t value = 0)
{
    return { name, id, Role::Value, field, value, nullptr, Write::Yes };
}

constexpr LocalKey key(const char* name, int id, GfString Rec::*field, const char* text = "")
{
    return { name, id, Role::Value, field, 0, text, Write::Yes };
}

// A percentage, or another number with a range of 0..highest: the reader
// refuses a number outside it as it refuses one the field cannot hold.
constexpr LocalKey rangedKey(const char* name, int id, uint16_t Rec::*field, uint32_t highest, uint32_t value = 0)
{
    return { name, id, Role::Value, field, value, nullptr, Write::Yes, highest };
}

// Written only where the touch controller keeps pressure calibration.
constexpr LocalKey pressureKey(const char* name, int id, uint16_t Rec::*field)
{
    return { name, id, Role::Value, field, 0, nullptr, Write::WithPressureCalibration };
}

constexpr LocalKey ignored(const char* name, int id)
{
    return { name, id, Role::Ignored, {}, 0, nullptr, Write::No };
}

constexpr LocalKey c_Rows[] = {
    // Written first and by hand: the passcode slots, then the device number.
    { "pagePass", 3, Role::PagePass, {}, 0, nullptr, Write::Yes },
    key("deviceNumber", 4, &Rec::deviceNumber),
    key("deviceTrelnet", 5, &Rec::deviceTrelnet, 2),
    key("masterMode", 13, &Rec::masterMode, 1),
    key("wepKeyLength", 14, &Rec::wepKeyLength),
    key("masterIp", 15, &Rec::masterIp),
    key("masterSystem", 16, &Rec::masterSystem),
    key("masterPort", 17, &Rec::masterPort),
    key("masterUser", 18, &Rec::masterUser),
    key("masterPassword", 19, &Rec::masterPassword),
    key("masterMacAddr", 20, &Rec::masterMacAddr),
    key("rqtMasterIp", 21, &Rec::rqtMasterIp),
    key("rqtDeviceName", 22, &Rec::rqtDeviceName),
    key("deviceUnifiedName", 23, &Rec::deviceUnifiedName),
    rangedKey("brightness", 25, &Rec::brightness, 100),
    key("contrast", 26, &Rec::contrast),
    key("volume", 27, &Rec::volume, 50),
    key("waveVolume", 28, &Rec::waveVolume, 50),
    key("waveVolumeUsbHs", 29, &Rec::waveVolumeUsbHs, 50),
    key("waveVolumeBtHs", 30, &Rec::waveVolumeBtHs, 50),
    key("lineVolume", 31, &Rec::lineVolume, 50),
    key("micVolume", 32, &Rec::micVolume, 50),
    key("voipVolume", 33, &Rec::voipVolume, 50),
    key("voipVolumeUsbHs", 34, &Rec::voipVolumeUsbHs, 50),
    key("voipVolumeBtHs", 35, &Rec::voipVolumeBtHs, 50),
    key("codecGain", 36, &Rec::codecGain, 50),
    key("codecGainUsbHs", 37, &Rec::codecGainUsbHs, 50),
    key("codecGainBtHs", 38, &Rec::codecGainBtHs, 50),
    key("volumeMute", 39, &Rec::volumeMute),
    key("bassBoost", 40, &Rec::bassBoost),
    key("waveVolumeMute", 41, &Rec::waveVolumeMute),
    key("waveVolumeMuteUsbHs", 42, &Rec::waveVolumeMuteUsbHs),
    key("waveVolumeMuteBtHs", 43, &Rec::waveVolumeMuteBtHs),
    key("lineVolumeMute", 44, &Rec::lineVolumeMute),
    key("micVolumeMute", 45, &Rec::micVolumeMute),
    key("voipVolumeMute", 46, &Rec::voipVolumeMute),
    key("voipVolumeMuteUsbHs", 47, &Rec::voipVolumeMuteUsbHs),
    key("voipVolumeMuteBtHs", 48, &Rec::voipVolumeMuteBtHs),
    key("codecGainMute", 49, &Rec::codecGainMute),
    key("codecGainMuteUsbHs", 50, &Rec::codecGainMuteUsbHs),
    key("codecGainMuteBtHs", 51, &Rec::codecGainMuteBtHs),
    key("singleBeep", 52, &Rec::singleBeep),
    key("doubleBeep", 53, &Rec::doubleBeep),
    key("singleBeepID", 54, &Rec::singleBeepID, 1),
    key("doubleBeepID", 55, &Rec::doubleBeepID, 1),
    key("panelTimeout", 56, &Rec::panelTimeout),
    key("panelTimeoutDisable", 57, &Rec::panelTimeoutDisable),
    key("panelIdle", 58, &Rec::panelIdle),
    key("mouseType", 59, &Rec::mouseType),
    key("pageTrack", 60, &Rec::pageTrack),
    key("functionShow", 61, &Rec::functionShow),
    key("telnetActive", 62, &Rec::telnetActive, 1),
    key("baudRate", 63, &Rec::baudRate),
    key("screenWidth", 64, &Rec::screenWidth),
    key("screenHeight", 65, &Rec::screenHeight),
    key("screenRefresh", 66, &Rec::screenRefresh),
    key("motionSense", 67, &Rec::motionSense),
    key("motionActive", 68, &Rec::motionActive),
    key("motionTestActive", 69, &Rec::motionTestActive),
    key("lightDim", 70, &Rec::lightDim),
    key("lightDimMin", 71, &Rec::lightDimMin),
    key("lightDimMax", 72, &Rec::lightDimMax),
    key("lightActive", 73, &Rec::lightActive),
    key("lightSense", 74, &Rec::lightSense),
    key("lightCalValue", 75, &Rec::lightCalValue, 40),
    key("frontButton", 76, &Rec::frontButton, 1),
    key("shutdown", 77, &Rec::shutdown),
    key("batLow", 78, &Rec::batLow, 1),
    key("batVeryLow", 79, &Rec::batVeryLow, 1),
    key("lampHours", 81, &Rec::lampHours),
    key("batDimDisable", 80, &Rec::batDimDisable),
    key("ethernetMode", 82, &Rec::ethernetMode),
    key("webEnable", 83, &Rec::webEnable, 1),
    key("webType", 84, &Rec::webType),
    key("webPort", 87, &Rec::webPort, 5900),
    key("webMaxConnect", 88, &Rec::webMaxConnect, 3),
    key("webPassword", 85, &Rec::webPassword),
    key("webName", 86, &Rec::webName),
    key("webMaxTimeout", 89, &Rec::webMaxTimeout),
    key("cradleLed", 90, &Rec::cradleLed),
    key("firstRun", 91, &Rec::firstRun, 1),
    key("keyboard", 109, &Rec::keyboard, Rec::c_MaxKeyboards),
    key("nvCacheEnable", 110, &Rec::nvCacheEnable),
    key("nvCacheSize", 111, &Rec::nvCacheSize),
    key("cacheExpire", 112, &Rec::cacheExpire),
    key("deviceNameSync", 104, &Rec::deviceNameSync),
    key("TouchCalibration", 105, &Rec::TouchCalibration),
    key("safeMode", 92, &Rec::safeMode),
    key("setupPowerupPage", 93, &Rec::setupPowerupPage),
    key("timeformat", 94, &Rec::timeformat, 1),
    key("dateformat", 95, &Rec::dateformat, 1),
    key("hitvolume", 96, &Rec::hitvolume, 3),
    key("missvolume", 97, &Rec::missvolume, 3),
    key("chargeLed", 98, &Rec::chargeLed, 100),
    key("touchWidth", 99, &Rec::touchWidth),
    key("touchHeight", 100, &Rec::touchHeight),
    key("homeButHoldTime", 107, &Rec::homeButHoldTime, 2),
    key("meshExtPanId", 101, &Rec::meshExtPanId),
    key("meshUseAESKey", 102, &Rec::meshUseAESKey),
    key("meshAESKey", 103, &Rec::meshAESKey),
    key("country", 128, &Rec::country, "US"),
    key("dockedSound", 106, &Rec::dockedSound, 1),
    key("displaySleepOvr", 108, &Rec::displaySleepOvr, 1),
    pressureKey("pressure", 113, &Rec::pressure),
    pressureKey("resistance", 114, &Rec::resistance),
    pressureKey("tolerance", 115, &Rec::tolerance),
    key("roamingSelect", 116, &Rec::roamingSelect),
    key("bluetoothEnable", 117, &Rec::bluetoothEnable, 1),
    key("breakoutBoxEnable", 118, &Rec::breakoutBoxEnable),
    key("cameraEnable", 119, &Rec::cameraEnable, 1),
    key("headphones", 129, &Rec::headphones),
    key("EAPFASTPacRenew", 147, &Rec::EAPFASTPacRenew),
    key("sipEnabled", 120, &Rec::sipEnabled),
    key("sipProxyAddress", 121, &Rec::sipProxyAddress),
    key("sipPortNumber", 122, &Rec::sipPortNumber, 5060),
    key("sipSTUNAddress", 123, &Rec::sipSTUNAddress),
    key("sipLocalDomain", 124, &Rec::sipLocalDomain),
    key("sipUserName", 125, &Rec::sipUserName),
    key("sipPassword", 126, &Rec::sipPassword),
    key("sipDTMFDuration", 127, &Rec::sipDTMFDuration, 100),
    key("RcvIr38k", 130, &Rec::RcvIr38k),
    key("RcvIr455k", 131, &Rec::RcvIr455k),
    key("wheelLed", 132, &Rec::wheelLed),
    key("chargingLed", 133, &Rec::chargingLed),
    key("enhPowerMode", 134, &Rec::enhPowerMode),
    key("picViewSort", 135, &Rec::picViewSort, 1),
    key("picViewSpeed", 136, &Rec::picViewSpeed),
    key("picViewPreviewEnable", 137, &Rec::picViewPreviewEnable, 1),
    key("fileSharingEnable", 138, &Rec::fileSharingEnable),
    key("videoSnapshotEnable", 139, &Rec::videoSnapshotEnable, 1),
    key("securityProfile", 140, &Rec::securityProfile),
    key("zeroConfEnable", 141, &Rec::zeroConfEnable),
    key("flyoutEnable", 142, &Rec::flyoutEnable, 1),
    key("audioSelect", 148, &Rec::audioSelect),
    key("panelStandByTimeout", 143, &Rec::panelStandByTimeout),
    key("panelHibernateTimeout", 144, &Rec::panelHibernateTimeout),
    key("autoDimEnable", 145, &Rec::autoDimEnable, 1),
    key("tableDockLatchEnable", 146, &Rec::tableDockLatchEnable, 1),
    key("nfcEnable", 149, &Rec::nfcEnable, 1),
    key("nfcTagReadBeep", 150, &Rec::nfcTagReadBeep, 1),
    key("nfcTagReadBeepID", 151, &Rec::nfcTagReadBeepID, 8),
    key("smartCardEnable", 152, &Rec::smartCardEnable),
    key("smartCardReadBeep", 153, &Rec::smartCardReadBeep, 1),
    key("smartCardReadBeepID", 154, &Rec::smartCardReadBeepID, 3),
    // Recognised, never stored: the panel keeps its network settings and its
    // serial number elsewhere.
    { "localInfo", 1, Role::Section, {}, 0, nullptr, Write::No },
    ignored("panelBase", 2),
    ignored("deviceDhcp", 6),
    ignored("deviceIp", 7),
    ignored("deviceGateway", 8),
    ignored("deviceSubnet", 9),
    ignored("hostName", 10),
    ignored("deviceName", 10),
    ignored("deviceDns1", 11),
    ignored("deviceDns2", 12),
    ignored("serialNumber", 24),
};

static_assert(std::size(c_Rows) == LocalKeys::c_RowCount);

constexpr bool everyIdOnce()
{
    for (int id = 1; id <= LocalKeys::c_HighestId; ++id) {
        int rows = 0;
        for (const LocalKey& row : c_Rows)
            rows += row.id == id;
        if (rows != (id == 10 ? 2 : 1))
            return false;
    }
    return true;
}
static_assert(everyIdOnce(), "ids 1 to 154 once each, 10 twice");

constexpr auto c_Tags = [] {
    std::array<XmlTag, std::size(c_Rows) + 1> tags {};
    for (std::size_t i = 0; i < std::size(c_Rows); ++i)
        tags[i] = { c_Rows[i].name, c_Rows[i].id };
    tags.back() = { "", 0 };
    return tags;
}();

constexpr auto c_RowOfId = [] {
    std::array<int, LocalKeys::c_HighestId + 1> index {};
    index.fill(-1);
    for (int i = static_cast<int>(std::size(c_Rows)) - 1; i >= 0; --i)
        index[c_Rows[i].id] = i;
    return index;
}();

} // namespace

namespace LocalKeys {

std::span<const LocalKey> rows()
{
    return c_Rows;
}

const XmlTag* tagTable()
{
    return c_Tags.data();
}

const LocalKey* byId(int id)
{
    if (id < 0 || id > c_HighestId || c_RowOfId[id] < 0)
        return nullptr;
    return &c_Rows[c_RowOfId[id]];
}

void applyDefaults(LocalRecord& record, const GfString& pagePass)
{
    record.pagePass.fill(pagePass);
    for (const LocalKey& row : c_Rows) {
        std::visit(LocalKeys::Overloaded {
                       [](std::monostate) {},
                       [&](GfString Rec::*field) { record.*field = row.defaultText; },
                       [&](bool Rec::*field) { record.*field = row.defaultValue != 0; },
                       [&](auto Rec::*field) {
                           using T = std::remove_reference_t<decltype(record.*field)>;
                           record.*field = static_cast<T>(row.defaultValue);
                       },
                   },
            row.field);
    }
    record.deviceNumberInUse = record.deviceNumber;
}

} // namespace LocalKeys
