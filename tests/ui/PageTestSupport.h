// Shared pieces of the page and popup tests: a panel that records what pages
// and popups ask of it, a popup view that records its switches, a router that
// keeps the strings and popup reports sent to the master in one ordered list,
// and a fixture with a page, popups on a timer manager that never runs (the
// tests tick the effects themselves).
#pragma once

#include "UiTestSupport.h"
#include "base/TimerManager.h"
#include "event/Event.h"
#include "event/StringCommandDispatcher.h"
#include "ui/panel/Page.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Popup.h"
#include "ui/views/PopupViewInterface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pagetest {

// Flip and popup requests are only written down, each as one string in calls; no page or popup is
// touched, so a test that needs the real effect calls the Page itself. Questions such as
// currentPage or flipsLocked are answered from the atomics below, which a test sets directly.
class RecordingPagePanel : public PagePanelInterface {
public:
    const PanelServices& services() const override { return app.get(); }
    // Flipping to "Main" with pushPrevious, effect "slide", direction 3 and time 20 records "flip
    // Main push slide 3 20". An empty effect leaves two spaces in a row, and the two unnamed flags
    // leave no trace.
    void flipToPage(const GfString& name, bool pushPrevious, bool, const GfString& effect, uint32_t direction,
        uint32_t time, bool) override
    {
        record("flip " + std::string(name) + (pushPrevious ? " push" : " forget") + " " + std::string(effect) + " "
            + std::to_string(direction) + " " + std::to_string(time));
    }
    // Popup "Ask" on page "Main" gives "show Ask Main", with " notify" added when that flag is
    // set. An empty page name still leaves its separating space, which an expected string has to
    // contain.
    void attachPopup(const GfString& popup, const GfString& page, bool notify) override
    {
        record("show " + std::string(popup) + " " + std::string(page) + (notify ? " notify" : ""));
    }
    void detachPopup(const GfString& popup, const GfString& page, bool notify) override
    {
        record("hide " + std::string(popup) + " " + std::string(page) + (notify ? " notify" : ""));
    }
    void togglePopup(const GfString& popup, const GfString& page, bool notify) override
    {
        record("toggle " + std::string(popup) + " " + std::string(page) + (notify ? " notify" : ""));
    }
    void closePopupGroup(const GfString& group, bool notify) override
    {
        record("group " + std::string(group) + (notify ? " notify" : ""));
    }
    void clearAllPopups(const GfString& page, bool notify) override
    {
        record("clear " + std::string(page) + (notify ? " notify" : ""));
    }
    void detachPopupAnywhere(const GfString& popup, bool notify) override
    {
        record("anywhere " + std::string(popup) + (notify ? " notify" : ""));
    }
    Page* currentPage() override { return current.load(); }
    bool flipsLocked() override { return locked.load(); }
    int popupReportMode() override { return reportMode.load(); }
    bool pageTrack() override { return track.load(); }
    void setInputFocus(Popup* popup) override { focus.store(popup); }
    void releaseInputFocus(Popup* popup) override
    {
        Popup* expected = popup;
        // Clears the focus only if this popup still holds it, so a late release by one popup does
        // not take the focus from another that got it since. The exchange overwrites its first
        // argument on failure, hence the local copy.
        focus.compare_exchange_strong(expected, nullptr);
    }
    // Takes ownership: the event must come from new, and the caller must not use it afterwards.
    // Its type is read before the delete, and the lock is already released when the destructor
    // runs.
    void postEvent(Event* event) override
    {
        {
            std::lock_guard lock(m_mutex);
            postedTypes.push_back(event->getType());
        }
        delete event;
    }

    // Hands over the calls recorded so far and leaves the list empty, so the next call returns
    // just what came in between. The result is moved out while the lock is still held.
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_mutex);
        return std::move(calls);
    }

    // Not owned. The fixture points it at its page, and a test may store another one.
    std::atomic<Page*> current { nullptr };
    std::atomic<int> reportMode { 0 };
    std::atomic<bool> track { true };
    std::atomic<bool> locked { false };
    std::atomic<Popup*> focus { nullptr };
    // Filled under m_mutex, but a direct read takes no lock, so read it once nothing can post any
    // more.
    std::vector<Event::EventType> postedTypes;
    std::vector<std::string> calls;
    uitest::AppServices app;

private:
    void record(std::string call)
    {
        std::lock_guard lock(m_mutex);
        calls.push_back(std::move(call));
    }
    std::mutex m_mutex;
};

class RecordingPopupView : public ModelView, public PopupViewInterface {
public:
    // Showing returns false whatever the test has set; hiding returns needSnapshot, which lets a
    // test choose the answer its popup gets.
    bool setOnScreen(bool on) override
    {
        onScreen.store(on);
        // Counts calls, not changes: two calls in a row with true make onCount 2.
        ++(on ? onCount : offCount);
        return on ? false : needSnapshot;
    }
    bool isOnScreen() const override { return onScreen.load(); }
    void setEffect(bool on) override { effect = on; }
    void createSnapshot(bool flatten) override
    {
        // The first snapshot wins until it is released: createSnapshot(true) followed by
        // createSnapshot(false) leaves flattened true. Releasing does not reset flattened, so it
        // means something only while snapshot is true.
        if (!snapshot) {
            snapshot = true;
            flattened = flatten;
        }
    }
    void releaseSnapshot() override { snapshot = false; }
    void timerReset() override { ++resets; }
    void stopTimer() override { ++stops; }
    void invalidate() override { ++invalidates; }

