// The panel group: what each code delivers (to the panel, the settings store
// or the host), the codes it refuses, and that secrets never reach the log.
#include "command/CommandPanel.h"
#include "CommandLogLines.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandParser.h"
#include "command/PanelCommandReceiver.h"
#include "event/AddressDispatcher.h"
#include "event/CmdDeviceRecords.h"
#include "settings/LocalInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string words(const uint16_t* values, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}

// One delivery to the panel as a line: the id and the fields of its record.
std::string describe(const CommandData& data)
{
    const std::string id = "P " + std::to_string(data.id);
    switch (data.id) {
    case 141:
    case 142:
    case 145:
    case 160:
    case 187:
    case 192:
    case 193:
    case 209:
    case 210:
    case 252:
    case 262:
    case 281:
    case 284:
    case 285:
        return id + " t=" + data.record<CmdTextRecord>().text;
    case 186:
    case 291: {
        const auto& r = data.record<CmdTextPairRecord>();
        return id + " a=" + r.first + " b=" + r.second;
    }
    case 194: {
        const auto& r = data.record<CmdTextWordsRecord>();
        return id + " t=" + r.text + " w=" + words(r.values, 2);
    }
    case 200:
    case 201: {
        const auto& r = data.record<CmdPhoneRecord>();
        return id + " port=" + std::to_string(r.port) + " k=" + r.keyword + " a=" + r.argument;
    }
    case 189: {
        const auto& r = data.record<CmdIntercomRecord>();
        return id + " a=" + r.address + " w=" + words(r.values, 3) + " p=" + r.parameters;
    }
    case 191: {
        const auto& r = data.record<CmdIntercomModeRecord>();
        std::string out = id + " n=" + r.name + " v=";
        for (int i = 0; i < 6; ++i)
            out += (i ? "," : "") + std::to_string(r.values[i]);
        return out;
    }
    case 287: {
        const auto& r = data.record<CmdMediaManagerRecord>();
        return id + " second=" + std::to_string(r.second) + " first=" + std::to_string(r.first) + " t=" + r.text;
    }
    case 163:
    case 164:
    case 166:
    case 167:
    case 168:
    case 169:
    case 170:
    case 176: {
        const auto& r = data.record<CmdResourceRecord>();
        return id + " r=" + r.name + " t=" + r.text;
    }
    case 165:
    case 171:
    case 172:
    case 173:
    case 174:
    case 175: {
        const auto& r = data.record<CmdResourceRecord>();
        return id + " r=" + r.name + " v=" + std::to_string(r.value);
    }
    case 162: {
        const auto& r = data.record<CmdLongPairRecord>();
        return id + " l=" + std::to_string(r.first) + "," + std::to_string(r.second);
    }
    case 290: {
        const auto& r = data.record<CmdButtonOperationRecord>();
        return id + " x=" + std::to_string(r.xOffset) + " y=" + std::to_string(r.yOffset)
            + " a=" + std::to_string(r.action) + " page=" + r.page + " button=" + r.button;
    }
    case 248: {
        const auto& r = data.record<CmdLedRecord>();
        return id + " led=" + std::to_string(r.led) + " v=" + std::to_string(r.value) + " c=" + std::to_string(r.colour)
            + " m=" + std::to_string(r.mode);
    }
    default:
        return id + " w=" + words(data.record<CmdWordsRecord>().values, 4);
    }
}

// The panel and the host write into one list, in the order of the calls.
class Deliveries : public PanelCommandReceiver {
public:
    void executeCommand(CommandData& data) override { lines.push_back(describe(data)); }
    bool executePopupCommand(const char*, CommandData&) override { return false; }
    Lines lines;
};

class RecordingHost : public CommandPanelHost {
public:
    explicit RecordingHost(Lines& lines)
        : m_lines(lines)
    {
    }

