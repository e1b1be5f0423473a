#include "input/PanelCalibrationHost.h"

#include "command/CommandParser.h"
#include "event/ChannelDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "ui/Model.h"
#include "ui/Page.h"
#include "ui/Panel.h"

namespace {

constexpr uint16_t c_setupPort = 0;

} // namespace

CalibrationHost* CalibrationHost::program()
{
    static PanelCalibrationHost host(*Panel::Instance());
    return &host;
}

CalibrationHost::Lookup PanelCalibrationHost::findTarget(const char* name, uint16_t channel, GfRect& rect)
{
    Page* page = m_panel.getPage(GfString(name));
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
    m_panel.flipToPage(name, pushPrevious, true, GfString(), 0, 15, false);
}

void PanelCalibrationHost::command(const GfString& text)
{
    CommandParser::getInstance()->command(c_setupPort, text);
}

void PanelCalibrationHost::setChannel(uint16_t channel, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(c_setupPort, channel, on ? 1 : 0, nullptr);
}

void PanelCalibrationHost::holdSleep(bool hold)
{
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    SleepManager* sleep = phal ? phal->getSleepManager() : nullptr;
    if (!sleep)
        return;
    if (hold)
        sleep->suspendSleep(SleepManager::SUSPEND_TOUCH);
    else
        sleep->resumeSleep(SleepManager::SUSPEND_TOUCH);
}