    // A plain bool, unlike the fields below: set it before another thread can use the view.
    bool needSnapshot = false;
    std::atomic<bool> onScreen { false };
    std::atomic<bool> effect { false };
    std::atomic<bool> snapshot { false };
    std::atomic<bool> flattened { false };
    std::atomic<int> onCount { 0 };
    std::atomic<int> offCount { 0 };
    std::atomic<int> resets { 0 };
    std::atomic<int> stops { 0 };
    std::atomic<int> invalidates { 0 };
};

// The strings and popup reports to the master, in the order sent.
class MasterRouter : public Router {
public:
    // Recorded as port and text, so "Hi" on port 1 becomes "1:Hi". The text must not be null here,
    // while customEvent accepts a null one.
    int stringInput(uint16_t port, const nStringVariant* text) override
    {
        std::lock_guard lock(m_mutex);
        sent.push_back(std::to_string(port) + ":" + std::string(text->view()));
        return 0;
    }
    // Event 5 on port 1 with flag 0, values 2 and 3 and text "Ask" becomes "1:5 0 2,3 Ask". A null
    // text gives an empty one, so the entry then ends in a space. The unnamed arguments are not
    // recorded.
    int customEvent(uint16_t port, uint16_t, uint16_t eventId, uint16_t flag, int32_t value1, int32_t value2, int32_t,
        const nStringVariant* text) override
    {
        std::lock_guard lock(m_mutex);
        sent.push_back(std::to_string(port) + ":" + std::to_string(eventId) + " " + std::to_string(flag) + " "
            + std::to_string(value1) + "," + std::to_string(value2) + " "
            + (text ? std::string(text->view()) : std::string()));
        return 0;
    }
    // Empties the list as it returns it. Strings and events share this one list, so their order
    // relative to each other can be checked.
    std::vector<std::string> taken()
    {
        std::lock_guard lock(m_mutex);
        return std::move(sent);
    }

    std::vector<std::string> sent;

private:
    std::mutex m_mutex;
};

// Model parameters are set as text, so the number is passed in decimal.
inline void setNumber(Model& model, int token, int value)
{
    model.setParameterNoScale(token, std::to_string(value).c_str(), nullptr);
}

// The timer manager and the panel are declared before the page and the popups, so they outlive
// them even when members are destroyed without TearDown having cleared them.
class PageTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The panel and the router are in place before the first page is made and becomes current,
        // so nothing the page does from then on misses them.
        PagePanelInterface::set(&pagePanel);
        StringCommandDispatcher::getInstance()->registerRouter(&master, 1);
        page = makePage("Main");
        page->setCurrent(true);
        pagePanel.current.store(page.get());
    }
    void TearDown() override
    {
        // Both registrations point at members of this fixture and must be gone before it is
        // destroyed. They are withdrawn first, so what popups and page do while being destroyed is
        // not recorded.
        StringCommandDispatcher::getInstance()->unregisterRouter(&master, 1);
        PagePanelInterface::set(nullptr);
        // Popups go before the page, so one that is still attached is destroyed while its page
        // exists.
        popups.clear();
        page.reset();
        UiTest::TearDown();
    }

    // An 800 x 480 page with a single state, number 0. The caller owns it; it is neither made
    // current nor given a view.
    std::unique_ptr<Page> makePage(const char* name)
    {
        auto made = std::make_unique<Page>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        setNumber(*made, Page::PageWidth, 800);
        setNumber(*made, Page::PageHeight, 480);
        made->addState(std::make_unique<State>(made.get()), 0);
        return made;
    }

    // A popup at (left, top) of w x h with a recording view.
    Popup* makePopup(const char* name, int l, int t, int w, int h, const char* group = "")
    {
        Popup* made = makeBarePopup(name, l, t, w, h, group);
        auto view = std::make_unique<RecordingPopupView>();
        // The plain pointer is kept before ownership moves to the popup. It stays valid as long as
        // the popup keeps this view.
        views.push_back(view.get());
        made->setPopupView(std::move(view));
        return made;
    }
    // The same without a view.
    Popup* makeBarePopup(const char* name, int l, int t, int w, int h, const char* group = "")
    {
        auto made = std::make_unique<Popup>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        setNumber(*made, Page::PageLeft, l);
        setNumber(*made, Page::PageTop, t);
        setNumber(*made, Page::PageWidth, w);
        setNumber(*made, Page::PageHeight, h);
        made->setParameterNoScale(Page::Group, group, nullptr);
        made->addState(std::make_unique<State>(made.get()), 0);
        popups.push_back(std::move(made));
        // The pointer stays good when more popups are added: a growing vector moves the
        // unique_ptrs, not the popups they own.
        return popups.back().get();
    }
    // For popups from makePopup only, as the result of the cast is used unchecked.
    RecordingPopupView& viewOf(Popup* popup) { return *dynamic_cast<RecordingPopupView*>(popup->getPopupView()); }

    // Effect timer ticks, as the fast timer thread would fire them.
    static void tick(Popup* popup, int count = 1)
    {
        // The ticks run on the calling thread, so when tick returns their work on the popup is
        // done and can be checked at once.
        for (int i = 0; i < count; ++i)
            popup->timerDone(Popup::c_effectTimerId);
    }

    // Never started: the tests fire the timers.
    TimerManager timers;
    RecordingPagePanel pagePanel;
    MasterRouter master;
    std::unique_ptr<Page> page;
    std::vector<std::unique_ptr<Popup>> popups;
    std::vector<RecordingPopupView*> views;
};

} // namespace pagetest
