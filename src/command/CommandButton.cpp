#include "command/CommandButton.h"

#include "command/CommandCodeTable.h"
#include "command/CommandFields.h"
#include "command/CommandReceiver.h"
#include "command/CommandWidgetFields.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Reader {
    Text,
    Hex,
    Word,
    FirstChar,
    Words2,
    Words3,
    Words4,
    U32Word,
    Long,
    Signed,
    Colour,
    Justify,
    Digits,
    List,
    None,
    Accept,
    Widget // a record of its own, read by CommandWidgetFields
};

} // namespace

struct CommandButton::Code {
    uint32_t key;
    uint32_t id;
    bool states; // delivered to (address, state) pairs
    Reader reader;
    uint32_t secondId = 0; // delivered once more with this id
    bool setupPort = false; // addresses the setup pages' elements whatever the port
};

namespace {

using Code = CommandButton::Code;
constexpr uint32_t k(const char* code)
{
    return CommandButton::key(code);
}

// Sorted by key at first use.
Code c_codes[] = {
    // State commands.
    { k("^BCB"), 1, true, Reader::Colour },
    { k("^BCF"), 2, true, Reader::Colour },
    { k("^BCT"), 3, true, Reader::Colour },
    { k("^BRD"), 4, true, Reader::Text },
    { k("^ICO"), 5, true, Reader::Word },
    { k("^BMP"), 6, true, Reader::Text },
    { k("^BBR"), 20, true, Reader::Text },
    { k("^STF"), 7, true, Reader::Word },
    { k("^TXT"), 8, true, Reader::Text },
    { k("^UNI"), 14, true, Reader::Hex },
    { k("^BAT"), 22, true, Reader::Text },
    { k("^BAU"), 23, true, Reader::Hex },
    { k("^FON"), 9, true, Reader::Word },
    { k("^JST"), 10, true, Reader::Justify },
    { k("^JUS"), 10, true, Reader::Justify },
    { k("^JSB"), 11, true, Reader::Justify },
    { k("^JSI"), 12, true, Reader::Justify },
    { k("^BWW"), 13, true, Reader::Word },
    { k("^BSO"), 15, true, Reader::Text },
    { k("^BOS"), 16, true, Reader::Words2 },
    { k("^BLN"), 17, true, Reader::Word },
    { k("^TEC"), 19, true, Reader::Colour },
    { k("^BOP"), 21, true, Reader::Word },
    { k("^BMI"), 25, true, Reader::Text },
    { k("^BDO"), 26, true, Reader::Digits },
    { k("^DVS"), 288, true, Reader::None },
    { k("^TEF"), 18, true, Reader::Widget },
    { k("^SDM"), 286, true, Reader::Widget },
    // Queries, answered by the states.
    { k("?TXT"), 27, true, Reader::FirstChar },
    { k("?BMP"), 28, true, Reader::None },
    { k("?ICO"), 29, true, Reader::None },
    { k("?JST"), 30, true, Reader::None },
    { k("?JSB"), 31, true, Reader::None },
    { k("?JSI"), 32, true, Reader::None },
    { k("?FON"), 33, true, Reader::None },
    { k("?TEF"), 34, true, Reader::None },
    { k("?TEC"), 35, true, Reader::None },
    { k("?BWW"), 36, true, Reader::None },
    { k("?BCB"), 37, true, Reader::None },
    { k("?BCF"), 38, true, Reader::None },
    { k("?BCT"), 39, true, Reader::None },
    { k("?BRD"), 40, true, Reader::None },
    { k("?BOP"), 41, true, Reader::None },
    { k("?STX"), 43, true, Reader::FirstChar, 0, true },
    // Accepted, doing nothing.
    { k("?BDG"), 0, false, Reader::Accept },
    { k("?BDP"), 0, false, Reader::Accept },
    { k("?BMK"), 0, false, Reader::Accept },
    { k("?BML"), 0, false, Reader::Accept },
    { k("?BOR"), 0, false, Reader::Accept },
    { k("?BOS"), 0, false, Reader::Accept },
    { k("?BPF"), 0, false, Reader::Accept },
    { k("?BSO"), 0, false, Reader::Accept },
    { k("?BSP"), 0, false, Reader::Accept },
    { k("?ENA"), 0, false, Reader::Accept },
    { k("?GDR"), 0, false, Reader::Accept },
    { k("?GDV"), 0, false, Reader::Accept },
    { k("?GIV"), 0, false, Reader::Accept },
    { k("?GLM"), 0, false, Reader::Accept },
    { k("?GST"), 0, false, Reader::Accept },
    { k("?PFP"), 0, false, Reader::Accept },
    { k("?STY"), 0, false, Reader::Accept },
    { k("^STY"), 0, false, Reader::Accept },
    // Element commands.
    { k("^APF"), 61, false, Reader::Widget },
    { k("^DPF"), 63, false, Reader::Widget },
    { k("^BSP"), 44, false, Reader::Words4 },
    { k("^SHO"), 45, false, Reader::Word },
    { k("^ENA"), 46, false, Reader::Word },
    { k("^CUR"), 111, false, Reader::None, 0, true },
    { k("^BFB"), 60, false, Reader::Text },
    { k("^CPF"), 62, false, Reader::None },
    { k("^BPP"), 64, false, Reader::Word },
    { k("^BSF"), 65, false, Reader::Word },
    { k("^BSM"), 66, false, Reader::None },
    { k("^BOR"), 68, false, Reader::Text },
    { k("^GDV"), 72, false, Reader::U32Word },
    { k("^GDR"), 73, false, Reader::Word },
    { k("^GRU"), 74, false, Reader::Word },
    { k("^GRD"), 75, false, Reader::Word },
    { k("^BDG"), 55, false, Reader::Word },
    { k("^BDP"), 56, false, Reader::Word },
    { k("^BMN"), 57, false, Reader::Word },
    { k("^BLS"), 58, false, Reader::Word },
    // Widget commands.
    { k("^GLL"), 47, false, Reader::Long },
    { k("^GLH"), 48, false, Reader::Long },
    { k("^GDI"), 49, false, Reader::Long },
    { k("^GIV"), 50, false, Reader::Word },
    { k("^GSN"), 51, false, Reader::Text },
    { k("^GSC"), 52, false, Reader::Colour },
    { k("^ANI"), 59, false, Reader::Words3 },
    { k("^BML"), 69, false, Reader::Word },
    { k("^BIM"), 70, false, Reader::Text },
    { k("^LVO"), 85, false, Reader::Word },
    { k("^LVL"), 86, false, Reader::Words2 },
    { k("^LVP"), 87, false, Reader::Word },
    { k("^LVM"), 89, false, Reader::Signed },
    { k("^LVT"), 90, false, Reader::Word },
    { k("^LVC"), 91, false, Reader::List },
    { k("^LVS"), 92, false, Reader::List },
    { k("^LVU"), 94, false, Reader::Word },
    { k("^LRO"), 95, false, Reader::Word },
    { k("^LVH"), 88, false, Reader::Widget },
    { k("^LVF"), 93, false, Reader::Widget },
    // Subpage viewers.
    { k("^SSH"), 96, false, Reader::Widget },
    { k("^SHD"), 97, false, Reader::Widget },
    { k("^STG"), 98, false, Reader::Widget },
    { k("^SDR"), 99, false, Reader::Widget },
    { k("^EPR"), 100, false, Reader::Widget },
    { k("^SCE"), 108, false, Reader::Widget },
    { k("^SBE"), 109, false, Reader::Text },
    { k("^SBO"), 110, false, Reader::Widget },
    { k("^STS"), 297, false, Reader::Widget },
    { k("^SRO"), 298, false, Reader::None },
    { k("^BVN"), 76, false, Reader::Text, 81 },
    { k("^BNN"), 76, false, Reader::Text, 81 },
    { k("^BVP"), 77, false, Reader::Text },
    { k("^BVT"), 78, false, Reader::Word },
    { k("^BVL"), 79, false, Reader::Word },
    { k("^BNP"), 82, false, Reader::Text },
    { k("^BNT"), 83, false, Reader::Word },
    { k("^BNC"), 84, false, Reader::Word },
};

const bool c_sorted = cmdSortCodes(c_codes);

CommandButton::RecordKind kindOf(Reader reader)
{
    using K = CommandButton::RecordKind;
    switch (reader) {
    case Reader::Text:
        return K::Text;
    case Reader::Hex:
        return K::Wide;
    case Reader::Word:
    case Reader::FirstChar:
        return K::Words1;
    case Reader::Words2:
        return K::Words2;
    case Reader::Words3:
        return K::Words3;
    case Reader::Words4:
        return K::Words4;
    case Reader::U32Word:
    case Reader::Colour:
        return K::U32;
    case Reader::Long:
        return K::Long;
    case Reader::Signed:
        return K::Signed;
    case Reader::Justify:
        return K::Justify;
    case Reader::Digits:
    case Reader::List:
        return K::List;
    case Reader::None:
    case Reader::Accept:
        return K::None;
    case Reader::Widget:
        break; // by id
    }
    return K::Unknown;
}

// Fills the block for one reader from the cursor.
void read(CommandData& data, Reader reader, const char*& cursor)
{
    switch (reader) {
    case Reader::Text:
        cmdParseString(data.record<CmdTextRecord>().text, cursor, 0);
        break;
    case Reader::Hex:
        cmdParseHexText(data.record<CmdWideRecord>().text, cursor);
        break;
    case Reader::Word:
        data.record<CmdWordsRecord>().values[0] = cmdParseWord(cursor);
        break;
    case Reader::FirstChar: {
        const uint16_t first = cmdParseWord(cursor);
        data.record<CmdWordsRecord>().values[0] = first ? first : 1;
        break;
    }
    case Reader::Words2:
    case Reader::Words3:
    case Reader::Words4: {
        const int n = reader == Reader::Words2 ? 2 : reader == Reader::Words3 ? 3 : 4;
        for (int i = 0; i < n; ++i)
            data.record<CmdWordsRecord>().values[i] = cmdParseWord(cursor);
        break;
    }
    case Reader::U32Word:
        data.record<CmdU32Record>().value = cmdParseWord(cursor);
        break;
    case Reader::Colour:
        data.record<CmdU32Record>().value = cmdParseColor(cursor);
        break;
    case Reader::Long:
        data.record<CmdLongRecord>().value = cmdParseNumber(cursor);
        break;
    case Reader::Signed:
        data.record<CmdSignedRecord>().value = cmdParseInt(cursor);
        break;
    case Reader::Justify: {
        CmdJustifyRecord& r = data.record<CmdJustifyRecord>();
        r.justification = cmdParseWord(cursor);
        r.x = r.y = 0;
        if (r.justification == 0) {
            r.x = static_cast<uint16_t>(cmdParseNumber(cursor));
            r.y = static_cast<uint16_t>(cmdParseNumber(cursor));
        }
        break;
    }
    case Reader::Digits: {
        CmdListRecord& r = data.record<CmdListRecord>();
        r.count = static_cast<uint16_t>(cmdParseDigits(r.values, cursor));
        break;
    }
    case Reader::List: {
        CmdListRecord& r = data.record<CmdListRecord>();
        r.count = static_cast<uint16_t>(cmdParseWordList(r.values, 999, cursor));
        break;
    }
    case Reader::None:
    case Reader::Accept:
    case Reader::Widget:
        break;
    }
}

} // namespace

