// The page commands of the panel.
#include "ui/Panel.h"

#include "event/CommandData.h"

bool Panel::executePageCommand(CommandData& data)
{
    (void)data;
    return false;
}
