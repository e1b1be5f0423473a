#include "command/CommandPanel.h"

#include "command/CommandButton.h"
#include "command/CommandCodeTable.h"
#include "command/CommandFields.h"
#include "command/PanelCommandReceiver.h"
#include "event/CmdDeviceRecords.h"

#include <cstring>

namespace {

enum class Frame {
    None,       // no parameters
    AfterDash,  // after the first "-" anywhere
    FifthDash,  // "-" must be the fifth character
    Fixed,      // bytes at fixed places of the text
};

enum class Fields {
    None,
    Text,
    Word,         // one number, 0 when absent
    OptionalWord, // one number, c_noNumber when absent
    WordOrOne,    // one number, 1 when absent
    Words,        // as many numbers as the code's count
    MaskList,
    PopupMode,    // one number, at most 2
    IrOwnPort,    // channel, on and off time; the port is the command's
    IrPort,       // the port only
    Led,
    CursorByte,   // the fifth character as a raw byte
    CursorNumber, // the number at the seventh character
    ButtonOperation,
};

} // namespace

struct CommandPanel::Code {
    uint32_t key;
    uint32_t id;
    Frame frame;
    Fields fields;
    int count = 0; // Words: how many
};

namespace {

using Code = CommandPanel::Code;
constexpr uint32_t k(const char* code)
{
    return CommandButton::key(code);
}

// Sorted by key at first use.
Code c_codes[] = {
    {k("@SWK"), 141, Frame::AfterDash, Fields::Text},
    {k("@SSL"), 142, Frame::AfterDash, Fields::Text},
    {k("SETU"), 146, Frame::None, Fields::None},
    {k("^CAL"), 147, Frame::None, Fields::None},
    {k("WAKE"), 151, Frame::None, Fields::None},
    {k("SLEE"), 152, Frame::None, Fields::None},
    {k("SHUT"), 153, Frame::None, Fields::None},
    {k("^MPS"), 154, Frame::AfterDash, Fields::MaskList},
    {k("^MBT"), 155, Frame::AfterDash, Fields::Word},
    {k("^MDC"), 156, Frame::None, Fields::None},
    {k("^KPS"), 157, Frame::AfterDash, Fields::OptionalWord},
    {k("^PPS"), 158, Frame::AfterDash, Fields::MaskList},
    {k("^TPS"), 159, Frame::AfterDash, Fields::OptionalWord},
    {k("^VKS"), 160, Frame::AfterDash, Fields::Text},
    {k("^VTP"), 161, Frame::AfterDash, Fields::Words, 3},
    {k("RCDC"), 182, Frame::AfterDash, Fields::Words, 2},
    {k("^MCR"), 183, Frame::AfterDash, Fields::Words, 2},
    {k("^MER"), 184, Frame::AfterDash, Fields::Words, 4},
    {k("@CUR"), 185, Frame::Fixed, Fields::CursorByte},
    {k("CURS"), 185, Frame::Fixed, Fields::CursorNumber},
    {k("^TOP"), 203, Frame::AfterDash, Fields::Word},
    {k("^IRM"), 246, Frame::AfterDash, Fields::Words, 4},
    {k("^IRP"), 246, Frame::AfterDash, Fields::IrOwnPort},
    {k("^IRS"), 246, Frame::AfterDash, Fields::IrPort},
    {k("^DLD"), 247, Frame::AfterDash, Fields::Word},
    {k("^WLD"), 248, Frame::AfterDash, Fields::Led},
    {k("^TPO"), 261, Frame::AfterDash, Fields::WordOrOne},
    {k("ORES"), 262, Frame::AfterDash, Fields::Text},
    {k("^CHR"), 280, Frame::AfterDash, Fields::Words, 2},
    {k("^GCE"), 281, Frame::FifthDash, Fields::Text},
    {k("^HSB"), 282, Frame::FifthDash, Fields::Word},
    {k("^PUN"), 283, Frame::AfterDash, Fields::PopupMode},
    {k("^MFG"), 289, Frame::AfterDash, Fields::Word},
    {k("^DOP"), 290, Frame::Fixed, Fields::ButtonOperation},
};

const bool c_sorted = cmdSortCodes(c_codes);

constexpr uint8_t c_ledColourMode = 7;

uint16_t optionalWord(const char*& cursor, uint16_t absent)
{
    uint16_t value = 0;
    return cmdParseOptionalWord(&value, cursor) ? value : absent;
}

} // namespace

CommandPanel::CommandPanel(PanelCommandReceiver& panel) : m_panel(panel)
{
    (void)c_sorted;
}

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
    const Code* code = cmdFindCode(c_codes, key);
    if (code == nullptr)
        return 0;
    const char* cursor = text;
    switch (code->frame) {
    case Frame::AfterDash:
        cmdSkipPast(cursor, '-');
        break;
    case Frame::FifthDash:
        if (length < 5 || text[4] != '-')
            return 0;
        cursor = text + 5;
        break;
    case Frame::None:
    case Frame::Fixed:
        break;
    }
    m_data.clear();
    fill(*code, port, text, length, cursor);
    m_data.id = code->id;
    m_panel.executeCommand(m_data);
    return 1;
}

void CommandPanel::fill(const Code& code, uint16_t port, const char* text, std::size_t length, const char* cursor)
{
    uint16_t* words = m_data.record<CmdWordsRecord>().values;
    switch (code.fields) {
    case Fields::None:
        break;
    case Fields::Text:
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
    case Fields::MaskList:
        words[0] = parseMaskList(cursor);
        break;
    case Fields::PopupMode: {
        const uint16_t mode = cmdParseWord(cursor);
        words[0] = mode > 2 ? 2 : mode;
        break;
    }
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
    }
}