CommandButton::CommandButton(CommandReceiver& receiver)
    : m_receiver(receiver)
{
    (void)c_sorted;
}

const CommandButton::Code* CommandButton::findCode(uint32_t key)
{
    return cmdFindCode(c_codes, key);
}

CommandButton::RecordKind CommandButton::recordKind(uint32_t id)
{
    switch (id) {
    case 24:
        return RecordKind::Copy;
    case 61:
    case 63:
        return RecordKind::PageFlip;
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
        return RecordKind::Subpage;
    case 96:
    case 97:
    case 98:
    case 99:
    case 100:
    case 108:
    case 110:
    case 297:
        return RecordKind::Subpage;
    case 271:
        return RecordKind::AnnotationQuery;
    case 81:
        return RecordKind::Text;
    case 18:
    case 67:
        return RecordKind::Words1;
    case 88:
        return RecordKind::ListJump;
    case 93:
        return RecordKind::ListFilter;
    case 286:
        return RecordKind::MediaSource;
    default:
        break;
    }
    if (id >= 263 && id <= 277)
        return RecordKind::Annotation;
    for (const Code& code : c_codes)
        if (code.id == id && code.reader != Reader::Accept)
            return kindOf(code.reader);
    return RecordKind::Unknown;
}

int CommandButton::parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length)
{
    const char* end = text + length;
    if (text[0] == '!' || text[0] == '@' || key == k("TEXT"))
        return runCompact(key, port, text, end);
    if (text[4] != '-')
        return 0;
    const char* cursor = text + 5;
    if (const Code* code = findCode(key))
        return runTable(*code, port, cursor);
    return runSpecial(key, port, cursor, end);
}