    void settingsCommand(const SettingsCommand& c) override
    {
        m_lines.push_back("S " + std::to_string(c.id) + " n=" + std::to_string(c.number)
            + " slot=" + std::to_string(c.slot) + " t=" + c.text.c_str());
    }
    bool beepEnabled(bool twice) override { return twice ? doubleBeep : singleBeep; }
    void beep(bool twice) override { m_lines.push_back(twice ? "H beep 2" : "H beep 1"); }
    bool hasLightSensor() override { return light; }
    bool hasMotionSensor() override { return motion; }
    bool supportsProfiles() override { return profiles; }
    bool videoInput(uint8_t index, const char* text, bool query) override
    {
        if (!videoInputs)
            return false;
        m_lines.push_back(std::string("H video ") + (query ? "query " : "set ") + std::to_string(index) + " " + text);
        return true;
    }
    void startSocketTouchServer(uint16_t port) override { m_lines.push_back("H touch server " + std::to_string(port)); }
    void stopSocketTouchServer() override { m_lines.push_back("H touch server stop"); }
    bool hasResource(const char* name) override { return resources.count(name) != 0; }
    void addResource(const char* name) override
    {
        resources.insert(name);
        m_lines.push_back(std::string("H resource ") + name);
    }
    std::string networkInformation() override { return network; }
    std::string wifiInformation() override { return "wlan0 up"; }

    bool singleBeep = true;
    bool doubleBeep = true;
    bool light = true;
    bool motion = true;
    bool profiles = true;
    bool videoInputs = true;
    std::set<std::string> resources { "cam2" };
    std::string network = "10.0.0.5,255.0.0.0,10.0.0.1,dhcp";

private:
    Lines& m_lines;
};

class CommandPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<RecordingHost>(panel.lines);
        host = owned.get();
        parser.setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(panel, std::move(owned)));
    }
    Lines run(const std::string& text, uint16_t port = 7)
    {
        panel.lines.clear();
        parser.Command(port, text.data(), static_cast<uint16_t>(text.size()));
        return panel.lines;
    }

    Deliveries panel;
    RecordingHost* host = nullptr;
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };
};

struct Row {
    const char* name;
    std::string text;
    Lines deliveries;
};

// Failure lines show the command, not the row's bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.text;
}

class PanelCodeRows : public CommandPanelTest, public ::testing::WithParamInterface<Row> { };

