/*
 * Carries the picture viewer's requests to the panel, the command parser and the channel
 * dispatcher, with port 0 for commands, channels and routers alike. The one thing kept here is the
 * display page's buttons, while the page itself goes to the panel's store.
 */
#include "program/ProgramPictureViewHost.h"

#include "command/CommandParser.h"
#include "event/ChannelDispatcher.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/Popup.h"
#include "ui/widgets/Button.h"

ProgramPictureViewHost::ProgramPictureViewHost(Panel& panel)
    : m_panel(panel)
{
}

void ProgramPictureViewHost::addPage(std::unique_ptr<Page> page, std::vector<std::unique_ptr<Button>> buttons)
{
    // Moving the pointers leaves the buttons at their addresses. The list only grows: another call
    // adds to it and frees nothing.
    for (std::unique_ptr<Button>& button : buttons)
        m_buttons.push_back(std::move(button));
    m_panel.pageStore().addPage(std::move(page));
}

void ProgramPictureViewHost::placePopupAtBottom(const GfString& name, int width, int height)
{
    Popup* popup = m_panel.pageStore().getPopup(name);
    if (popup == nullptr)
        return;
    const GfRect rect = popup->getRect();
    // Centred across and flush with the bottom: in an area of 800 by 480, a popup of 300 by 100
    // gets left 250 and top 380.
    const int left = (width - rect.width()) >> 1;
    const int top = height - rect.height();
    // moveBy takes an offset, hence the subtraction: the same popup standing at 10, 20 is moved by
    // 240, 360.
    popup->moveBy(left - rect.left, top - rect.top);
}

void ProgramPictureViewHost::flipToPage(const GfString& name)
{
    // The display page is pushed so that the empty name comes back to the
    // page the viewer was started from.
    m_panel.flip(name, !name.empty(), true);
}

void ProgramPictureViewHost::clearAllPopups(const GfString& page)
{
    m_panel.clearAllPopups(page, true);
}

void ProgramPictureViewHost::attachPopup(const GfString& popup, const GfString& page)
{
    m_panel.attachPopup(popup, page, true);
}

void ProgramPictureViewHost::detachPopup(const GfString& popup, const GfString& page)
{
    m_panel.detachPopup(popup, page, true);
}

void ProgramPictureViewHost::noteUserActivity()
{
    m_panel.noteUserActivity();
}

void ProgramPictureViewHost::command(const GfString& text)
{
    CommandParser::getInstance()->command(0, text);
}

void ProgramPictureViewHost::setChannel(uint16_t channel, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(0, channel, on ? 1 : 0, nullptr);
}

void ProgramPictureViewHost::registerRouter(Router* router)
{
    ChannelDispatcher::getInstance()->registerRouter(router, 0);
}

void ProgramPictureViewHost::unregisterRouter(Router* router)
{
    ChannelDispatcher::getInstance()->unregisterRouter(router, 0);
}
