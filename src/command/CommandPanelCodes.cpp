// The panel group's 135 codes, sorted by key once at start-up.
#include "command/CommandButton.h"
#include "command/CommandCodeTable.h"
#include "command/CommandPanelCode.h"

namespace {

using namespace cmdpanel;
using Code = CommandPanel::Code;
using F = Fields;
constexpr Frame None = Frame::None;
constexpr Frame Dash = Frame::AfterDash;
constexpr Frame Fifth = Frame::FifthDash;
constexpr Frame Fixed = Frame::Fixed;

constexpr uint32_t k(const char* code)
{
    return CommandButton::key(code);
}

Code c_codes[] = {
    // Power, display and system.
    { k("WAKE"), 151, None, F::None },
    { k("SLEE"), 152, None, F::None },
    { k("SHUT"), 153, None, F::None },
    { k("SETU"), 146, None, F::None },
    { k("SAFE"), 202, None, F::None },
    { k("^CAL"), 147, None, F::None },
    { k("^RSS"), 214, None, F::None },
    { k("@BRT"), 232, Dash, F::SettingWord },
    { k("BRIT"), 232, Dash, F::SettingWord },
    { k("^DTO"), 230, Dash, F::SettingWord },
    { k("^STO"), 231, Dash, F::SettingWord },
    { k("TPAG"), 234, Fixed, F::PageTrack },
    { k("@PWD"), 235, Dash, F::SettingText },
    { k("^PWD"), 235, Dash, F::SettingSlotText },
    { k("@PRO"), 236, Dash, F::SettingText },
    { k("@RPP"), 237, None, F::SettingNone },
    { k("*SER"), 238, Fixed, F::SettingTail },
    { k("*ROT"), 239, Fixed, F::SettingTail },
    { k("^SAV"), 240, None, F::SettingNone },
    { k("@SWK"), 141, Dash, F::Text },
    { k("@SSL"), 142, Dash, F::Text },
    { k("@SOU"), 145, Dash, F::Text },
    { k("^TOP"), 203, Dash, F::Word },
    { k("^TPO"), 261, Dash, F::WordOrOne },
    { k("ORES"), 262, Dash, F::Text },
    { k("^MFG"), 289, Dash, F::Word },
    { k("^MOD"), 250, None, F::OwnPort },
    { k("^WCN"), 251, None, F::OwnPort },
    { k("^PIC"), 278, Dash, F::WordOrOne },
    { k("^HSB"), 282, Fifth, F::Word },
    { k("^GCE"), 281, Fifth, F::Text },
    { k("^PUN"), 283, Dash, F::PopupMode },
    { k("^DLD"), 247, Dash, F::Word },
    { k("^DMM"), 287, Fifth, F::MediaManager },
    { k("^DOP"), 290, Fixed, F::ButtonOperation },
    { k("PROF"), 291, Dash, F::ProfileName, 0, 0, Need::Profiles },
    { k("^SKT"), 0, Dash, F::SocketTouch },
    { k("CURS"), 185, Fixed, F::CursorNumber },
    { k("@CUR"), 185, Fixed, F::CursorByte },
    { k("^VTP"), 161, Dash, F::Words, 3 },
    { k("^LPS"), 186, Dash, F::CodeAndUser },
    { k("^LPR"), 187, Dash, F::Text },
    { k("^LPC"), 188, None, F::None },
    { k("^WLD"), 248, Dash, F::Led },
    { k("^CHR"), 280, Dash, F::Words, 2 },
    // Sound.
    { k("BEEP"), 0, None, F::Beep, 1 },
    { k("DBEE"), 0, None, F::Beep, 2 },
    { k("ABEE"), 0, None, F::Beep, 1, 1 },
    { k("ADBE"), 0, None, F::Beep, 2, 1 },
    { k("^VOL"), 196, Dash, F::Words, 2 },
    { k("^MUT"), 197, Dash, F::Words, 2 },
    { k("^ADS"), 198, Dash, F::Word },
    // Sensors and infrared.
    { k("^LIA"), 222, Dash, F::Word, 0, 0, Need::LightSensor },
    { k("^LIT"), 224, Dash, F::Word, 0, 0, Need::LightSensor },
    { k("^MSA"), 216, Dash, F::Word, 0, 0, Need::MotionSensor },
    { k("^MST"), 218, Dash, F::Word, 0, 0, Need::MotionSensor },
    { k("^MTA"), 220, Dash, F::Word, 0, 0, Need::MotionSensor },
    { k("^IRE"), 226, Dash, F::Word },
    { k("^IRM"), 246, Dash, F::Words, 4 },
    { k("^IRP"), 246, Dash, F::IrOwnPort },
    { k("^IRS"), 246, Dash, F::IrPort },
    // Intercom, telephone and video call.
    { k("^ICS"), 189, Dash, F::Intercom },
    { k("^ICE"), 190, None, F::None },
    { k("^ICM"), 191, Dash, F::IntercomMode },
    { k("^IIC"), 192, Fixed, F::AfterComma },
    { k("^IOC"), 193, Fixed, F::AfterComma },
    { k("^ICT"), 252, Dash, F::Text },
    { k("^ICD"), 253, None, F::OwnPort },
    { k("^PHN"), 200, Fifth, F::Phone },
    { k("?PHN"), 201, Fifth, F::Phone },
    { k("^VCS"), 194, Dash, F::TextAndWord, 1 },
    { k("^VCE"), 195, None, F::None },
    // Passthrough and input devices.
    { k("^MPS"), 154, Dash, F::MaskList },
    { k("^PPS"), 158, Dash, F::MaskList },
    { k("^KPS"), 157, Dash, F::OptionalWord },
    { k("^TPS"), 159, Dash, F::OptionalWord },
    { k("^MBT"), 155, Dash, F::Word },
    { k("^MDC"), 156, None, F::None },
    { k("^MCR"), 183, Dash, F::Words, 2 },
    { k("^MER"), 184, Dash, F::Words, 4 },
    { k("RCDC"), 182, Dash, F::Words, 2 },
    { k("^VKS"), 160, Dash, F::Text },
    { k("^CPR"), 177, Fixed, F::CacheMask },
    // Dynamic-image resources and the cache.
    { k("^RAF"), 0, Fifth, F::ResourceAdd },
    { k("^RMF"), 0, Fifth, F::ResourceModify },
    { k("^RFR"), 163, Dash, F::ResourceText, 0, 164 },
    { k("^RSR"), 171, Dash, F::ResourceWord },
    { k("^CFE"), 178, Fifth, F::Word },
    { k("^CFS"), 179, Fixed, F::CacheSize, 0, 180 },
    { k("^CEX"), 181, Fifth, F::Word },
    // Queries.
    { k("?FBC"), 162, Dash, F::LongPair },
    { k("?DTO"), 207, None, F::None },
    { k("?BRT"), 204, None, F::None },
    { k("?PIF"), 210, None, F::NetworkInfo },
    { k("?MUT"), 206, Fixed, F::DeviceNumber },
    { k("?VOL"), 205, Fixed, F::DeviceNumber },
    { k("?STO"), 208, None, F::None },
    { k("?CHR"), 279, None, F::None },
    { k("?WIF"), 209, None, F::WifiInfo },
    { k("?STA"), 211, None, F::None },
    { k("?LOG"), 212, None, F::None },
    { k("?LMP"), 213, None, F::None },
    { k("?MAC"), 215, None, F::None },
    { k("?MSA"), 217, None, F::None, 0, 0, Need::MotionSensor },
    { k("?MST"), 219, None, F::None },
    { k("?MTA"), 221, None, F::None },
    { k("?LIA"), 223, None, F::None, 0, 0, Need::LightSensor },
    { k("?LIT"), 225, None, F::None },
    { k("?IRE"), 227, None, F::None },
    { k("?USB"), 228, None, F::None },
    { k("?PUL"), 285, Dash, F::Text },
    { k("?PUS"), 284, Dash, F::PopupSize, 0, 285 },
    { k("?ADS"), 199, None, F::None },
    { k("?SLV"), 292, Fifth, F::Word },
    { k("?SCS"), 293, Fifth, F::Word },
    { k("?POS"), 296, Dash, F::Word },
    { k("?CAM"), 295, None, F::None },
    { k("^SLT"), 0, Dash, F::VideoInput },
    { k("?SLT"), 0, Dash, F::VideoInput },
    // Accepted and without effect.
    { k("?GPP"), 0, None, F::Accept },
    { k("?LST"), 0, None, F::Accept },
    { k("?MNU"), 0, None, F::Accept },
    { k("?PWD"), 0, None, F::Accept },
    { k("?SOU"), 0, None, F::Accept },
    { k("?THM"), 0, None, F::Accept },
    { k("?WDG"), 0, None, F::Accept },
    { k("@IDF"), 0, None, F::Accept },
    { k("@IDP"), 0, None, F::Accept },
    { k("@LST"), 0, None, F::Accept },
    { k("@MNU"), 0, None, F::Accept },
    { k("@THM"), 0, None, F::Accept },
    { k("@WDG"), 0, None, F::Accept },
    { k("CLOC"), 0, None, F::Accept },
    { k("LZAP"), 0, None, F::Accept },
    { k("ZAP!"), 0, None, F::Accept },
};

const bool c_sorted = cmdSortCodes(c_codes);

} // namespace

const CommandPanel::Code* CommandPanel::findCode(uint32_t key)
{
    (void)c_sorted;
    return cmdFindCode(c_codes, key);
}