int CommandButton::runTable(const Code& code, uint16_t port, const char* cursor)
{
    if (code.reader == Reader::Accept)
        return 1;
    const uint16_t target = code.setupPort ? 0 : port;
    const std::size_t addresses = parseAddressList(cursor);
    const std::size_t states = code.states ? parseStateList(cursor) : 0;
    m_data.id = 0;
    if (code.reader == Reader::Widget)
        CommandWidgetFields::read(m_data, code.id, cursor);
    else
        read(m_data, code.reader, cursor);
    m_data.id = code.id;
    if (code.states)
        deliverToAddressStates(target, addresses, states);
    else
        deliverToAddresses(target, addresses);
    if (code.secondId) {
        m_data.id = code.secondId;
        deliverToAddresses(target, addresses);
    }
    return 1;
}

int CommandButton::runSpecial(uint32_t key, uint16_t port, const char* cursor, const char* end)
{
    (void)end;
    switch (key) {
    case k("^BMC"):
        return runCopy(port, cursor);
    case k("^TNB"):
        return runAnnotation(port, cursor);
    case k("?TNB"):
        return runAnnotationQuery(port, cursor);
    case k("^BMF"): {
        const std::size_t addresses = parseAddressList(cursor);
        const std::size_t states = parseStateList(cursor);
        applyPercentOptions(port, addresses, states, cursor);
        return 1;
    }
    default:
        return 0;
    }
}

