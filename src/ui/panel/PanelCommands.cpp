// Panel::executeCommand: the one dispatcher of the commands that concern the
// panel as a whole, on the command parser's thread. Each family of ids has
// its own file; an id no family takes is logged and dropped.
#include "ui/panel/Panel.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "ui/panel/PanelPhoneCommands.h"
#include "ui/panel/PanelStoreCommands.h"
#include "ui/panel/PanelVideoCommands.h"

void Panel::executeCommand(CommandData& data)
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand type=%d", static_cast<int>(data.id));
    if (executePageCommand(data) || executeKeyboardCommand(data) || executeDeviceCommand(data)
        || executeQueryCommand(data) || PanelStoreCommands(*passcode(), m_services).execute(data)
        || executeResourceCommand(data) || PanelPhoneCommands(m_services).execute(data)
        || PanelVideoCommands(m_services).execute(data))
        return;
    log->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand unhandled command %d", static_cast<int>(data.id));
}
