// The position of a panel that lifts, as the audio needs it: the internal
// microphone is off and a call sends silence while the panel is lowered.
// Only a platform with a position sensor has a position; any other panel
// counts as raised. The audio does not follow the sensor itself: the part of
// the panel that takes its reports is asked, through a query installed at
// start-up. Without one the panel counts as raised.
#pragma once

#include <functional>

namespace PanelPosition {

// True while the panel is raised (flipped up). Asked from the call's and the
// mixer's threads, so it must be safe to call from any thread.
using RaisedQuery = std::function<bool()>;

// Replaces the query; an empty one restores "always raised".
void setRaisedQuery(RaisedQuery query);

bool isLowered();

} // namespace PanelPosition
