// The keyboard commands of the panel.
#include "ui/Panel.h"

#include "event/CommandData.h"

bool Panel::executeKeyboardCommand(CommandData& data)
{
    (void)data;
    return false;
}
