#include "ui/panel/ExtButtonManager.h"

#include "base/Logger.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/MouseEvent.h"
#include "event/SensorEvent.h"
#include "loader/PanelCodeMap.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelKeyboard.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/PanelText.h"
#include "ui/views/View.h"
#include "ui/widgets/ExtButton.h"
#include "ui/widgets/State.h"
#include "xml/XmlScale.h"

#include <string>

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

Logger* log()
{
    return Logger::Instance();
}

// The table entry of a number: 0 acts as 1.
int indexOf(int number)
{
    return number == 0 ? 0 : number - 1;
}

} // namespace

ExtButtonManager::ExtButtonManager(
    PanelPageStore& store, PanelPageControl& pages, PanelPower& power, PanelKeyboard& keyboard, TimerManager& timers)
    : TimerInterface(timers)
    , m_store(store)
    , m_pages(pages)
    , m_power(power)
    , m_keyboard(keyboard)
{
}

ExtButtonManager::~ExtButtonManager()
{
    timerStop(c_holdTimer);
}

void ExtButtonManager::addButton(const ExternalButtonRecord& record)
{
    auto button = std::make_unique<ExtButton>();
    button->addState(std::make_unique<State>(button.get()), 0);
    button->addState(std::make_unique<State>(button.get()), 1);
    XmlAttributes attributes;
    GfString flyout;
    bool hasFlyout = false;
    for (const XmlElementRecord& element : record.elements) {
        if (element.id == PanelButtonCode::Ft) {
            flyout = element.text;
            hasFlyout = true;
            continue;
        }
        element.toAttributes(attributes);
        button->setParameter(element.id, element.text.c_str(), &attributes, c_FixedOne, c_FixedOne);
    }
    if (hasFlyout)
        addFlyout(*button, flyout);
    addExtButton(std::move(button), record.pageName);
}

void ExtButtonManager::addExtButton(std::unique_ptr<ExtButton> button, const GfString& pageName)
{
    const int number = button->getButtonIndex();
    if (PHAL* phal = platform())
        phal->externalButtonChannel(number * 65536 + button->getChannelCode());
    if (number < 1 || number > c_buttonCount) {
        log()->Log(LogCat::Button, LogLevel::Warn, "ExtButtonManager::addExtButton number %d refused", number);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Table* table = &m_defaultTable;
    if (!pageName.empty()) {
        auto& own = m_pageTables[pageName];
        if (!own)
            own = std::make_unique<Table>(m_defaultTable);
        table = own.get();
    }
    (*table)[static_cast<size_t>(number - 1)] = button.get();
    button->realize();
    m_buttons.push_back(std::move(button));
}

void ExtButtonManager::addFlyout(ExtButton& button, const GfString& text)
{
    PHAL* phal = platform();
    const int code = phal ? phal->getExternalButtonFlyoutCode(button.getButtonIndex()) : 0;
    if (code == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_flyoutTexts[code] = text;
    log()->Print("ExtButtonManager::addFlyout(), adding external button ID = %d, to addr code = %d, with text = %s",
        button.getButtonIndex(), code, text.c_str());
}

void ExtButtonManager::initViews()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& button : m_buttons)
        if (!button->getView())
            button->createView(nullptr);
    showTable(m_currentTable, true);
}

void ExtButtonManager::initFlyout()
{
    std::map<int, GfString> texts;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        texts = m_flyoutTexts;
    }
    for (const auto& [code, text] : texts) {
        const GfString command = GfString("^TXT-") + std::to_string(code).c_str() + ",0," + text;
        CommandParser::getInstance()->command(0, command);
        log()->Print("ExtButtonManager::initFlyout() command = %s", command.c_str());
    }
}

void ExtButtonManager::showTable(Table* table, bool on)
{
    for (ExtButton* button : *table) {
        auto* view = button ? dynamic_cast<View*>(button->getView()) : nullptr;
        if (!view)
            continue;
        view->setOnScreen(on);
        if (on)
            view->invalidate();
    }
}

void ExtButtonManager::setPage(Page* page)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Table* next = &m_defaultTable;
    if (page) {
        auto it = m_pageTables.find(page->getName());
        if (it != m_pageTables.end())
            next = it->second.get();
    }
    if (next == m_currentTable)
        return;
    showTable(m_currentTable, false);
    m_currentTable = next;
    showTable(m_currentTable, true);
}

ExtButton* ExtButtonManager::current(int number)
{
    const int i = indexOf(number);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return i >= 0 && i < c_buttonCount ? (*m_currentTable)[static_cast<size_t>(i)] : nullptr;
}

void ExtButtonManager::holdSleep(bool hold)
{
    PHAL* phal = platform();
    SleepManager* sleep = phal ? phal->getSleepManager() : nullptr;
    if (!sleep)
        return;
    if (hold)
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
    else
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
}

