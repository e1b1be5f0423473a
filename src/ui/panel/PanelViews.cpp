#include "ui/panel/PanelViewLink.h"

#include "ui/panel/Panel.h"

#include "base/Logger.h"
#include "command/CommandParser.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "graphics/GfGraphic.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "ui/panel/Page.h"
#include "ui/panel/SetupPopupNames.h"
#include "ui/views/PageView.h"

namespace {

PageView* pageViewOf(Page* page)
{
    return page != nullptr ? dynamic_cast<PageView*>(page->getView()) : nullptr;
}

} // namespace

void Panel::initServices()
{
    m_views.blinkManager().setRate(m_setup.feedbackBlinkRate);
    m_views.marqueeManager().init();
    // The keyboard popups' keys reach it from now on.
    m_keyboard.router();
    m_keyboard.installKeyHandlers();
}

void Panel::checkCalibration()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || !phal->isTaveloS() || touchCalibrated())
        return;
    Logger::Instance()->Log(
        LogCat::Page, LogLevel::Error, "Panel::init() Could not read calibration settings from NvRAM");
    if (InputManager* input = InputManager::of(phal->getInputManager()))
        input->showLostCalibrationWarning();
}

void PanelViewLink::setBlinking(Button* button, bool on)
{
    if (on)
        m_blink.addButton(button);
    else
        m_blink.removeButton(button);
}

void PanelViewLink::setMarquee(Button* button, bool on)
{
    if (on)
        m_marquee.addButton(button);
    else
        m_marquee.removeButton(button);
}

void PanelViewLink::command(uint16_t port, const GfString& text) const
{
    CommandParser* parser = m_commandParser.load();
    if (parser == nullptr) {
        // Not the text: a keyboard entry's may be a password.
        Logger::Instance()->Log(LogCat::Page, LogLevel::Error,
            "PanelViewLink::command no command parser: a command on port %u dropped", port);
        return;
    }
    parser->command(port, text);
}

void PanelViewLink::runCommand(const GfString& text)
{
    command(1, text);
}

GfString PanelViewLink::passwordPopupName(bool numeric)
{
    SetupInterface& names = setupPopupNames(m_services.setup);
    GfString name = numeric ? names.getPrivateKeypadPopupName() : names.getPrivateKeyboardPopupName();
    m_store.resolvePopupName(name);
    return name;
}

GfString PanelViewLink::resolvedPopupName(const GfString& name)
{
    GfString resolved = name;
    m_store.resolvePopupName(resolved);
    return resolved;
}

void PanelViewLink::showPasswordPrompt(const GfString& popup, ButtonView*, PromptDone done)
{
    m_keyboard.openPasswordEntry(popup, std::move(done));
}

void PanelViewLink::updateVideoWindows(bool force)
{
    if (!m_videoWindowsDirty.exchange(false) && !force)
        return;
    if (PageView* view = pageViewOf(m_pages.currentPage())) {
        bool used[View::c_videoWindowCount] = {};
        view->placeVideoWindows(used);
    }
}

void PanelViewLink::updateMediaFills(bool force)
{
    if (!m_mediaFillsDirty.exchange(false) && !force)
        return;
    if (PageView* view = pageViewOf(m_pages.currentPage()))
        view->updateMediaFills();
}

void Panel::flipped(Page*)
{
    // The sound of the page left stops, unless it may be the touch's beep.
    SoundManagerInterface* sound = m_services.soundManager.get();
    if (sound != nullptr && LocalInfo::getInstance()->get(&LocalRecord::singleBeep) == 0)
        sound->stopSound();
    m_views.updateVideoWindows(true);
    m_views.updateMediaFills(true);
}

KeyboardRouter* PanelViewLink::textEntryRouter()
{
    return &m_keyboard.router();
}

void Panel::sendToFocus(uint32_t channel, uint32_t state, const GfString& text)
{
    m_focus.sendToFocus(channel, state, text);
}

void Panel::invalidateScreen()
{
    GfGraphic::getInstance()->SetAllInvalid();
}

bool Panel::isCurrentPage(const GfString& name) const
{
    return m_flipper.isCurrentPage(name);
}

Page* Panel::unwindPreviousPageToUserPage()
{
    return m_flipper.unwindPreviousPageToUserPage();
}
