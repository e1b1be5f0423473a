#include "command/CommandPage.h"

#include "base/Logger.h"
#include "command/CommandButton.h"
#include "command/CommandCodeTable.h"
#include "command/CommandFields.h"
#include "command/CommandRedaction.h"
#include "command/PanelCommandReceiver.h"
#include "kv/kvStepTrace.h"
#include "resources/PopEffList.h"

#include <cstring>
#include <string>

namespace {

enum class Fields {
    // To the panel, parameters after the first "-".
    PopupPage, // "popup;page": the page into the first text, the popup into the second
    Popup, // the popup's name
    Name, // a page or group name
    PopupGroup, // "popup;group"
    Keyboard, // "initial text;prompt"
    PageFlip, // "page,effect,value,value"
    None,
    KeyEntry, // AKEY and PKEY: the fifth character picks keyboard, keypad or close
    Accept, // taken, doing nothing
    // To the named popup, "-" right after the code: "popup;value".
    Word,
    Modal, // "M..." or a number
    Effect, // a popup effect's name
    Point, // "x,y"
};

bool toPopup(Fields fields)
{
    return fields >= Fields::Word;
}

} // namespace

struct CommandPage::Code {
    uint32_t key;
    uint32_t id;
    Fields fields;
    uint32_t keypadId = 0; // KeyEntry: the id of the fifth character "P"
};

namespace {

using Code = CommandPage::Code;
constexpr uint32_t k(const char* code)
{
    return CommandButton::key(code);
}

constexpr uint32_t c_closeKeyboards = 130;

// Sorted by key at first use.
Code c_codes[] = {
    { k("PPON"), 112, Fields::PopupPage },
    { k("@PPN"), 112, Fields::PopupPage },
    { k("PPOF"), 113, Fields::PopupPage },
    { k("@PPF"), 113, Fields::PopupPage },
    { k("PPOG"), 114, Fields::PopupPage },
    { k("@PPG"), 114, Fields::PopupPage },
    { k("@PPK"), 115, Fields::Popup },
    { k("@PPA"), 116, Fields::Name },
    { k("@PPX"), 117, Fields::None },
    { k("@APG"), 118, Fields::PopupGroup },
    { k("@DPG"), 119, Fields::PopupGroup },
    { k("@CPG"), 120, Fields::Name },
    { k("PAGE"), 121, Fields::Name },
    { k("^AFP"), 122, Fields::PageFlip },
    { k("@AKB"), 123, Fields::Keyboard },
    { k("@PKB"), 124, Fields::Keyboard },
    { k("@VKB"), 125, Fields::None },
    { k("@AKP"), 126, Fields::Keyboard },
    { k("@PKP"), 127, Fields::Keyboard },
    { k("@EKP"), 128, Fields::Keyboard },
    { k("@TKP"), 129, Fields::Keyboard },
    { k("@AKR"), c_closeKeyboards, Fields::None },
    { k("AKEY"), 123, Fields::KeyEntry, 126 },
    { k("PKEY"), 124, Fields::KeyEntry, 127 },
    { k("@PPT"), 131, Fields::Word },
    { k("@PPM"), 132, Fields::Modal },
    { k("@PHE"), 133, Fields::Effect },
    { k("@PHT"), 134, Fields::Word },
    { k("@PHP"), 135, Fields::Point },
    { k("@PSE"), 136, Fields::Effect },
    { k("@PST"), 137, Fields::Word },
    { k("@PSP"), 138, Fields::Point },
    { k("@PDR"), 139, Fields::Word },
    { k("?PAG"), 0, Fields::Accept },
    { k("?GPP"), 0, Fields::Accept },
};

const bool c_sorted = cmdSortCodes(c_codes);

// "name;rest": the name up to the first ";" and the cursor on the rest; with
// no ";" all of it is the name and the rest is empty. A name beyond 999
// characters is cut, and the rest still begins after its ";".
void splitName(char* name, const char*& cursor)
{
    if (cmdContains(cursor, ';')) {
        cmdParseString(name, cursor, ';');
        if (cursor[-1] != ';')
            cmdSkipPast(cursor, ';');
        return;
    }
    cmdParseString(name, cursor, 0);
    cursor = "";
}

// what: "no popup name", or a name and what is wrong with it.
void complain(int level, const std::string& what, const char* text)
{
    Logger::Instance()->Log(
        LogCat::Command, level, "CommandPage::parseCommand %s in [%s]", what.c_str(), cmdRedactForLog(text).c_str());
}

} // namespace

