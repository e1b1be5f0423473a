// The panel's hard buttons, up to 60 numbered from 1: the project's
// external-button file gives each one an ExtButton, in a default set and in
// sets of single pages. The manager switches the set with the page and turns
// pushes and releases into the button's ordinary touch handling, with the
// board's hold time, a keypad mode that sends plain channels, the flyout
// popup that names the buttons' functions and the popup that shows which
// button was pressed.
//
// Threads: pushes, releases, page changes and the file's buttons come on the
// event loop and the start-up thread (which ends before the loop starts);
// the hold timer fires on the timer thread. One mutex guards the fields; the
// buttons' controllers, the popups and the platform are called without it.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "loader/ExternalButtonReceiver.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ExtButton;
class Page;
class PanelKeyboard;
class PanelPageControl;
class PanelPageStore;
class PanelPower;

class ExtButtonManager : public TimerInterface, public ExternalButtonReceiver {
public:
    static constexpr int c_buttonCount = 60;
    static constexpr int c_holdTimer = 500;
    static constexpr const char* c_flyoutPopup = "__extButtonFlyout";
    static constexpr const char* c_functionPopup = "__extButFuncShow";
    static constexpr uint32_t c_functionNumberAddress = 494;
    static constexpr uint32_t c_functionChannelAddress = 495;

    // The popups come from the store and pages; a push wakes the panel
    // through power; the keypad focus is the keyboard router's. timers: the
    // timer manager.
    ExtButtonManager(PanelPageStore& store, PanelPageControl& pages, PanelPower& power, PanelKeyboard& keyboard,
        TimerManager& timers = programTimers());
    ~ExtButtonManager() override;
    ExtButtonManager(const ExtButtonManager&) = delete;
    ExtButtonManager& operator=(const ExtButtonManager&) = delete;

    // The file's reader: the button with its two states and its elements.
    void addButton(const ExternalButtonRecord& record) override;
    void addExtButton(std::unique_ptr<ExtButton> button, const GfString& pageName);
    void addFlyout(ExtButton& button, const GfString& text);

    // After the project is loaded.
    void initViews();
    void initFlyout();
    // The page that becomes current.
    void setPage(Page* page);

    void doPush(int number);
    void doRelease(int number);
    void timerDone(int id) override;

    // The button of number n in the set in force; null for none.
    ExtButton* current(int number);

private:
    using Table = std::array<ExtButton*, c_buttonCount>;

    void momentaryPush(ExtButton& button, int number);
    void release(ExtButton& button, int number);
    void showTable(Table* table, bool on);
    static void toControllers(ExtButton& button, uint32_t type);
    void holdSleep(bool hold);

    PanelPageStore& m_store;
    PanelPageControl& m_pages;
    PanelPower& m_power;
    PanelKeyboard& m_keyboard;
    std::recursive_mutex m_mutex;
    std::map<GfString, std::unique_ptr<Table>> m_pageTables;
    Table m_defaultTable {};
    Table* m_currentTable = &m_defaultTable;
    std::vector<std::unique_ptr<ExtButton>> m_buttons;
    int m_holdButton = 0;
    int m_holdTime = 0;
    ExtButton* m_activeButton = nullptr;
    uint8_t m_activeCount = 0;
    // The flyout's uncounted push holds the panel awake until a release.
    bool m_flyoutHold = false;
    std::map<int, GfString> m_flyoutTexts;
};
