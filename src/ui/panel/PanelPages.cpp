#include "ui/panel/Panel.h"

#include "ui/panel/ExtButtonManager.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "core/App.h"
#include "core/PictureViewInterface.h"
#include "core/SetupInterface.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "kv/kvStepTrace.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/Page.h"
#include "ui/panel/PageFlipLock.h"
#include "ui/panel/Popup.h"
#include "ui/panel/SetupPopupNames.h"
#include "ui/views/View.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

bool Panel::flip(const GfString& name, bool pushPrevious, bool sendTracking)
{
    return m_flipper.flipToPage(name, pushPrevious, sendTracking);
}

void Panel::flipToPage(const GfString& name, bool pushPrevious, bool sendTracking, const GfString& effectName,
    uint32_t direction, uint32_t duration, bool flag)
{
    kvStepMark(KvStep::Flip);
    // The view switch starts the transition, under the drawing lock.
    m_transitions.request(effectName, direction, duration, flag);
    flip(name, pushPrevious, sendTracking);
    m_transitions.cancel();
}

Page* Panel::currentPage()
{
    return m_flipper.currentPage();
}

void Panel::leavingPage()
{
    // Its stop flips back to the page it was started from.
    if (PictureViewInterface* viewer = m_services.pictureView.get(); viewer && viewer->isRunning())
        viewer->stopPictureView();
}

void Panel::flipStarting(const GfString& name)
{
    // The picture frame's own page keeps the idle countdown where it was.
    PictureViewInterface* viewer = m_services.pictureView.get();
    if (viewer == nullptr || name != viewer->getDisplayPageName())
        m_power.resetIdleTimer();
    // Loads queued for the page being left are dropped.
    if (DynamicImageInterface* images = DynamicImageInterface::get())
        images->clearResourceQueue();
}

void Panel::switchPages(Page* from, Page* to)
{
    PageFlipLock lock(from, to);
    // The old page is still in the drawing buffer: the transition takes it
    // before the new page becomes current.
    if (from != nullptr) {
        // A dark screen shows no transition.
        if (m_power.isDisplayInactive())
            m_transitions.cancel();
        else
            m_transitions.startRequested(from->getView());
        from->setCurrent(false);
    }
    to->setCurrent(true);
    m_input.extButtonManager()->setPage(to);
    if (from != nullptr) {
        if (auto* view = dynamic_cast<View*>(from->getView())) {
            view->setOnScreen(false);
        }
    }
    // The drawing thread sees the new page from its next pass, all of it
    // invalid; a page without a view leaves the screen as it was.
    ensureView(*to);
    if (auto* view = dynamic_cast<View*>(to->getView())) {
        GfGraphic::getInstance()->setPageView(view);
        view->setOnScreen(true);
    }
    m_focus.moveOnFlip(to);
}

// The mode the master set with "^PUN"; read without a lock, as the popups
// ask for it with their own locks held.
int Panel::popupReportMode()
{
    return static_cast<int>(m_device.popupNotifyMode());
}

bool Panel::pageTrack()
{
    return PagePanelInterface::pageTrack();
}

void Panel::sendString(const GfString& text)
{
    nStringVariant string(1);
    string = text.c_str();
    StringCommandDispatcher::getInstance()->sendString(1, &string);
}

Page* Panel::targetPage(const GfString& name)
{
    return name.empty() ? currentPage() : m_store.getPage(name);
}

bool Panel::showPopup(const GfString& popupName, const GfString& pageName, bool notify)
{
    log()->Log(LogCat::Page, LogLevel::Diag, "Panel::attachPopup %s @ %s", popupName.c_str(), pageName.c_str());
    if (m_flipper.flipsLocked()) {
        return false;
    }
    Popup* popup = m_store.getPopup(popupName);
    if (popup == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::attachPopup: popup %s does not exist", popupName.c_str());
        return false;
    }
    Page* page = targetPage(pageName);
    if (page == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::attachPopup: target page %s does not exist", pageName.c_str());
        return false;
    }
    ensureView(*popup);
    page->attachPopup(popup, notify);
    if (popup->hasNavFocusModel()) {
        rehomeNavFocus(page, popup);
    }
    return true;
}