void ExtButtonManager::doPush(int number)
{
    log()->Log(LogCat::Button, LogLevel::Diag, "doPush: Ext Push %d", number);
    PHAL* phal = platform();
    ExtButton* button = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_holdButton = number;
        if (timerStop(c_holdTimer))
            m_holdTime = 0;
        const int i = indexOf(number);
        if (i < 0 || i >= c_buttonCount)
            return;
        if (m_activeCount == 0 && !m_flyoutHold)
            holdSleep(true);
        const bool flyout = phal && phal->getExternalButtonFlyoutCode(i + 1) != 0
            && phal->supportsExternalButtonFlyout() && LocalInfo::getInstance()->get(&LocalRecord::flyoutEnable) != 0;
        if (flyout) {
            Page* page = m_pages.currentPage();
            Popup* popup = m_store.getPopup(c_flyoutPopup);
            if (page && popup && page->hasPopup(popup)) {
                log()->Log(LogCat::Button, LogLevel::Diag, "Flyout already opened.");
                m_pages.showPopup(c_flyoutPopup, GfString(), true);
            } else {
                m_power.noteUserActivity();
                log()->Log(LogCat::Button, LogLevel::Diag, "Flyout is currently closed.");
                m_pages.showPopup(c_flyoutPopup, GfString(), true);
                // The push only opened the flyout: it is not counted, and its
                // release (ignored) lets the panel sleep again.
                if (m_activeCount == 0)
                    m_flyoutHold = true;
                return;
            }
        }
        ++m_activeCount;
        // The count owns the panel's hold from now on.
        m_flyoutHold = false;
        button = (*m_currentTable)[static_cast<size_t>(i)];
        m_activeButton = button;
        if (!button)
            return;
        m_holdTime = phal ? phal->getExternalButtonHoldTime(m_holdButton) : 0;
    }
    if (phal && phal->isExternalButtonSensor(button->getChannelPort(), button->getChannelCode())) {
        App::getInstance()->postEvent(new SensorEvent(Event::SensorButton, 1, 1));
        return;
    }
    m_power.noteUserActivity();
    int hold;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        hold = m_holdTime;
    }
    if (hold == 0)
        momentaryPush(*button, number);
    else
        timerStart(static_cast<uint32_t>(hold) * 100, 1, c_holdTimer);
}

void ExtButtonManager::toControllers(ExtButton& button, uint32_t type)
{
    auto* view = dynamic_cast<View*>(button.getView());
    if (!view)
        return;
    MouseEvent event(static_cast<Event::EventType>(type), EventPoint {}, 0);
    view->dispatchToControllers(&event);
}

void ExtButtonManager::momentaryPush(ExtButton& button, int number)
{
    if (m_keyboard.router().hasKeypadFocus()) {
        PHAL* phal = platform();
        const int channel = phal ? phal->externalButtonChannel(number) : 0;
        ChannelDispatcher::getInstance()->sendChannel(0, static_cast<uint16_t>(channel & 0xFFFF), 1, nullptr);
        return;
    }
    if (!button.isEnabled())
        return;
    toControllers(button, Event::TouchPress);
    if (LocalInfo::getInstance()->get(&LocalRecord::functionShow) != 0 && m_store.isPopup(c_functionPopup)) {
        PanelText::setButtonText(std::to_string(number).c_str(), c_functionNumberAddress);
        PanelText::setButtonText(std::to_string(button.getChannelCode()).c_str(), c_functionChannelAddress);
        m_pages.showPopup(c_functionPopup, GfString(), true);
    }
}

void ExtButtonManager::release(ExtButton& button, int number)
{
    if (m_keyboard.router().hasKeypadFocus()) {
        PHAL* phal = platform();
        const int channel = phal ? phal->externalButtonChannel(number) : 0;
        ChannelDispatcher::getInstance()->sendChannel(0, static_cast<uint16_t>(channel & 0xFFFF), 0, nullptr);
        return;
    }
    toControllers(button, Event::TouchRelease);
}

void ExtButtonManager::doRelease(int number)
{
    log()->Log(LogCat::Button, LogLevel::Diag, "doRelease: Ext Release %d", number);
    PHAL* phal = platform();
    ExtButton* button = nullptr;
    bool early = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const int i = indexOf(number);
        if (i < 0 || i >= c_buttonCount)
            return;
        if (m_activeCount == 0) {
            log()->Log(LogCat::Button, LogLevel::Diag, "Ignoring release w/o active button count");
            // Only the flyout's push held the panel awake without a count: a
            // stray release must not let go of another part's hold.
            if (m_flyoutHold)
                holdSleep(false);
            m_flyoutHold = false;
            return;
        }
        if (--m_activeCount == 0)
            holdSleep(false);
        button = m_activeButton ? m_activeButton : (*m_currentTable)[static_cast<size_t>(i)];
        m_activeButton = nullptr;
        if (!button)
            return;
        if (!(phal && phal->isExternalButtonSensor(button->getChannelPort(), button->getChannelCode()))
            && m_holdTime != 0 && number == m_holdButton && isTimerRunning(c_holdTimer)) {
            timerStop(c_holdTimer);
            m_holdButton = 0;
            m_holdTime = 0;
            early = true;
        }
    }
    if (phal && phal->isExternalButtonSensor(button->getChannelPort(), button->getChannelCode())) {
        App::getInstance()->postEvent(new SensorEvent(Event::SensorButton, 0, 1));
        return;
    }
    if (early) {
        if (phal)
            phal->doExternalButtonMomentaryAction(number);
        momentaryPush(*button, number);
    }
    release(*button, number);
}

void ExtButtonManager::timerDone(int id)
{
    if (id != c_holdTimer)
        return;
    int number;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        number = m_holdButton;
        m_holdButton = 0;
        m_holdTime = 0;
    }
    if (PHAL* phal = platform())
        phal->doExternalButtonHoldAction(number);
}
