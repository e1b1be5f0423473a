// Small texts of the panel: the on/off/once switch words of the commands,
// the button-text commands queued on port 0 and the master's "MER-" mouse
// reports.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class MouseEvent;

namespace PanelText {

// "once" 1, "on" 2, "off" 0 (any case); anything else -1.
int parseOnOffOnce(const GfString& text);
// Queue "^TXT-" / "^BAT-" of the address on port 0 to the command parser.
void setButtonText(const GfString& text, uint32_t address);
void appendButtonText(const GfString& text, uint32_t address);
// The command text of the two above.
GfString buttonTextCommand(const char* command, uint32_t address, const GfString& text);
// The "MER-" report of a mouse event to the master on port 1; false for a
// button other than 1, 2 and 4.
bool generateMouseEventReport(const MouseEvent& event);
bool mouseEventReport(const MouseEvent& event, GfString& report);
// The text of the state of the element at the port-0 address, as 8-bit text
// (characters above 255 dropped); unchanged without such a state.
void getButtonText(GfString& text, uint16_t address, int state);

} // namespace PanelText
