#include "ui/controllers/PageFlipController.h"

#include "ui/panel/PageFlipList.h"

void PageFlipController::press(MouseEvent*)
{
    // A snapshot: a command may edit the list while the flips run.
    const auto entries = m_list->snapshot();
    for (const auto& command : *entries)
        command->execute();
}
