/*
 * Supplies the panel that views call and the fallback behaviour of its operations. get() reads the
 * installed pointer anew on each call, so a set() takes effect from the next get(), and a static
 * object stands in while none is installed.
 */
#include "ui/views/ViewPanelInterface.h"

#include "command/CommandParser.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <atomic>

namespace {

ViewPanelInterface g_default;
std::atomic<ViewPanelInterface*> g_panel { nullptr };

// Asked for at each use and may be null: a beep is then dropped and getVideo() answers null.
PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

} // namespace

ViewPanelInterface* ViewPanelInterface::get()
{
    ViewPanelInterface* panel = g_panel.load();
    return panel ? panel : &g_default;
}

void ViewPanelInterface::set(ViewPanelInterface* panel)
{
    g_panel.store(panel);
}

const PanelServices& ViewPanelInterface::services() const
{
    return noPanelServices();
}

void ViewPanelInterface::playSingleBeep()
{
    if (PHAL* phal = platform())
        phal->playSingleBeep();
}

void ViewPanelInterface::playDoubleBeep()
{
    if (PHAL* phal = platform())
        phal->playDoubleBeep();
}

PHALVideoRGB* ViewPanelInterface::getVideo()
{
    PHAL* phal = platform();
    return phal ? phal->getPhalVideo() : nullptr;
}

void ViewPanelInterface::runCommand(const GfString& text)
{
    if (CommandParser* parser = CommandParser::getInstance())
        parser->command(1, text);
}

GfString ViewPanelInterface::passwordPopupName(bool numeric)
{
    return GfString(numeric ? "__keypad" : "__keyboard");
}
