// The panel group's codes that do not go to the panel's executeCommand: the
// settings store's, the host's beeps, socket-touch server and video inputs,
// and the resource codes, which ask the host whether the resource exists
// before they hand each %-option to the panel.
#include "command/CommandPanel.h"

#include "base/Logger.h"
#include "command/CommandFields.h"
#include "command/CommandPanelCode.h"
#include "command/PanelCommandReceiver.h"
#include "settings/LocalInfo.h"

#include <cstring>

namespace {

using namespace cmdpanel;

constexpr uint16_t c_firstSocketTouchPort = 1024;

struct ResourceOption {
    char letter;
    uint32_t id;
    bool number;
};

// The options of the resource's place ("%P" to "%F"), and the reload.
constexpr uint32_t c_firstPlaceOption = 165;
constexpr uint32_t c_lastPlaceOption = 170;
constexpr uint32_t c_reloadOption = 172;

constexpr ResourceOption c_resourceOptions[] = {
    { 'P', 165, true },
    { 'U', 166, false },
    { 'S', 167, false },
    { 'H', 168, false },
    { 'A', 169, false },
    { 'F', 170, false },
    { 'R', 171, true },
    { 'N', 172, true },
    { 'V', 173, true },
    { 'M', 174, true },
    { 'D', 175, true },
    { 'C', 176, false },
};

const ResourceOption* findOption(char letter)
{
    for (const ResourceOption& option : c_resourceOptions)
        if (option.letter == letter)
            return &option;
    return nullptr;
}

// The value of one %-option, up to the next single "%" ("%%" is one "%"),
// at most 999 characters.
void optionValue(char* out, const char*& cursor)
{
    std::size_t n = 0;
    for (; *cursor; ++cursor) {
        if (*cursor == '%') {
            if (cursor[1] != '%')
                break;
            ++cursor;
        }
        if (n < c_cmdMaxText)
            out[n++] = *cursor;
    }
    out[n] = 0;
}

} // namespace

bool CommandPanel::runDirect(const Code& code, const char* text, const char* cursor)
{
    switch (code.fields) {
    case Fields::Beep: {
        const bool twice = code.count == 2;
        // BEEP and DBEE follow the settings' option; ABEE and ADBE do not.
        if (code.altId == 0 && !m_host->beepEnabled(twice))
            return false;
        m_host->beep(twice);
        return true;
    }
    case Fields::SocketTouch: {
        const uint16_t port = cmdParseWord(cursor);
        if (port >= c_firstSocketTouchPort)
            m_host->startSocketTouchServer(port);
        else if (port == 0)
            m_host->stopSocketTouchServer();
        else
            Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
                "CommandPanel::parseCommand ^SKT port %u below 1024: nothing done", port);
        return true;
    }
    case Fields::VideoInput: {
        const uint16_t number = cmdParseWord(cursor);
        if (number == 0)
            return false;
        char value[CommandData::c_textSize];
        cmdParseString(value, cursor, 0);
        return m_host->videoInput(static_cast<uint8_t>(number - 1), value, text[0] == '?');
    }
    default:
        return false;
    }
}

void CommandPanel::runSettings(const Code& code, const char* text, const char* cursor)
{
    SettingsCommand command;
    command.id = code.id;
    char value[CommandData::c_textSize] = "";
    switch (code.fields) {
    case Fields::SettingWord:
        command.number = cmdParseWord(cursor);
        break;
    case Fields::SettingSlotText:
        command.slot = cmdParseWord(cursor);
        cmdParseString(value, cursor, 0);
        break;
    case Fields::SettingText:
        command.slot = code.altId;
        cmdParseString(value, cursor, 0);
        break;
    case Fields::SettingTail:
        cmdParseStringAt(value, text + 4, 0);
        break;
    case Fields::PageTrack: {
        // "TPAGEOFF" is off, "TPAGEON" (and anything else) on.
        const char seventh = std::strlen(text) > 6 ? text[6] : 0;
        command.number = seventh == 'F' || seventh == 'f' ? 0 : 1;
        break;
    }
    default:
        break;
    }
    command.text = value;
    m_host->settingsCommand(command);
    // The secret stays in the block no longer than the command runs.
    std::memset(value, 0, sizeof(value));
}

void CommandPanel::runResource(const Code& code, const char* cursor)
{
    Logger* log = Logger::Instance();
    char name[CommandData::c_textSize];
    cmdParseString(name, cursor, ',');
    if (!name[0]) {
        log->Log(LogCat::Command, LogLevel::Error, "CommandPanel::parseCommand resource without a name: dropped");
        return;
    }
    if (code.fields == Fields::ResourceAdd) {
        if (m_host->hasResource(name)) {
            log->Log(LogCat::Command, LogLevel::Warn, "CommandPanel: Add resource: already exists: exiting");
            return;
        }
        m_host->addResource(name);
    } else if (!m_host->hasResource(name)) {
        log->Log(LogCat::Command, LogLevel::Warn, "CommandPanel: Mod resource: doesn't exist: exiting");
        return;
    }
    // Each option on its own; an unknown letter ends the list. A new place
    // loads once, after the last option ("%N"), not half moved.
    bool moved = false;
    while (*cursor == '%') {
        const ResourceOption* option = findOption(cursor[1]);
        if (option == nullptr)
            break;
        cursor += 2;
        m_data.clear();
        CmdResourceRecord& r = m_data.record<CmdResourceRecord>();
        std::memcpy(r.name, name, sizeof(r.name));
        if (option->number) {
            char value[CommandData::c_textSize];
            optionValue(value, cursor);
            const char* at = value;
            r.value = cmdParseWord(at);
        } else {
            optionValue(r.text, cursor);
        }
        deliver(option->id);
        moved = moved || (option->id >= c_firstPlaceOption && option->id <= c_lastPlaceOption);
    }
    if (moved) {
        m_data.clear();
        std::memcpy(m_data.record<CmdResourceRecord>().name, name, sizeof(CmdResourceRecord::name));
        deliver(c_reloadOption);
    }
    m_data.clear();
}