TEST_P(PanelCodeRows, Delivers)
{
    const Row& row = GetParam();
    cmdtest::LogLines log;
    EXPECT_EQ(run(row.text), row.deliveries) << row.text;
    EXPECT_EQ(log.text().find("Command not found"), std::string::npos) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Codes, PanelCodeRows,
    ::testing::Values(
        // Power, display and system.
        Row { "WakeIgnoresWhatFollows", "WAKE-5", { "P 151 w=0,0,0,0" } },
        Row { "SleepCodeLowerCase", "slee", { "P 152 w=0,0,0,0" } }, Row { "Setup", "SETUP", { "P 146 w=0,0,0,0" } },
        Row { "SafeMode", "SAFE", { "P 202 w=0,0,0,0" } }, Row { "ResetPanel", "^RSS", { "P 214 w=0,0,0,0" } },
        Row { "BrightnessBothSpellings", "@BRT-50", { "S 232 n=50 slot=0 t=" } },
        Row { "BrightnessLongCode", "BRIT-50", { "S 232 n=50 slot=0 t=" } },
        Row { "BrightnessWithoutDashIsZero", "@BRT50", { "S 232 n=0 slot=0 t=" } },
        Row { "PanelTimeout", "^DTO-600", { "S 230 n=600 slot=0 t=" } },
        Row { "ShutdownTimeout", "^STO-#3C", { "S 231 n=60 slot=0 t=" } },
        Row { "PageTrackingOn", "TPAGEON", { "S 234 n=1 slot=0 t=" } },
        Row { "PageTrackingOff", "TPAGEOFF", { "S 234 n=0 slot=0 t=" } },
        Row { "PageTrackingOffLowerCase", "tpageoff", { "S 234 n=0 slot=0 t=" } },
        Row { "PageTrackingBare", "TPAG", { "S 234 n=1 slot=0 t=" } },
        Row { "ProtectedPagePassword", "@PWD-abc", { "S 235 n=0 slot=0 t=abc" } },
        Row { "NumberedPassword", "^PWD-3,abc", { "S 235 n=0 slot=3 t=abc" } },
        Row { "ProtectedPassword", "@PRO-xyz", { "S 236 n=0 slot=0 t=xyz" } },
        Row { "ResetProtectedPassword", "@RPP", { "S 237 n=0 slot=0 t=" } },
        Row { "SerialFromFifthCharacter", "*SERAB123", { "S 238 n=0 slot=0 t=AB123" } },
        Row { "RotationFromFifthCharacter", "*ROT90", { "S 239 n=0 slot=0 t=90" } },
        Row { "SaveSettings", "^SAV", { "S 240 n=0 slot=0 t=" } },
        Row { "WakeString", "@SWK-hello|there", { "P 141 t=hello\nthere" } },
        Row { "SleepString", "@SSL-bye", { "P 142 t=bye" } },
        Row { "SoundFile", "@SOU-chime.wav", { "P 145 t=chime.wav" } },
        Row { "TouchOutput", "^TOP-1", { "P 203 w=1,0,0,0" } },
        Row { "TouchPanelOutputAbsentIsOne", "^TPO", { "P 261 w=1,0,0,0" } },
        Row { "Ores", "ORES-abc", { "P 262 t=abc" } }, Row { "ManufacturingMode", "^MFG-2", { "P 289 w=2,0,0,0" } },
        Row { "ModelNameTakesThePort", "^MOD", { "P 250 w=7,0,0,0" } },
        Row { "WebNameTakesThePort", "^WCN-x", { "P 251 w=7,0,0,0" } },
        Row { "PictureViewAbsentIsOne", "^PIC", { "P 278 w=1,0,0,0" } },
        Row { "PictureViewStop", "^PIC-0", { "P 278 w=0,0,0,0" } },
        Row { "HideSetupButton", "^HSB-1", { "P 282 w=1,0,0,0" } },
        Row { "GestureReports", "^GCE-on", { "P 281 t=on" } },
        Row { "PopupNotifyAtMostTwo", "^PUN-9", { "P 283 w=2,0,0,0" } }, Row { "Dld", "^DLD-3", { "P 247 w=3,0,0,0" } },
        Row { "MediaManagerNumbersReversed", "^DMM-1,2,play it", { "P 287 second=2 first=1 t=play it" } },
        Row { "ButtonMove", "^DOP-10,-5,1,Main:btn", { "P 290 x=10 y=-5 a=1 page=Main button=btn" } },
        Row { "ButtonMoveBare", "^DOP", { "P 290 x=0 y=0 a=0 page= button=" } },
        Row { "Profile", "PROF-add night mode", { "P 291 a=add b=night mode" } },
        Row { "SocketTouchStarts", "^SKT-5900", { "H touch server 5900" } },
        Row { "SocketTouchStops", "^SKT-0", { "H touch server stop" } },
        Row { "SocketTouchLowPortDoesNothing", "^SKT-80", {} },
        Row { "CursorSeventhCharacter", "CURSOR1", { "P 185 w=1,0,0,0" } },
        Row { "CursorTooShort", "CURS", { "P 185 w=0,0,0,0" } }, Row { "CurRawByte", "@CUR1", { "P 185 w=49,0,0,0" } },
        Row { "SimulatedTouch", "^VTP-1,10,#20", { "P 161 w=1,10,32,0" } },
        Row { "UserCodeAdd", "^LPS-1234,Ann Lee", { "P 186 a=1234 b=Ann Lee" } },
        Row { "UserCodeRemove", "^LPR-1234", { "P 187 t=1234" } },
        Row { "UserCodesClear", "^LPC", { "P 188 w=0,0,0,0" } },
        Row { "LedValue", "^WLD-2,3,300", { "P 248 led=2 v=44 c=0 m=3" } },
        Row { "LedColourInMode7", "^WLD-1,7,#FF0000", { "P 248 led=1 v=0 c=4294901760 m=7" } },
        Row { "PowerManager", "^CHR-1,2", { "P 280 w=1,2,0,0" } },
        // Sound.
        Row { "BeepWithTheOptionOn", "BEEP", { "H beep 1" } },
        Row { "DoubleBeepWithTheOptionOn", "DBEEP", { "H beep 2" } }, Row { "AlwaysBeep", "ABEEP", { "H beep 1" } },
        Row { "AlwaysDoubleBeep", "ADBEEP", { "H beep 2" } }, Row { "Volume", "^VOL-80,2", { "P 196 w=80,2,0,0" } },
        Row { "Mute", "^MUT-1", { "P 197 w=1,0,0,0" } }, Row { "AudioSelect", "^ADS-2", { "P 198 w=2,0,0,0" } },
        // Sensors and infrared.
        Row { "LightActive", "^LIA-1", { "P 222 w=1,0,0,0" } }, Row { "LightDim", "^LIT-40", { "P 224 w=40,0,0,0" } },
        Row { "MotionSensor", "^MSA-1", { "P 216 w=1,0,0,0" } },
        Row { "MotionSensitivity", "^MST-3", { "P 218 w=3,0,0,0" } }, Row { "Motion", "^MTA-1", { "P 220 w=1,0,0,0" } },
        Row { "Infrared", "^IRE-0", { "P 226 w=0,0,0,0" } },
        Row { "IrOnAPort", "^IRM-11,5,2,3", { "P 246 w=11,5,2,3" } },
        Row { "IrOnItsOwnPort", "^IRP-5,2,3", { "P 246 w=7,5,2,3" } },
        Row { "IrPortOnly", "^IRS-9", { "P 246 w=9,0,0,0" } },
        // Intercom, telephone, video call.
        Row { "IntercomStart", "^ICS-10.0.0.2,5000,1,2", { "P 189 a=10.0.0.2 w=5000,1,2 p=10.0.0.2,5000,1,2" } },
        Row { "IntercomEnd", "^ICE", { "P 190 w=0,0,0,0" } },
        Row { "IntercomModeNameCutAt15", "^ICM-abcdefghijklmnopq,1,-2,3,4,5,70000",
            { "P 191 n=abcdefghijklmno v=1,-2,3,4,5,70000" } },
        Row { "IncomingCallAfterComma", "^IIC-x,Bob", { "P 192 t=Bob" } },
        Row { "OutgoingCallWithoutComma", "^IOC-Bob", { "P 193 t=" } },
        Row { "IntercomTone", "^ICT-ON", { "P 252 t=ON" } },
        Row { "IntercomStatusTakesThePort", "^ICD", { "P 253 w=7,0,0,0" } },
        Row { "PhoneCall", "^PHN-CALL,1234", { "P 200 port=7 k=CALL a=1234" } },
        Row { "PhoneTransferKeepsTheRest", "^PHN-TRANSFER,3,555", { "P 200 port=7 k=TRANSFER a=3,555" } },
        Row { "PhoneQuery", "?PHN-AUTOANSWER", { "P 201 port=7 k=AUTOANSWER a=" } },
        Row { "VideoCallStart", "^VCS-peer,2", { "P 194 t=peer w=2,0" } },
        Row { "VideoCallEnd", "^VCE", { "P 195 w=0,0,0,0" } },
        // Passthrough and input devices.
        Row { "MaskListOfZeroAndTwo", "^MPS-0,2", { "P 154 w=35,0,0,0" } },
        Row { "MaskListEmpty", "^MPS-", { "P 154 w=32767,0,0,0" } },
        Row { "MaskListSkipsLargeNumbers", "^PPS-9,5,6", { "P 158 w=12,0,0,0" } },
        Row { "KeyboardWithoutDash", "^KPS", { "P 157 w=32767,0,0,0" } },
        Row { "KeyboardWithDashOnly", "^KPS-", { "P 157 w=32767,0,0,0" } },
        Row { "KeyboardZero", "^KPS-0", { "P 157 w=0,0,0,0" } },
        Row { "TouchPassThrough", "^TPS-1", { "P 159 w=1,0,0,0" } },
        Row { "MouseButton", "^MBT-2", { "P 155 w=2,0,0,0" } },
        Row { "MouseDoubleClick", "^MDC", { "P 156 w=0,0,0,0" } },
        Row { "ClickReports", "^MCR-1,0", { "P 183 w=1,0,0,0" } },
        Row { "MouseEventReport", "^MER-1,2,3,4", { "P 184 w=1,2,3,4" } },
        Row { "RemoteCursor", "RCDC-5,6", { "P 182 w=5,6,0,0" } }, Row { "KeyStrokes", "^VKS-abc", { "P 160 t=abc" } },
        Row { "CachePurgeMask", "^CPR-2", { "P 177 w=2,0,0,0" } },
        Row { "CachePurgeAllWithoutDash", "^CPR", { "P 177 w=65535,0,0,0" } },
        Row { "CachePurgeAllWhenEmpty", "^CPR-", { "P 177 w=65535,0,0,0" } },
        // Resources and the cache.
        Row { "ResourceAdd", "^RAF-cam1,%Hhost1%A/img%Fa.jpg%R10",
            { "H resource cam1", "P 168 r=cam1 t=host1", "P 169 r=cam1 t=/img", "P 170 r=cam1 t=a.jpg",
                "P 171 r=cam1 v=10", "P 172 r=cam1 v=0" } },
        Row { "ResourceOptionsDoublePercent", "^RAF-cam1,%U50%%off%Q1%Hlost",
            { "H resource cam1", "P 166 r=cam1 t=50%off", "P 172 r=cam1 v=0" } },
        Row { "ResourceModify", "^RMF-cam2,%P1%Con", { "P 165 r=cam2 v=1", "P 176 r=cam2 t=on", "P 172 r=cam2 v=0" } },
        Row { "ResourceRefresh", "^RFR-cam2,once", { "P 163 r=cam2 t=once" } },
        Row { "ResourceRefreshForced", "^RFRP-cam2,", { "P 164 r=cam2 t=" } },
        Row { "ResourceRefreshPeriod", "^RSR-cam2,30", { "P 171 r=cam2 v=30" } },
        Row { "FlashCache", "^CFE-1", { "P 178 w=1,0,0,0" } },
        Row { "FlashCacheSize", "^CFS-64", { "P 179 w=64,0,0,0" } },
        Row { "FlashCacheLargest", "^CFSM", { "P 180 w=0,0,0,0" } },
        Row { "CacheExpiry", "^CEX-7", { "P 181 w=7,0,0,0" } },
        // Queries.
        Row { "FrameBufferCrc", "?FBC-1,#ff", { "P 162 l=1,255" } },
        Row { "FrameBufferCrcBare", "?FBC", { "P 162 l=0,0" } },
        Row { "PanelTimeoutQuery", "?DTO", { "P 207 w=0,0,0,0" } },
        Row { "BrightnessQuery", "?BRT", { "P 204 w=0,0,0,0" } },
        Row { "NetworkInformation", "?PIF", { "P 210 t=10.0.0.5,255.0.0.0,10.0.0.1,dhcp" } },
        Row { "MuteOfADevice", "?MUT3", { "P 206 w=0,3,0,0" } },
        Row { "VolumeOfTheCurrentDevice", "?VOL", { "P 205 w=0,0,0,0" } },
        Row { "ShutdownQuery", "?STO", { "P 208 w=0,0,0,0" } }, Row { "ChargeQuery", "?CHR", { "P 279 w=0,0,0,0" } },
        Row { "WifiInformation", "?WIF", { "P 209 t=wlan0 up" } }, Row { "Statistics", "?STA", { "P 211 w=0,0,0,0" } },
        Row { "EventLog", "?LOG", { "P 212 w=0,0,0,0" } }, Row { "InputManagerValue", "?LMP", { "P 213 w=0,0,0,0" } },
        Row { "MacAddresses", "?MAC", { "P 215 w=0,0,0,0" } },
        Row { "MotionSensorQuery", "?MSA", { "P 217 w=0,0,0,0" } },
        Row { "MotionSenseQuery", "?MST", { "P 219 w=0,0,0,0" } }, Row { "MotionQuery", "?MTA", { "P 221 w=0,0,0,0" } },
        Row { "LightActiveQuery", "?LIA", { "P 223 w=0,0,0,0" } }, Row { "LightQuery", "?LIT", { "P 225 w=0,0,0,0" } },
        Row { "InfraredQuery", "?IRE", { "P 227 w=0,0,0,0" } }, Row { "UsbQuery", "?USB", { "P 228 w=0,0,0,0" } },
        Row { "PopupLocation", "?PUL-Dlg", { "P 285 t=Dlg" } },
        Row { "PopupSizeThenLocation", "?PUS-Dlg", { "P 284 t=Dlg", "P 285 t=Dlg" } },
        Row { "AudioSelectQuery", "?ADS", { "P 199 w=0,0,0,0" } },
        Row { "LevelQuery", "?SLV-12", { "P 292 w=12,0,0,0" } },
        Row { "ChannelQuery", "?SCS-301", { "P 293 w=301,0,0,0" } },
        Row { "PositionQuery", "?POS-4", { "P 296 w=4,0,0,0" } }, Row { "CameraQuery", "?CAM", { "P 295 w=0,0,0,0" } },
        Row { "VideoInputSet", "^SLT-2,hdmi", { "H video set 1 hdmi" } },
        Row { "VideoInputQuery", "?SLT-1,", { "H video query 0 " } },
        // Accepted and without effect.
        Row { "ZapAccepted", "ZAP!", {} }, Row { "LzapAccepted", "LZAP", {} }, Row { "ClockAccepted", "CLOCK", {} },
        Row { "MenuQueryAccepted", "?MNU", {} }, Row { "WidgetAccepted", "@WDG-1", {} }),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::string text;
    // What the host lacks for it; empty: nothing.
    std::string without;
};

