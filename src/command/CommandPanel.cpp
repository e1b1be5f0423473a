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

} // namespace

CommandPanel::CommandPanel(PanelCommandReceiver& panel, std::unique_ptr<CommandPanelHost> host)
    : m_panel(panel)
    , m_host(host ? std::move(host) : std::make_unique<CommandPanelPlatform>())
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

namespace {

// A command for hardware the panel lacks is refused aloud, never dropped
// unseen.
bool refused(const char* text, const char* missing)
{
    Logger::Instance()->Log(
        LogCat::Command, LogLevel::Warn, "CommandPanel: %.4s: no %s on this panel; refused", text, missing);
    return false;
}

} // namespace

bool CommandPanel::run(const Code& code, uint16_t port, const char* text, std::size_t length)
{
    switch (code.need) {
    case Need::Nothing:
        break;
    case Need::LightSensor:
        if (!m_host->hasLightSensor())
            return refused(text, "light sensor");
        break;
    case Need::MotionSensor:
        if (!m_host->hasMotionSensor())
            return refused(text, "motion sensor");
        break;
    case Need::Profiles:
        if (!m_host->supportsProfiles())
            return refused(text, "profile support");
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
