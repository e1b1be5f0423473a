/*
 * Keeps the installed panel in one atomic pointer, with a shared default object behind it whose
 * page-track and event calls go to the application's settings and queue.
 */
#include "ui/panel/PagePanelInterface.h"

#include "core/App.h"
#include "event/Event.h"
#include "settings/LocalInfo.h"

#include <atomic>

namespace {

PagePanelInterface c_default;
std::atomic<PagePanelInterface*> g_panel { nullptr };

} // namespace

PagePanelInterface* PagePanelInterface::get()
{
    // Loaded once, so a set(nullptr) between the test and the return cannot make the result null.
    PagePanelInterface* panel = g_panel.load();
    return panel ? panel : &c_default;
}

void PagePanelInterface::set(PagePanelInterface* panel)
{
    g_panel.store(panel);
}

const PanelServices& PagePanelInterface::services() const
{
    return noPanelServices();
}

bool PagePanelInterface::pageTrack()
{
    return LocalInfo::getInstance()->snapshot().pageTrack != 0;
}

void PagePanelInterface::postEvent(Event* event)
{
    App::getInstance()->postEvent(event);
}
