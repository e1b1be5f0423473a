// The page and popup command group: page flips ("PAGE", "^AFP"), popups shown,
// hidden and grouped ("@PPN-Menu;Main", "@APG-Dlg;Group1"), the system
// keyboards and keypads ("@AKB-initial;prompt", "AKEYB-initial") and the
// properties of one popup ("@PPT-Dlg;30"). Most codes take their parameters
// after the first "-" anywhere in the text, so a command without one reads
// empty parameters; the popup properties need "-" right after the code.
// "popup;page" splits at the first ";" (no ";": all of it is the popup).
//
// Used on the parser thread only.
#pragma once

#include "command/CommandGroup.h"
#include "event/CommandData.h"

#include <cstddef>
#include <cstdint>

class PanelCommandReceiver;

class CommandPage : public CommandGroup {
public:
    explicit CommandPage(PanelCommandReceiver& panel);

    int parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length) override;

    // One row of the code table (defined with it).
    struct Code;

private:
    static const Code* findCode(uint32_t key);

    void runPanel(const Code& code, const char* text, const char* cursor);
    void runPopup(const Code& code, const char* text, const char* cursor);
    void runKeyEntry(const Code& code, const char* text, const char* cursor);

    PanelCommandReceiver& m_panel;
    CommandData m_data;
};
