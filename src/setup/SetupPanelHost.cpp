#include "setup/SetupPanelHost.h"

#include "base/nVariant.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "input/InputManager.h"
#include "kv/CKvProperty.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelPower.h"
#include "xml/XmlDataPaths.h"

namespace {

constexpr uint16_t c_setupPort = 0;
// The setup pages flip as the setup button does: remembered, tracked, no
// effect, 15 tenths.
constexpr uint32_t c_flipTime = 15;
// Lets the feedback of the held button and the settings reach the screen and
// the file before the panel goes.
constexpr long c_leavePauseMs = 500;

constexpr char c_productFile[] = "../product.conf";
constexpr char c_securePasswordKey[] = "securePassword";
constexpr std::size_t c_securePasswordMinimum = 8;

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

} // namespace

SetupPanelHost::SetupPanelHost(Panel& panel)
    : m_panel(panel)
{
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

void SetupPanelHost::sendLevel16(uint16_t level, uint16_t value)
{
    nVariant variant;
    variant.setUInt(value);
    LevelDispatcher::getInstance()->sendLevel(c_setupPort, level, &variant, nullptr);
}

void SetupPanelHost::applyDisplayTimeout(uint32_t value)
{
    m_panel.power().applyDisplayTimeout(value);
}

void SetupPanelHost::setIdleTimeout(uint32_t minutes)
{
    m_panel.power().setIdleTimeout(minutes);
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
    m_panel.flipToPage(name, true, true, GfString(), 0, c_flipTime, false);
}

void SetupPanelHost::showKeyboard(
    const GfString& popup, const GfString& initial, const GfString& prompt, void* owner, KeyboardCallback onDone)
{
    m_panel.keyboard().router().showKeyboard(popup, initial.c_str(), prompt.c_str(), owner, onDone, nullptr);
}

void SetupPanelHost::attachPopup(const GfString& popup, const GfString& page)
{
    m_panel.attachPopup(popup, page, true);
}

void SetupPanelHost::detachPopupAnywhere(const GfString& popup)
{
    m_panel.detachPopupAnywhere(popup, true);
}

bool SetupPanelHost::isPopup(const GfString& name)
{
    return m_panel.pageStore().isPopup(name);
}

GfString SetupPanelHost::currentPageName()
{
    Page* page = m_panel.currentPage();
    return page ? page->getName() : GfString();
}

bool SetupPanelHost::leaveSetupPages()
{
    Panel& target = m_panel;
    Page* previous = target.unwindPreviousPageToUserPage();
    const GfString name = previous ? previous->getName() : target.setup().powerUpPage;
    target.flipToPage(name, true, true, GfString(), 0, c_flipTime, false);
    return previous != nullptr;
}

void SetupPanelHost::cancelCalibration()
{
    PHAL* phal = platform();
    if (InputManager* input = phal ? InputManager::of(phal->getInputManager()) : nullptr)
        input->cancelCalibration();
}

void SetupPanelHost::reboot()
{
    kvTaskDelay(c_leavePauseMs);
    App::getInstance()->rebootSystem(1);
}

void SetupPanelHost::sendShutdownString()
{
    m_panel.power().sendShutdownString();
}

void SetupPanelHost::shutdown()
{
    kvTaskDelay(c_leavePauseMs);
    if (PHAL* phal = platform())
        phal->panelShutdownSleep();
}

InputManager* SetupPanelHost::inputManager()
{
    PHAL* phal = platform();
    return phal ? InputManager::of(phal->getInputManager()) : nullptr;
}

void SetupPanelHost::startCalibration()
{
    if (InputManager* input = inputManager())
        input->startCalibration();
}

bool SetupPanelHost::hasTouchAdjustment()
{
    InputManager* input = inputManager();
    return input && input->getTouchHandler() != nullptr;
}

void SetupPanelHost::showTouchAdjustment()
{
    if (InputManager* input = inputManager())
        input->showCalibrationAdjust();
}

GfString SetupPanelHost::systemSoundPath(const GfString& name)
{
    return XmlDataPaths::getInstance()->getSystemSoundPath() + name;
}

GfString SetupPanelHost::secureDefaultPassword()
{
    const GfString path = XmlDataPaths::getInstance()->getDataDirectory() + c_productFile;
    KvPropMap map;
    if (!CKvProperty::loadFile(path.c_str(), map))
        return GfString();
    auto found = map.find(c_securePasswordKey);
    if (found == map.end() || found->second.size() < c_securePasswordMinimum)
        return GfString();
    return GfString(found->second);
}

void SetupPanelHost::invalidateScreen()
{
    m_panel.invalidateScreen();
}

void SetupPanelHost::sendFocusColor(int code, uint32_t colour)
{
    m_panel.focus().sendToFocusColor(code, colour);
}

bool SetupPanelHost::hasPopup(const GfString& popup)
{
    return m_panel.hasPopup(popup, GfString());
}

void SetupPanelHost::detachPopup(const GfString& popup)
{
    m_panel.detachPopup(popup, GfString(), true);
}

int SetupPanelHost::screenWidth()
{
    return m_panel.screenWidth();
}

int SetupPanelHost::screenHeight()
{
    return m_panel.screenHeight();
}

void SetupPanelHost::showKeyboard(
    const GfString& popup, const char* initial, const char* prompt, void* owner, SetupKeyboardDone done)
{
    // An aborted entry keeps the stored value: only a finished one is handed on.
    m_panel.keyboard().router().showKeyboard(popup, initial, prompt, owner, done, nullptr);
}

void SetupPanelHost::setLevelValue(uint16_t level, uint8_t value)
{
    nVariant variant;
    variant.setUByte(value);
    LevelDispatcher::getInstance()->setLevelValue(c_setupPort, level, &variant, true);
}

bool SetupPanelHost::getLevelValue(uint16_t level, uint8_t& value)
{
    nVariant variant;
    if (LevelDispatcher::getInstance()->getLevelValue(c_setupPort, level, &variant) != 0)
        return false;
    value = static_cast<uint8_t>(variant.toUInt());
    return true;
}

void SetupPanelHost::noteUserActivity()
{
    m_panel.noteUserActivity();
}

void SetupPanelHost::flipBack()
{
    m_panel.flipToPage(GfString(), true, true, GfString(), 0, c_flipTime, false);
}

void SetupPanelHost::showKeyboard(const GfString& popup, const char* initial, const char* prompt, void* owner,
    EntryCallback done, EntryCallback abort)
{
    m_panel.keyboard().router().showKeyboard(popup, initial, prompt, owner, done, abort);
}
