// The panel command group: the codes that act on the panel as a whole. So
// far it holds the power, input, pointer, IR and platform codes ("WAKE",
// "SLEE", "^CAL", "^MPS-0,2", "^VTP-1,10,20", "^IRM-11,5,2,2", "^WLD-1,7,red",
// "^DOP-10,-5,1,Main:btn" ...). Each fills its record of CommandData (see
// event/CmdDeviceRecords.h) and hands the block to the panel.
//
// Frames: most codes read their parameters after the first "-" anywhere in
// the text (none: empty parameters); a few need "-" as the fifth character
// and are refused without it; the rest read none or take bytes at fixed
// places ("@CUR", "CURS", "^DOP").
//
// Used on the parser thread only.
#pragma once

#include "command/CommandGroup.h"
#include "event/CommandData.h"

#include <cstddef>
#include <cstdint>

class PanelCommandReceiver;

class CommandPanel : public CommandGroup {
public:
    // A command without numbers in a mask list or a number that may be absent.
    static constexpr uint16_t c_noNumber = 32767;

    explicit CommandPanel(PanelCommandReceiver& panel);

    int parseCommand(uint16_t port, uint32_t key, char* text, std::size_t length) override;

    // The mode mask of "^MPS" and "^PPS": 0 sets bit 0; 1 to 4 set bit 1 and
    // go into bits 4-7; 5 sets bit 2; 6 bit 3; others are skipped.
    static uint16_t parseMaskList(const char*& cursor);

    // One row of the code table (defined with it).
    struct Code;

private:
    void fill(const Code& code, uint16_t port, const char* text, std::size_t length, const char* cursor);

    PanelCommandReceiver& m_panel;
    CommandData m_data;
};
