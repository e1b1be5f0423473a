// The panel's keyboard side: the system keyboard and keypad entry
// (KeyboardRouter) and the password prompt it completes, the key-string
// player of "^VKS" and the remote desktop's mouse router.
#pragma once

#include "base/TimerInterface.h"
#include "ui/controllers/SendCommandKeyboardHandler.h"
#include "ui/panel/MouseRouter.h"
#include "ui/panel/MouseRouterSource.h"
#include "ui/views/ViewPanelInterface.h"

#include <memory>
#include <mutex>
#include <string_view>

class KeyboardRouter;
class Model;
class PanelFocus;
class PanelPageControl;
class PanelPageStore;
class PanelViewLink;
class TimerManager;

class PanelKeyboard final : public MouseRouterSource {
public:
    using PromptDone = ViewPanelInterface::PromptDone;

    // The popups come from the store and pages, the text fields' focus from
    // focus, the parser its commands go to from views; the router's timers
    // from timers.
    PanelKeyboard(PanelPageStore& store, PanelPageControl& pages, PanelFocus& focus, const PanelViewLink& views,
        TimerManager& timers = programTimers())
        : m_store(store)
        , m_pages(pages)
        , m_focus(focus)
        , m_views(views)
        , m_timers(&timers)
    {
    }
    PanelKeyboard(const PanelKeyboard&) = delete;
    PanelKeyboard& operator=(const PanelKeyboard&) = delete;

    // Made on first use (it joins the port-0 channels then), on the timers
    // set before.
    KeyboardRouter& router();
    void setTimers(TimerManager& timers) { m_timers = &timers; }
    // The prompt's text goes to done once entered; an abandoned one drops it.
    void openPasswordEntry(const GfString& popup, PromptDone done);

    // The key-string player and the mouse router on the program's port-0
    // channels, made once (by init).
    void installKeyHandlers();
    // The key string played as key presses; nothing before installKeyHandlers.
    void playKeyString(std::string_view keys);
    MouseRouter* mouseRouter() const override { return m_mouseRouter.get(); }

    // A command of the keyboard router on port 0, to the panel's parser.
    void runCommand(const GfString& text);
    // Whether the input focus is on a text field, which then edits the keys.
    bool textFieldHasFocus() const;
    // The entry button of a keyboard popup (port 0, address 5); null when none.
    Model* field(const GfString& popup) const;
    // The panel's services, as its views have them.
    const PanelServices& services() const;

private:
    struct RouterDeleter {
        void operator()(KeyboardRouter* router) const;
    };
    static void passwordEntered(void* owner, const char* text);
    static void passwordAbandoned(void* owner, const char* text);

    PanelPageStore& m_store;
    PanelPageControl& m_pages;
    PanelFocus& m_focus;
    const PanelViewLink& m_views;
    std::unique_ptr<SendCommandKeyboardHandler> m_keyStringPlayer;
    std::unique_ptr<MouseRouter> m_mouseRouter;
    std::mutex m_routerMutex;
    TimerManager* m_timers; // never null
    std::unique_ptr<KeyboardRouter, RouterDeleter> m_router;
    std::mutex m_passwordMutex;
    PromptDone m_passwordDone;
};