// Views are made when a page or popup is first shown, once the drawing
// engine is up, so that pages never shown cost no view.
void Panel::ensureView(Page& page)
{
    if (page.getView() == nullptr)
        page.createView(nullptr);
}

bool Panel::hidePopup(const GfString& popupName, const GfString& pageName, bool notify)
{
    log()->Log(LogCat::Page, LogLevel::Diag, "Panel::detachPopup %s @ %s", popupName.c_str(), pageName.c_str());
    Popup* popup = m_store.getPopup(popupName);
    if (popup == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::detachPopup: popup %s does not exist", popupName.c_str());
        return false;
    }
    Page* page = targetPage(pageName);
    if (page == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::detachPopup: target page %s does not exist", pageName.c_str());
        return false;
    }
    if (!page->detachPopup(popup, true, notify)) {
        return false;
    }
    if (popup->hasNavFocusModel()) {
        rehomeNavFocus(page, page);
    }
    return true;
}

void Panel::attachPopup(const GfString& popup, const GfString& page, bool notify)
{
    showPopup(popup, page, notify);
}

void Panel::detachPopup(const GfString& popup, const GfString& page, bool notify)
{
    hidePopup(popup, page, notify);
}

void Panel::togglePopup(const GfString& popupName, const GfString& pageName, bool notify)
{
    log()->Log(LogCat::Page, LogLevel::Diag, "Panel::togglePopup %s @ %s", popupName.c_str(), pageName.c_str());
    if (m_flipper.flipsLocked()) {
        return;
    }
    Popup* popup = m_store.getPopup(popupName);
    if (popup == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::togglePopup: popup %s does not exist", popupName.c_str());
        return;
    }
    Page* page = targetPage(pageName);
    if (page == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::togglePopup: target page %s does not exist", pageName.c_str());
        return;
    }
    page->togglePopup(popup, true, notify);
}

void Panel::detachPopupAnywhere(const GfString& popupName, bool notify)
{
    log()->Log(LogCat::Page, LogLevel::Diag, "Panel::detachPopupAnywhere(%s)", popupName.c_str());
    Popup* popup = m_store.getPopup(popupName);
    if (popup == nullptr) {
        log()->Log(
            LogCat::Page, LogLevel::Warn, "Panel::detachPopupAnywhere: popup %s does not exist", popupName.c_str());
        return;
    }
    for (const auto& [name, page] : m_store.pages().entries()) {
        page->detachPopup(popup, true, notify);
    }
}

bool Panel::hasPopup(const GfString& popupName, const GfString& pageName)
{
    Popup* popup = popupName.empty() ? nullptr : m_store.getPopup(popupName);
    if (!popupName.empty() && popup == nullptr) {
        return false;
    }
    Page* page = targetPage(pageName);
    if (page == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::hasPopup: target page %s does not exist", pageName.c_str());
        return false;
    }
    return popup == nullptr ? page->getTopPopup() != nullptr : page->hasPopup(popup);
}

void Panel::clearAllPopups(const GfString& pageName, bool notify)
{
    log()->Log(LogCat::Page, LogLevel::Diag, "Panel::clearAllPopups %s", pageName.c_str());
    if (pageName.empty()) {
        for (const auto& [name, page] : m_store.pages().entries()) {
            page->clearPopups(notify);
            rehomeNavFocus(page, page);
        }
    } else if (Page* page = m_store.getPage(pageName)) {
        page->clearPopups(notify);
        rehomeNavFocus(page, page);
    }
}

void Panel::closePopupGroup(const GfString& group, bool notify)
{
    for (const auto& [name, page] : m_store.pages().entries()) {
        page->closePopupGroup(group, nullptr, notify);
    }
    if (Page* page = currentPage()) {
        m_focus.switchNavFocusToPage(page);
    }
}