CommandPage::CommandPage(PanelCommandReceiver& panel)
    : m_panel(panel)
{
    (void)c_sorted;
}

const CommandPage::Code* CommandPage::findCode(uint32_t key)
{
    return cmdFindCode(c_codes, key);
}

int CommandPage::parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length)
{
    (void)port;
    (void)length;
    const Code* code = findCode(key);
    if (!code)
        return 0;
    if (code->fields == Fields::Accept)
        return 1;
    if (toPopup(code->fields)) {
        if (text[4] != '-')
            return 0;
        runPopup(*code, text, text + 5);
        return 1;
    }
    const char* cursor = text;
    cmdSkipPast(cursor, '-');
    if (code->fields == Fields::KeyEntry)
        runKeyEntry(*code, text, cursor);
    else
        runPanel(*code, text, cursor);
    return 1;
}

void CommandPage::runPanel(const Code& code, const char* text, const char* cursor)
{
    CmdPageRecord& r = m_data.record<CmdPageRecord>();
    std::memset(&r, 0, sizeof(r));
    const char* popup = nullptr;
    switch (code.fields) {
    case Fields::PopupPage:
        splitName(r.second, cursor);
        cmdParseString(r.first, cursor, 0);
        popup = r.second;
        break;
    case Fields::Popup:
        cmdParseString(r.first, cursor, 0);
        popup = r.first;
        break;
    case Fields::Name:
        cmdParseString(r.first, cursor, 0);
        break;
    case Fields::PopupGroup:
    case Fields::Keyboard:
        splitName(r.first, cursor);
        cmdParseString(r.second, cursor, 0);
        if (code.fields == Fields::PopupGroup)
            popup = r.first;
        break;
    case Fields::PageFlip:
        cmdParseString(r.first, cursor, ',');
        cmdParseString(r.second, cursor, ',');
        r.value1 = cmdParseWord(cursor);
        r.value2 = cmdParseWord(cursor);
        break;
    default:
        break;
    }
    // An empty name names no popup: refused, with the command in the log.
    if (popup && !popup[0]) {
        complain(LogLevel::Error, "no popup name", text);
        return;
    }
    m_data.id = code.id;
    kvStepMark(KvStep::Parsed);
    m_panel.executeCommand(m_data);
}

void CommandPage::runKeyEntry(const Code& code, const char* text, const char* cursor)
{
    uint32_t id = 0;
    switch (text[4]) {
    case 'B':
        id = code.id;
        break;
    case 'P':
        id = code.keypadId;
        break;
    case 'R':
        id = c_closeKeyboards;
        break;
    default:
        return; // accepted, nothing to do
    }
    CmdPageRecord& r = m_data.record<CmdPageRecord>();
    std::memset(&r, 0, sizeof(r));
    if (id != c_closeKeyboards)
        cmdParseString(r.first, cursor, 0);
    m_data.id = id;
    m_panel.executeCommand(m_data);
}

void CommandPage::runPopup(const Code& code, const char* text, const char* cursor)
{
    char popup[CommandData::c_textSize];
    splitName(popup, cursor);
    CmdWordsRecord& r = m_data.record<CmdWordsRecord>();
    r = {};
    switch (code.fields) {
    case Fields::Word:
        r.values[0] = cmdParseWord(cursor);
        break;
    case Fields::Modal:
        while (*cursor == ' ')
            ++cursor;
        r.values[0] = *cursor == 'M' || *cursor == 'm' ? 1 : cmdParseWord(cursor);
        break;
    case Fields::Effect: {
        char name[CommandData::c_textSize];
        cmdParseString(name, cursor, 0);
        const int32_t number = PopEffList::getInstance()->findByName(GfString(name));
        // Delivered all the same: the popup then shows or hides without one.
        if (number == 0 && name[0])
            complain(LogLevel::Warn, std::string("unknown popup effect [") + name + "]", text);
        r.values[0] = static_cast<uint16_t>(number);
        break;
    }
    case Fields::Point:
        r.values[0] = cmdParseWord(cursor);
        r.values[1] = cmdParseWord(cursor);
        break;
    default:
        break;
    }
    if (!popup[0]) {
        complain(LogLevel::Error, "no popup name", text);
        return;
    }
    m_data.id = code.id;
    if (!m_panel.executePopupCommand(popup, m_data))
        complain(LogLevel::Error, std::string("no popup named [") + popup + "]", text);
}
