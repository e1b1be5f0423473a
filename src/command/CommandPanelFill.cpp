// The parameter layouts (Fields) of the codes that go to the panel, one row
// each: the reader that fills the layout's record of the block from the
// command's text.
#include "command/CommandPanel.h"

#include "command/CommandFields.h"
#include "command/CommandPanelCode.h"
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

// What a row reads from and writes to; cursor is where the parameters
// start, words the block's word record.
struct Fill {
    CommandData& data;
    CommandPanelHost& host;
    const CommandPanel::Code& code;
    uint16_t port;
    const char* text;
    std::size_t length;
    const char* cursor;
    uint16_t* words;
};

struct Layout {
    Fields fields;
    void (*fill)(Fill& f);
};

constexpr Layout c_layouts[] = {
    { Fields::Text, [](Fill& f) { cmdParseString(f.data.record<CmdTextRecord>().text, f.cursor, 0); } },
    { Fields::PopupSize, [](Fill& f) { cmdParseString(f.data.record<CmdTextRecord>().text, f.cursor, 0); } },
    { Fields::Word, [](Fill& f) { f.words[0] = cmdParseWord(f.cursor); } },
    { Fields::OptionalWord, [](Fill& f) { f.words[0] = optionalWord(f.cursor, CommandPanel::c_noNumber); } },
    { Fields::WordOrOne, [](Fill& f) { f.words[0] = optionalWord(f.cursor, 1); } },
    { Fields::Words,
        [](Fill& f) {
            for (int i = 0; i < f.code.count; ++i)
                f.words[i] = cmdParseWord(f.cursor);
        } },
    { Fields::OwnPort, [](Fill& f) { f.words[0] = f.port; } },
    { Fields::MaskList, [](Fill& f) { f.words[0] = CommandPanel::parseMaskList(f.cursor); } },
    { Fields::PopupMode, [](Fill& f) { f.words[0] = std::min<uint16_t>(cmdParseWord(f.cursor), 2); } },
    { Fields::IrOwnPort,
        [](Fill& f) {
            CmdIrPulseRecord& ir = f.data.record<CmdIrPulseRecord>();
            ir.port = f.port;
            ir.channel = cmdParseWord(f.cursor);
            ir.onTime = cmdParseWord(f.cursor);
            ir.offTime = cmdParseWord(f.cursor);
        } },
    { Fields::IrPort, [](Fill& f) { f.data.record<CmdIrPulseRecord>().port = cmdParseWord(f.cursor); } },
    { Fields::Led,
        [](Fill& f) {
            CmdLedRecord& led = f.data.record<CmdLedRecord>();
            led.led = static_cast<uint8_t>(cmdParseWord(f.cursor));
            led.mode = static_cast<uint8_t>(cmdParseWord(f.cursor));
            if (led.mode == c_ledColourMode)
                led.colour = cmdParseColor(f.cursor);
            else
                led.value = cmdParseWord(f.cursor) & 0xFF;
        } },
    { Fields::CursorByte, [](Fill& f) { f.words[0] = f.length > 4 ? static_cast<unsigned char>(f.text[4]) : 0; } },
    { Fields::CursorNumber,
        [](Fill& f) {
            if (f.length > 6) {
                const char* at = f.text + 6;
                f.words[0] = optionalWord(at, 0);
            }
        } },
    { Fields::ButtonOperation,
        [](Fill& f) {
            CmdButtonOperationRecord& op = f.data.record<CmdButtonOperationRecord>();
            if (f.length <= 5)
                return;
            const char* at = f.text + 5;
            op.xOffset = cmdParseInt(at);
            op.yOffset = cmdParseInt(at);
            op.action = static_cast<uint8_t>(cmdParseWord(at));
            cmdParseString(op.page, at, ':');
            cmdParseString(op.button, at, 0);
        } },
    { Fields::CodeAndUser,
        [](Fill& f) {
            CmdTextPairRecord& r = f.data.record<CmdTextPairRecord>();
            cmdParseString(r.first, f.cursor, ',');
            cmdParseString(r.second, f.cursor, 0);
        } },
    { Fields::ProfileName,
        [](Fill& f) {
            CmdTextPairRecord& r = f.data.record<CmdTextPairRecord>();
            cmdParseString(r.first, f.cursor, ' ');
            cmdParseString(r.second, f.cursor, 0);
        } },
    { Fields::TextAndWord,
        [](Fill& f) {
            CmdTextWordsRecord& r = f.data.record<CmdTextWordsRecord>();
            cmdParseString(r.text, f.cursor, ',');
            for (int i = 0; i < f.code.count; ++i)
                r.values[i] = cmdParseWord(f.cursor);
        } },
    { Fields::Phone,
        [](Fill& f) {
            CmdPhoneRecord& r = f.data.record<CmdPhoneRecord>();
            r.port = f.port;
            cmdParseString(r.keyword, f.cursor, ',');
            cmdParseString(r.argument, f.cursor, 0);
        } },
    { Fields::Intercom,
        [](Fill& f) {
            CmdIntercomRecord& r = f.data.record<CmdIntercomRecord>();
            cmdParseStringAt(r.parameters, f.cursor, 0);
            cmdParseString(r.address, f.cursor, ',');
            for (uint16_t& value : r.values)
                value = cmdParseWord(f.cursor);
        } },
    { Fields::IntercomMode,
        [](Fill& f) {
            CmdIntercomModeRecord& r = f.data.record<CmdIntercomModeRecord>();
            char name[CommandData::c_textSize];
            cmdParseString(name, f.cursor, ',');
            std::strncpy(r.name, name, c_intercomModeName);
            r.name[c_intercomModeName] = 0;
            for (int32_t& value : r.values)
                value = static_cast<int32_t>(cmdParseNumber(f.cursor));
        } },
    { Fields::AfterComma,
        [](Fill& f) {
            if (cmdSkipPast(f.cursor, ','))
                cmdParseString(f.data.record<CmdTextRecord>().text, f.cursor, 0);
        } },
    { Fields::MediaManager,
        [](Fill& f) {
            CmdMediaManagerRecord& r = f.data.record<CmdMediaManagerRecord>();
            r.first = cmdParseWord(f.cursor);
            r.second = cmdParseWord(f.cursor);
            cmdParseString(r.text, f.cursor, 0);
        } },
    { Fields::ResourceText,
        [](Fill& f) {
            CmdResourceRecord& r = f.data.record<CmdResourceRecord>();
            cmdParseString(r.name, f.cursor, ',');
            cmdParseString(r.text, f.cursor, 0);
        } },
    { Fields::ResourceWord,
        [](Fill& f) {
            CmdResourceRecord& r = f.data.record<CmdResourceRecord>();
            cmdParseString(r.name, f.cursor, ',');
            r.value = cmdParseWord(f.cursor);
        } },
    { Fields::CacheMask,
        [](Fill& f) {
            if (f.length >= 5 && f.text[4] == '-') {
                const char* at = f.text + 5;
                f.words[0] = optionalWord(at, c_allCaches);
            } else {
                f.words[0] = c_allCaches;
            }
        } },
    { Fields::CacheSize, [](Fill& f) { f.words[0] = cmdParseWord(f.cursor); } },
    { Fields::LongPair,
        [](Fill& f) {
            CmdLongPairRecord& r = f.data.record<CmdLongPairRecord>();
            r.first = static_cast<uint32_t>(cmdParseNumber(f.cursor));
            r.second = static_cast<uint32_t>(cmdParseNumber(f.cursor));
        } },
    { Fields::DeviceNumber,
        [](Fill& f) {
            if (f.length > 4) {
                const char* at = f.text + 4;
                f.words[1] = cmdParseWord(at);
            }
        } },
    { Fields::NetworkInfo,
        [](Fill& f) { copyText(f.data.record<CmdTextRecord>().text, f.host.networkInformation()); } },
    { Fields::WifiInfo, [](Fill& f) { copyText(f.data.record<CmdTextRecord>().text, f.host.wifiInformation()); } },
};

} // namespace

void CommandPanel::fill(const Code& code, uint16_t port, const char* text, std::size_t length, const char* cursor)
{
    Fill f { m_data, *m_host, code, port, text, length, cursor, m_data.record<CmdWordsRecord>().values };
    for (const Layout& layout : c_layouts) {
        if (layout.fields == code.fields) {
            layout.fill(f);
            return;
        }
    }
}
