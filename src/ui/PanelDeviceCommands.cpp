// The device commands of the panel.
#include "ui/Panel.h"

#include "event/CommandData.h"

bool Panel::executeDeviceCommand(CommandData& data)
{
    (void)data;
    return false;
}
