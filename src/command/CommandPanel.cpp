#include "command/CommandPanel.h"

#include "base/Logger.h"
#include "command/CommandFields.h"
#include "command/CommandPanelCode.h"
#include "command/CommandPanelPlatform.h"
#include "command/CommandRedaction.h"
#include "command/PanelCommandReceiver.h"
#include "event/CmdDeviceRecords.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace cmdpanel;

constexpr uint8_t c_ledColourMode = 7;
constexpr uint16_t c_allCaches = 65535;
constexpr std::size_t c_intercomModeName = sizeof(CmdIntercomModeRecord::name) - 1;

uint16_t optionalWord(const char*& cursor, uint16_t absent)
{
    uint16_t value = 0;
    return cmdParseOptionalWord(&value, cursor) ? value : absent;
}

// The text into a field of 1000 bytes, cut at 999 characters.
void copyText(char* out, const std::string& text)
{
    const std::size_t n = std::min(text.size(), c_cmdMaxText);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

} // namespace

CommandPanel::CommandPanel(PanelCommandReceiver& panel, std::unique_ptr<CommandPanelHost> host)
    : m_panel(panel), m_host(host ? std::move(host) : std::make_unique<CommandPanelPlatform>())
{
}

CommandPanel::~CommandPanel() = default;

uint16_t CommandPanel::parseMaskList(const char*& cursor)
{
    uint16_t mask = 0;
    bool any = false;
    for (uint16_t n = 0; cmdParseOptionalWord(&n, cursor);) {
        any = true;
        if (n == 0)
            mask |= 0x1;
        else if (n <= 4)
            mask |= static_cast<uint16_t>(0x2 | n << 4);
        else if (n == 5)
            mask |= 0x4;
        else if (n == 6)
            mask |= 0x8;
    }
    return any ? mask : c_noNumber;
}

int CommandPanel::parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length)
{
    const Code* code = findCode(key);
    if (code == nullptr)
        return 0;
    return run(*code, port, text, length) ? 1 : 0;
}

bool CommandPanel::run(const Code& code, uint16_t port, const char* text, std::size_t length)
{
    switch (code.need) {
    case Need::Nothing: break;
    case Need::LightSensor:
        if (!m_host->hasLightSensor())
            return false;
        break;
    case Need::MotionSensor:
        if (!m_host->hasMotionSensor())
            return false;
        break;
    case Need::Profiles:
        if (!m_host->supportsProfiles())
            return false;
        break;
    }
    if (code.fields == Fields::Accept)
        return true;
    const char* cursor = text;
    switch (code.frame) {
    case Frame::AfterDash:
        cmdSkipPast(cursor, '-');
        break;
    case Frame::FifthDash:
        if (length < 5 || text[4] != '-')
            return false;
        cursor = text + 5;
        break;
    case Frame::None:
        cursor = "";
        break;
    case Frame::Fixed:
        break;
    }
    m_data.clear();
    switch (code.fields) {
    case Fields::Beep:
    case Fields::SocketTouch:
    case Fields::VideoInput:
        return runDirect(code, text, cursor);
    case Fields::ResourceAdd:
    case Fields::ResourceModify:
        runResource(code, cursor);
        return true;
    case Fields::SettingNone:
    case Fields::SettingWord:
    case Fields::SettingText:
    case Fields::SettingSlotText:
    case Fields::SettingTail:
    case Fields::PageTrack:
        runSettings(code, text, cursor);
        return true;
    case Fields::CacheSize:
        // "^CFSM" is the largest size; "^CFS" needs its "-".
        if (length >= 5 && text[4] == 'M') {
            deliver(code.altId);
            return true;
        }
        if (length < 5 || text[4] != '-')
            return false;
        cursor = text + 5;
        break;
    default:
        break;
    }
    fill(code, port, text, length, cursor);
    uint32_t id = code.id;
    if (code.fields == Fields::ResourceText && length >= 5 && text[4] == 'P')
        id = code.altId;
    deliver(id);
    if (code.fields == Fields::PopupSize)
        deliver(code.altId); // the size, then the location, from the same record
    // Codes and passwords stay in the block no longer than the command runs.
    m_data.clear();
    return true;
}

void CommandPanel::deliver(uint32_t id)
{
    m_data.id = id;
    m_panel.executeCommand(m_data);
}

