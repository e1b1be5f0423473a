// The position of a panel that lifts, as the audio needs it: the internal
// microphone is off and a call sends silence while the panel is lowered.
// Only a platform with a position sensor has a position; any other panel
// counts as raised.
#pragma once

namespace PanelPosition {

bool isLowered();

} // namespace PanelPosition