bool Panel::setPopupGroup(const GfString& popupName, const GfString& group)
{
    Popup* popup = m_store.getPopup(popupName);
    if (popup == nullptr) {
        log()->Log(LogCat::Page, LogLevel::Warn, "Panel::setPopupGroup: popup %s does not exist", popupName.c_str());
        return false;
    }
    popup->setGroup(group);
    if (!group.empty()) {
        for (const auto& [name, page] : m_store.pages().entries()) {
            if (page->hasPopup(popup)) {
                page->closePopupGroup(group, popup, false);
            }
        }
    }
    return true;
}

void Panel::clearPopupGroup(const GfString& group)
{
    for (const auto& [name, popup] : m_store.popups().entries()) {
        if (popup->getGroup() == group) {
            popup->setGroup(GfString());
        }
    }
}

bool Panel::executePopupCommand(const char* popupName, CommandData& data)
{
    Popup* popup = popupName != nullptr ? m_store.getPopup(popupName) : nullptr;
    if (popup == nullptr) {
        return false;
    }
    popup->executeCommand(data);
    return true;
}

void Panel::init()
{
    log()->Log(LogCat::Page, LogLevel::Diag, "Panel::init Page=[%s]", m_setup.powerUpPage.c_str());
    const GfString wanted = m_setup.powerUpPage;
    m_setup.powerUpPage = m_store.pages().powerUpName(wanted);
    // A project that names a page it does not have would otherwise open the
    // setup page with no word why.
    if (m_setup.powerUpPage != wanted)
        log()->Log(LogCat::Page, LogLevel::Error, "Panel::init the power-up page [%s] does not exist: starting on [%s]",
            wanted.c_str(), m_setup.powerUpPage.c_str());
    initServices();
    for (const auto& [name, page] : m_store.pages().entries()) {
        page->clipToScreen();
    }
    m_platformPower.onIdleTimeout = [this] { idleSleep(); };
    m_input.extButtonManager()->initViews();
    m_input.extButtonManager()->initFlyout();
    flip(m_setup.powerUpPage, true, true);
    LocalInfo* local = LocalInfo::getInstance();
    if (local->get(&LocalRecord::setupPowerupPage) != 0) {
        local->setSetupPowerupPage(0);
        flip("__setup", true, true);
    }
    checkCalibration();
}

void Panel::showPowerUpPopups()
{
    // All are shown before one pass draws them: each show asks for the whole
    // screen, and a pass between two shows would draw every popup shown
    // before again while the next show waits for the drawing lock. A screen
    // whose drawing is off stays off.
    GfGraphic* graphic = GfGraphic::getInstance();
    const bool hold = graphic->isUpdateEnabled();
    if (hold)
        graphic->holdUpdate();
    const std::size_t count = m_setup.powerUpPopups.size();
    const uint64_t painted = graphic->paintedCount();
    std::size_t shown = 0;
    for (const GfString& name : m_setup.powerUpPopups) {
        // The program may be asked to end while a long list is shown.
        if (App::getInstance()->isExiting()) {
            log()->Log(LogCat::Page, LogLevel::Warn,
                "Panel::showPowerUpPopups the program ends: %zu of %zu power-up popups shown", shown, count);
            break;
        }
        showPopup(name, m_setup.powerUpPage, true);
        ++shown;
    }
    log()->Log(LogCat::Page, LogLevel::Diag,
        "Panel::showPowerUpPopups %zu of %zu power-up popups shown, %llu rectangles painted meanwhile", shown, count,
        static_cast<unsigned long long>(graphic->paintedCount() - painted));
    if (hold)
        graphic->releaseUpdate();
}

void Panel::idleSleep()
{
    log()->Log(LogCat::Input, LogLevel::Diag, "Panel::idleSleep()");
    // The picture frame takes the place of the idle page while it runs, and
    // is started in its place only on a lit screen: a sleeping panel goes
    // to the idle page.
    if (PictureViewInterface* viewer = m_services.pictureView.get()) {
        if (viewer->isRunning())
            return;
        SleepManager* sleep = m_platformPower.sleepManager();
        const bool lit = sleep != nullptr && (sleep->isFullOn() || sleep->isAutoDimmed());
        if (lit && viewer->startPictureView(0) == 0)
            return;
    }
    if (m_store.isPage(m_setup.idlePage) && touchCalibrated()) {
        flip(m_setup.idlePage, true, true);
    }
}