void CommandPanel::fill(const Code& code, uint16_t port, const char* text, std::size_t length, const char* cursor)
{
    uint16_t* words = m_data.record<CmdWordsRecord>().values;
    switch (code.fields) {
    case Fields::Text:
    case Fields::PopupSize:
        cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
        break;
    case Fields::Word:
        words[0] = cmdParseWord(cursor);
        break;
    case Fields::OptionalWord:
        words[0] = optionalWord(cursor, c_noNumber);
        break;
    case Fields::WordOrOne:
        words[0] = optionalWord(cursor, 1);
        break;
    case Fields::Words:
        for (int i = 0; i < code.count; ++i)
            words[i] = cmdParseWord(cursor);
        break;
    case Fields::OwnPort:
        words[0] = port;
        break;
    case Fields::MaskList:
        words[0] = parseMaskList(cursor);
        break;
    case Fields::PopupMode:
        words[0] = std::min<uint16_t>(cmdParseWord(cursor), 2);
        break;
    case Fields::IrOwnPort: {
        CmdIrPulseRecord& ir = m_data.record<CmdIrPulseRecord>();
        ir.port = port;
        ir.channel = cmdParseWord(cursor);
        ir.onTime = cmdParseWord(cursor);
        ir.offTime = cmdParseWord(cursor);
        break;
    }
    case Fields::IrPort:
        m_data.record<CmdIrPulseRecord>().port = cmdParseWord(cursor);
        break;
    case Fields::Led: {
        CmdLedRecord& led = m_data.record<CmdLedRecord>();
        led.led = static_cast<uint8_t>(cmdParseWord(cursor));
        led.mode = static_cast<uint8_t>(cmdParseWord(cursor));
        if (led.mode == c_ledColourMode)
            led.colour = cmdParseColor(cursor);
        else
            led.value = cmdParseWord(cursor) & 0xFF;
        break;
    }
    case Fields::CursorByte:
        words[0] = length > 4 ? static_cast<unsigned char>(text[4]) : 0;
        break;
    case Fields::CursorNumber:
        if (length > 6) {
            const char* at = text + 6;
            words[0] = optionalWord(at, 0);
        }
        break;
    case Fields::ButtonOperation: {
        CmdButtonOperationRecord& op = m_data.record<CmdButtonOperationRecord>();
        if (length <= 5)
            break;
        const char* at = text + 5;
        op.xOffset = cmdParseInt(at);
        op.yOffset = cmdParseInt(at);
        op.action = static_cast<uint8_t>(cmdParseWord(at));
        cmdParseString(op.page, at, ':');
        cmdParseString(op.button, at, 0);
        break;
    }
    case Fields::CodeAndUser: {
        CmdTextPairRecord& r = m_data.record<CmdTextPairRecord>();
        cmdParseString(r.first, cursor, ',');
        cmdParseString(r.second, cursor, 0);
        break;
    }
    case Fields::ProfileName: {
        CmdTextPairRecord& r = m_data.record<CmdTextPairRecord>();
        cmdParseString(r.first, cursor, ' ');
        cmdParseString(r.second, cursor, 0);
        break;
    }
    case Fields::TextAndWord: {
        CmdTextWordsRecord& r = m_data.record<CmdTextWordsRecord>();
        cmdParseString(r.text, cursor, ',');
        for (int i = 0; i < code.count; ++i)
            r.values[i] = cmdParseWord(cursor);
        break;
    }
    case Fields::Phone: {
        CmdPhoneRecord& r = m_data.record<CmdPhoneRecord>();
        r.port = port;
        cmdParseString(r.keyword, cursor, ',');
        cmdParseString(r.argument, cursor, 0);
        break;
    }
    case Fields::Intercom: {
        CmdIntercomRecord& r = m_data.record<CmdIntercomRecord>();
        cmdParseStringAt(r.parameters, cursor, 0);
        cmdParseString(r.address, cursor, ',');
        for (uint16_t& value : r.values)
            value = cmdParseWord(cursor);
        break;
    }
    case Fields::IntercomMode: {
        CmdIntercomModeRecord& r = m_data.record<CmdIntercomModeRecord>();
        char name[CommandData::c_textSize];
        cmdParseString(name, cursor, ',');
        std::strncpy(r.name, name, c_intercomModeName);
        r.name[c_intercomModeName] = 0;
        for (int32_t& value : r.values)
            value = static_cast<int32_t>(cmdParseNumber(cursor));
        break;
    }
    case Fields::AfterComma:
        if (cmdSkipPast(cursor, ','))
            cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
        break;
    case Fields::MediaManager: {
        CmdMediaManagerRecord& r = m_data.record<CmdMediaManagerRecord>();
        r.first = cmdParseWord(cursor);
        r.second = cmdParseWord(cursor);
        cmdParseString(r.text, cursor, 0);
        break;
    }
    case Fields::ResourceText: {
        CmdResourceRecord& r = m_data.record<CmdResourceRecord>();
        cmdParseString(r.name, cursor, ',');
        cmdParseString(r.text, cursor, 0);
        break;
    }
    case Fields::ResourceWord: {
        CmdResourceRecord& r = m_data.record<CmdResourceRecord>();
        cmdParseString(r.name, cursor, ',');
        r.value = cmdParseWord(cursor);
        break;
    }
    case Fields::CacheMask:
        if (length >= 5 && text[4] == '-') {
            const char* at = text + 5;
            words[0] = optionalWord(at, c_allCaches);
        } else {
            words[0] = c_allCaches;
        }
        break;
    case Fields::CacheSize:
        words[0] = cmdParseWord(cursor);
        break;
    case Fields::LongPair: {
        CmdLongPairRecord& r = m_data.record<CmdLongPairRecord>();
        r.first = static_cast<uint32_t>(cmdParseNumber(cursor));
        r.second = static_cast<uint32_t>(cmdParseNumber(cursor));
        break;
    }
    case Fields::DeviceNumber:
        if (length > 4) {
            const char* at = text + 4;
            words[1] = cmdParseWord(at);
        }
        break;
    case Fields::NetworkInfo:
        copyText(m_data.record<CmdTextRecord>().text, m_host->networkInformation());
        break;
    case Fields::WifiInfo:
        copyText(m_data.record<CmdTextRecord>().text, m_host->wifiInformation());
        break;
    default:
        break;
    }
}
