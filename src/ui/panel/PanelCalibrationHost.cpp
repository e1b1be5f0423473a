#include "ui/panel/PanelCalibrationHost.h"

#include "command/CommandParser.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/widgets/Model.h"

#include <forward_list>

void PanelCalibrationHost::install(Panel& panel)
{
    // Never destroyed, not even at exit: the touch thread may still ask.
    static auto* hosts = new std::forward_list<PanelCalibrationHost>;
    CalibrationHost::install(&hosts->emplace_front(panel.pageStore(), panel, panel.power()));
}

CalibrationHost::Lookup PanelCalibrationHost::findTarget(const char* name, uint16_t channel, GfRect& rect)
{
    Page* page = m_store.getPage(GfString(name));
    if (!page)
        return Lookup::NoPage;
    Model* button = page->findButtonByChannel(channel);
    if (!button)
        return Lookup::NoButton;
    rect = button->getRect();
    return Lookup::Found;
}

void PanelCalibrationHost::flipToPage(const GfString& name, bool pushPrevious)
{
    m_pages.flipToPage(name, pushPrevious, true, GfString(), 0, 15, false);
}

void PanelCalibrationHost::command(const GfString& text)
{
    CommandParser::getInstance()->command(c_setupPort, text);
}

bool PanelCalibrationHost::systemPageShown()
{
    Page* page = m_pages.currentPage();
    return page && page->isSystemPage();
}

void PanelCalibrationHost::noteUserActivity()
{
    m_power.noteUserActivity();
}
