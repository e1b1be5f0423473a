// Where the page and popup group delivers a parsed command. The panel takes
// the page flips, popups, popup groups and system keyboards (ids 112 to 130,
// a CmdPageRecord); a popup found by its name takes its own properties (ids
// 131 to 139, a CmdWordsRecord: the value and a second value). The program's
// receiver is the Panel, which joins its group to the parser during start-up:
//   CommandParser::getInstance()->setGroup(CommandParser::PageGroup,
//                                          std::make_unique<CommandPage>(panel));
// Tests record. Called on the parser thread only; receivers copy what they keep.
#pragma once

class CommandData;

class PanelCommandReceiver {
public:
    virtual ~PanelCommandReceiver() = default;
    // Panel::executeCommand.
    virtual void executeCommand(CommandData& data) = 0;
    // The named popup's executeCommand; false when no popup has that name.
    virtual bool executePopupCommand(const char* popup, CommandData& data) = 0;
};