void PrintTo(const Refusal& row, std::ostream* os)
{
    *os << row.text;
}

class PanelRefusals : public CommandPanelTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(PanelRefusals, EndInNotFound)
{
    const Refusal& row = GetParam();
    host->singleBeep = row.without != "single beep";
    host->doubleBeep = row.without != "double beep";
    host->light = row.without != "light";
    host->motion = row.without != "motion";
    host->profiles = row.without != "profiles";
    host->videoInputs = row.without != "video";
    cmdtest::LogLines log;
    EXPECT_EQ(run(row.text), Lines {}) << row.text;
    EXPECT_NE(log.text().find("CommandParser::Command not found [" + row.text + "]"), std::string::npos) << log.text();
    // Missing hardware is named on its own line.
    const std::map<std::string, std::string> named { { "light", "light sensor" }, { "motion", "motion sensor" },
        { "profiles", "profile support" } };
    if (auto found = named.find(row.without); found != named.end()) {
        EXPECT_NE(log.text().find(row.text.substr(0, 4) + ": no " + found->second + " on this panel; refused"),
            std::string::npos)
            << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, PanelRefusals,
    ::testing::Values(Refusal { "HideSetupButtonWithoutDash", "^HSB1", "" },
        Refusal { "GesturesWithoutDash", "^GCEon", "" }, Refusal { "CacheSizeWithoutDash", "^CFS64", "" },
        Refusal { "CacheExpiryWithoutDash", "^CEX", "" }, Refusal { "FlashCacheWithoutDash", "^CFE1", "" },
        Refusal { "LevelQueryWithoutDash", "?SLV12", "" }, Refusal { "MediaManagerWithoutDash", "^DMM", "" },
        Refusal { "PhoneWithoutDash", "^PHNCALL", "" }, Refusal { "ResourceAddWithoutDash", "^RAFcam", "" },
        Refusal { "BeepWithItsOptionOff", "BEEP", "single beep" },
        Refusal { "DoubleBeepWithItsOptionOff", "DBEE", "double beep" },
        Refusal { "LightWithoutTheSensor", "^LIA-1", "light" },
        Refusal { "LightDimWithoutTheSensor", "^LIT-1", "light" },
        Refusal { "LightQueryWithoutTheSensor", "?LIA", "light" },
        Refusal { "MotionWithoutTheSensor", "^MSA-1", "motion" },
        Refusal { "MotionQueryWithoutTheSensor", "?MSA", "motion" },
        Refusal { "MotionSenseWithoutTheSensor", "^MST-1", "motion" },
        Refusal { "MotionTestWithoutTheSensor", "^MTA-1", "motion" },
        Refusal { "ProfileWithoutSupport", "PROF-night", "profiles" }, Refusal { "VideoInputZero", "^SLT-0,x", "" },
        Refusal { "VideoInputWithoutTheInterface", "^SLT-1,x", "video" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandPanelTest, AlwaysBeepsWhateverTheOptionsSay)
{
    host->singleBeep = host->doubleBeep = false;
    EXPECT_EQ(run("ABEE"), Lines { "H beep 1" });
    EXPECT_EQ(run("ADBE"), Lines { "H beep 2" });
}

TEST_F(CommandPanelTest, ResourceAddTwiceLogsThatItExists)
{
    EXPECT_EQ(run("^RAF-cam1,%Hhost1"), (Lines { "H resource cam1", "P 168 r=cam1 t=host1", "P 172 r=cam1 v=0" }));
    cmdtest::LogLines log;
    EXPECT_EQ(run("^RAF-cam1,%Hhost1"), Lines {});
    EXPECT_NE(log.text().find("CommandPanel: Add resource: already exists: exiting"), std::string::npos);
}

TEST_F(CommandPanelTest, ResourceModifyOfAMissingOneLogsIt)
{
    cmdtest::LogLines log;
    EXPECT_EQ(run("^RMF-nope,%Hhost1"), Lines {});
    EXPECT_NE(log.text().find("CommandPanel: Mod resource: doesn't exist: exiting"), std::string::npos);
    EXPECT_EQ(log.text().find("Command not found"), std::string::npos);
}

TEST_F(CommandPanelTest, ResourceWithoutANameIsDroppedWithALine)
{
    cmdtest::LogLines log;
    EXPECT_EQ(run("^RAF-,%Hhost1"), Lines {});
    EXPECT_NE(log.text().find("resource without a name"), std::string::npos);
}

TEST_F(CommandPanelTest, LongNetworkInformationIsCutToTheField)
{
    host->network = std::string(1500, 'n');
    const Lines lines = run("?PIF");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "P 210 t=" + std::string(999, 'n'));
}

TEST_F(CommandPanelTest, EveryFieldANumberCodeDoesNotFillReadsZero)
{
    // A text command leaves its bytes behind in the block; the next is clean.
    run("@SWK-" + std::string(900, 'x'));
    EXPECT_EQ(run("^VOL-5"), Lines { "P 196 w=5,0,0,0" });
}

// Passwords, user codes and SIP passwords reach no log line: neither the
// parser's nor the group's.
TEST_F(CommandPanelTest, SecretsAreRedactedInTheLog)
{
    cmdtest::LogLines log;
    for (const char* text : { "^PWD-2,Sesame1", "@PWD-Sesame1", "@PRO-Sesame1", "^LPS-Sesame1,Ann", "^LPR-Sesame1",
             "^PHN-SETUP-PASSWORD,Sesame1", "^RAF-cam9,%HHost%SSesame1", "^RMF-cam2,%SSesame1" })
        run(text, 1);
    // Refused commands are logged too.
    run("^PHNSETUP-PASSWORD,Sesame1", 1);
    const std::string all = log.text();
    EXPECT_NE(all.find("CommandParser::Command"), std::string::npos);
    EXPECT_EQ(all.find("Sesame1"), std::string::npos) << all;
}

template <std::size_t N> void endsInside(const char (&field)[N])
{
    EXPECT_LT(strnlen(field, N), N);
}

// Checks that every text the group fills ends inside its field.
class BoundedPanel : public PanelCommandReceiver {
public:
    void executeCommand(CommandData& data) override
    {
        switch (data.id) {
        case 186:
        case 291:
            endsInside(data.record<CmdTextPairRecord>().first);
            endsInside(data.record<CmdTextPairRecord>().second);
            break;
        case 200:
        case 201:
            endsInside(data.record<CmdPhoneRecord>().keyword);
            endsInside(data.record<CmdPhoneRecord>().argument);
            break;
        case 189:
            endsInside(data.record<CmdIntercomRecord>().address);
            endsInside(data.record<CmdIntercomRecord>().parameters);
            break;
        case 191:
            endsInside(data.record<CmdIntercomModeRecord>().name);
            break;
        case 287:
            endsInside(data.record<CmdMediaManagerRecord>().text);
            break;
        case 290:
            endsInside(data.record<CmdButtonOperationRecord>().page);
            endsInside(data.record<CmdButtonOperationRecord>().button);
            break;
        case 194:
            endsInside(data.record<CmdTextWordsRecord>().text);
            break;
        default:
            if (data.id >= 163 && data.id <= 176)
                endsInside(data.record<CmdResourceRecord>().name);
            else
                endsInside(data.record<CmdTextRecord>().text);
            break;
        }
        describe(data);
        ++delivered;
    }
    bool executePopupCommand(const char*, CommandData&) override { return false; }
    int delivered = 0;
};

TEST(PanelCommandBytes, RandomTailsStayInTheirFields)
{
    BoundedPanel receiver;
    Lines hostLines;
    auto host = std::make_unique<RecordingHost>(hostLines);
    AddressCommandReceiver addresses(AddressDispatcher::getInstance());
    CommandParser parser(&addresses, false);
    parser.setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(receiver, std::move(host)));
    const char* codes[] = { "^RAF-", "^RMF-", "^RFR-", "^RSR", "^PHN-", "?PHN-", "^ICS-", "^ICM-", "^IIC", "^DMM-",
        "^DOP-", "^WLD-", "^LPS-", "PROF-", "^VCS-", "*SER", "TPAG", "^PWD-", "?FBC-", "?VOL", "CURS", "@CUR", "^CPR",
        "^CFS", "^SLT-", "^SKT-", "^MPS-", "?PUS-", "BEEP" };
    std::mt19937 random(11);
    for (int i = 0; i < 5000; ++i) {
        std::string text = codes[random() % std::size(codes)];
        const std::size_t length = random() % 3 ? random() % 40 : random() % 3000;
        for (std::size_t j = 0; j < length; ++j) {
            const char pick[] = { ',', '-', '|', '%', '%', 'H', 'S', ':', ' ', '#', '1', 'F' };
            text += random() % 2 ? pick[random() % sizeof(pick)] : static_cast<char>(random() % 255 + 1);
        }
        parser.Command(1, text.data(), static_cast<uint16_t>(text.size()));
    }
    EXPECT_GT(receiver.delivered, 0);
}

} // namespace
