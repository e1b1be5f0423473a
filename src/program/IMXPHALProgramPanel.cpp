// The platform's services that the panel and its project answer: the lift
// position, the power strings, the current page and the setup screen's
// flips, the project's pages and the touch calibration.
#include "program/IMXPHALProgramServices.h"

#include "input/InputManager.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelPower.h"

namespace {

// The setup screen flips as the setup button does: remembered, tracked, no
// effect, 15 tenths.
constexpr uint32_t c_flipTime = 15;

} // namespace

Panel& IMXPHALProgramServices::panel() const
{
    return *m_panel;
}

bool IMXPHALProgramServices::isPanelRaised()
{
    return panel().lift().isFlippedUp();
}

void IMXPHALProgramServices::sendShutdownString()
{
    panel().power().sendShutdownString();
}

GfString IMXPHALProgramServices::getWakeupString()
{
    return panel().setup().wakeupString;
}

GfString IMXPHALProgramServices::getCurrentPageName()
{
    Page* page = panel().currentPage();
    return page ? page->getName() : GfString();
}

void IMXPHALProgramServices::flipToPage(const GfString& name)
{
    panel().flipToPage(name, true, true, GfString(), 0, c_flipTime, false);
}

bool IMXPHALProgramServices::projectHasPage(const char* name)
{
    return name != nullptr && panel().pageStore().isPage(name);
}

void IMXPHALProgramServices::cancelCalibration()
{
    if (m_inputManager)
        m_inputManager->cancelCalibration();
}
