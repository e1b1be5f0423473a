#include "ui/panel/PanelDispatchLinks.h"

#include "core/SetupInterface.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/Popup.h"
#include "ui/panel/SetupPopupNames.h"

void PanelDispatchLinks::channelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (state == 0) {
        return;
    }
    SetupInterface& names = setupPopupNames(m_services.setup);
    GfString popup;
    switch (channel) {
    case c_keyboardChannel:
        popup = names.getKeyboardPopupName();
        break;
    case c_keypadChannel:
        popup = names.getKeypadPopupName();
        break;
    case c_virtualKeyboardChannel:
        popup = names.getVirtualKeyboardPopupName();
        break;
    default:
        return;
    }
    m_store.resolvePopupName(popup);
    m_pages.showPopup(popup, GfString(), true);
}

void PanelDispatchLinks::connect()
{
    if (m_connected.exchange(true)) {
        return;
    }
    ChannelDispatcher::getInstance()->registerRouter(this, 0);
    AddressDispatcher::getInstance()->setShownParents(this);
}

PanelDispatchLinks::~PanelDispatchLinks()
{
    if (m_connected.load()) {
        AddressDispatcher::getInstance()->setShownParents(nullptr);
        ChannelDispatcher::getInstance()->unregisterRouter(this, 0);
    }
}

void PanelDispatchLinks::shownParents(const AddressElement*& page, const AddressElement*& popup)
{
    Page* current = m_pages.currentPage();
    page = current;
    popup = current != nullptr ? current->getFocusablePopup() : nullptr;
}