int CommandButton::runCompact(uint32_t key, uint16_t port, const char* text, const char* end)
{
    if (key == k("TEXT")) {
        const char* cursor = text + 4;
        m_addresses[0] = cmdParseWord(cursor); // consumes the one character after it
        m_data.id = 0;
        cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
        m_data.id = 8;
        deliverToAddressState(port, 1, c_allStates);
        return 1;
    }
    const bool twoLetter = text[0] == '!';
    if (twoLetter && key != k("!T"))
        return 0;
    const std::size_t codeLength = twoLetter ? 2 : 4;
    m_addresses[0] = static_cast<unsigned char>(text[codeLength]);
    const char* cursor = text + codeLength + 1;
    if (cursor > end)
        cursor = end;
    const auto byteAt
        = [&](std::size_t i) -> uint16_t { return cursor + i < end ? static_cast<unsigned char>(cursor[i]) : 0; };
    m_data.id = 0;
    switch (key) {
    case k("!T"):
    case k("@TXT"):
        cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
        m_data.id = 8;
        break;
    case k("@UNI"):
        cmdParseWide16(m_data.record<CmdWideRecord>().text, cursor, end);
        m_data.id = 14;
        break;
    case k("@BMP"):
        cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
        m_data.id = 6;
        break;
    case k("@ICO"):
        m_data.record<CmdWordsRecord>().values[0] = byteAt(0);
        m_data.id = 5;
        break;
    case k("@FON"):
        m_data.record<CmdWordsRecord>().values[0] = byteAt(0);
        m_data.id = 9;
        break;
    case k("@JUS"):
        m_data.record<CmdJustifyRecord>() = { byteAt(0), 0, 0 };
        m_data.id = 10;
        break;
    case k("@BOS"):
        m_data.record<CmdWordsRecord>().values[0] = byteAt(0);
        m_data.record<CmdWordsRecord>().values[1] = byteAt(1);
        m_data.id = 16;
        break;
    case k("@BOR"):
        cmdParseString(m_data.record<CmdTextRecord>().text, cursor, 0);
        m_data.id = 68;
        deliverToAddresses(port, 1);
        return 1;
    case k("@ENA"):
    case k("@SHO"):
        m_data.record<CmdWordsRecord>().values[0] = byteAt(0);
        m_data.id = key == k("@ENA") ? 46 : 45;
        deliverToAddresses(port, 1);
        return 1;
    case k("@BMF"):
        m_states[0] = c_allStates;
        applyPercentOptions(port, 1, 1, cursor);
        return 1;
    default:
        return 0;
    }
    deliverToAddressState(port, 1, c_allStates);
    return 1;
}
