#include "setup/SetupPanelHost.h"

#include "base/nVariant.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "input/InputManager.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/KeyboardRouter.h"
#include "ui/Page.h"
#include "ui/Panel.h"
#include "ui/PanelPower.h"

namespace {

constexpr uint16_t c_setupPort = 0;
// The setup pages flip as the setup button does: remembered, tracked, no
// effect, 15 tenths.
constexpr uint32_t c_flipTime = 15;
// Lets the feedback of the held button and the settings reach the screen and
// the file before the panel goes.
constexpr long c_leavePauseMs = 500;

PHAL* platform()
{
    return PHALKeeper::getInstance()->m_pPhal;
}

} // namespace

SetupPanelHost::SetupPanelHost(Panel* panel)
    : m_panel(panel)
{
}

Panel& SetupPanelHost::panel() const
{
    return m_panel ? *m_panel : *Panel::Instance();
}

void SetupPanelHost::command(const GfString& text)
{
    CommandParser::getInstance()->command(c_setupPort, text);
}

void SetupPanelHost::setChannel(uint16_t channel, int state)
{
    ChannelDispatcher::getInstance()->setChannel(c_setupPort, channel, state, nullptr);
}

void SetupPanelHost::sendLevel(uint16_t level, uint8_t value)
{
    nVariant variant;
    variant.setUByte(value);
    LevelDispatcher::getInstance()->sendLevel(c_setupPort, level, &variant, nullptr);
}

void SetupPanelHost::registerRouter(Router* router)
{
    ChannelDispatcher::getInstance()->registerRouter(router, c_setupPort);
    LevelDispatcher::getInstance()->registerRouter(router, c_setupPort);
    AddressDispatcher::getInstance()->registerRouter(router, c_setupPort);
    StringCommandDispatcher::getInstance()->registerRouter(router, c_setupPort);
}

void SetupPanelHost::unregisterRouter(Router* router)
{
    ChannelDispatcher::getInstance()->unregisterRouter(router, c_setupPort);
    LevelDispatcher::getInstance()->unregisterRouter(router, c_setupPort);
    AddressDispatcher::getInstance()->unregisterRouter(router, c_setupPort);
    StringCommandDispatcher::getInstance()->unregisterRouter(router, c_setupPort);
}

void SetupPanelHost::flipToPage(const GfString& name)
{
    panel().flipToPage(name, true, true, GfString(), 0, c_flipTime, false);
}

void SetupPanelHost::attachPopup(const GfString& popup, const GfString& page)
{
    panel().attachPopup(popup, page, true);
}

void SetupPanelHost::detachPopupAnywhere(const GfString& popup)
{
    panel().detachPopupAnywhere(popup, true);
}

bool SetupPanelHost::isPopup(const GfString& name)
{
    return panel().isPopup(name);
}

GfString SetupPanelHost::currentPageName()
{
    Page* page = panel().currentPage();
    return page ? page->getName() : GfString();
}

bool SetupPanelHost::leaveSetupPages()
{
    Panel& target = panel();
    Page* previous = target.unwindPreviousPageToUserPage();
    const GfString name = previous ? previous->getName() : target.setup().powerUpPage;
    target.flipToPage(name, true, true, GfString(), 0, c_flipTime, false);
    return previous != nullptr;
}

void SetupPanelHost::cancelCalibration()
{
    PHAL* phal = platform();
    if (InputManager* input = phal ? phal->getInputManager() : nullptr)
        input->cancelCalibration();
}

void SetupPanelHost::reboot()
{
    kvTaskDelay(c_leavePauseMs);
    App::getInstance()->rebootSystem(1);
}

void SetupPanelHost::shutdown()
{
    panel().power().sendShutdownString();
    kvTaskDelay(c_leavePauseMs);
    if (PHAL* phal = platform())
        phal->panelShutdownSleep();
}

int SetupPanelHost::screenWidth()
{
    return panel().screenWidth();
}

int SetupPanelHost::screenHeight()
{
    return panel().screenHeight();
}

void SetupPanelHost::flipBack()
{
    panel().flipToPage(GfString(), true, true, GfString(), 0, c_flipTime, false);
}

void SetupPanelHost::invalidateScreen()
{
    panel().invalidateScreen();
}

void SetupPanelHost::showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner,
    EntryCallback done, EntryCallback abort)
{
    if (KeyboardRouter* router = KeyboardRouter::getInstance())
        router->showKeyboard(popup, initial, prompt, owner, done, abort);
}
