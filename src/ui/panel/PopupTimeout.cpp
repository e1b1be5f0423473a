#include "ui/panel/PopupTimeout.h"

#include "base/Logger.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Popup.h"

PopupTimeout::PopupTimeout(Popup& popup, TimerManager& timers)
    : TimerInterface(timers)
    , m_popup(popup)
{
}

PopupTimeout::~PopupTimeout()
{
    timerStopAll();
}

void PopupTimeout::setOnScreen(bool on)
{
    m_onScreen.store(on);
    if (on)
        timerReset();
    else
        stopTimer();
}

void PopupTimeout::timerReset()
{
    const uint32_t timeout = m_popup.getTimeout();
    if (!m_onScreen.load() || timeout == 0)
        return;
    timerStart(timeout * 100, 1, c_timerId);
    Logger::Instance()->Log(LogCat::Page, LogLevel::Diag, "PopupView::timerReset(%d) %s", static_cast<int>(timeout),
        m_popup.getName().c_str());
}

void PopupTimeout::stopTimer()
{
    timerStop(c_timerId);
}

void PopupTimeout::userActivity(Event::EventType type)
{
    if (type == Event::MousePress || type == Event::TouchPress)
        stopTimer();
    else if (type == Event::MouseRelease || type == Event::TouchRelease)
        timerReset();
}

void PopupTimeout::timerDone(int)
{
    if (!m_onScreen.load())
        return;
    PagePanelInterface::get()->detachPopupAnywhere(m_popup.getName(), true);
    Logger::Instance()->Log(LogCat::Page, LogLevel::Diag, "PopupView::timerDone %s", m_popup.getName().c_str());
}
