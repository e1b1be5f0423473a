#include "program/ProgramHooks.h"

#include "audio/PanelPosition.h"
#include "ui/Panel.h"

namespace ProgramHooks {

void install(Panel& panel)
{
    // The call and the mixer follow the position the panel's input takes
    // from the sensor.
    PanelPosition::setRaisedQuery([&panel] { return panel.input().isFlippedUp(); });
}

} // namespace ProgramHooks
