// Pieces of the subpage tests: a panel that holds subpages and subpage sets
// for the viewers, a layout thread run by hand on a driven clock that
// records what it invalidates, and a fixture that builds subpages of
// coloured rectangles and viewers on a page.
#pragma once

#include "ViewTestSupport.h"

#include "ui/panel/Page.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/subpages/SubpageViewerButton.h"
#include "ui/views/SubpageView.h"
#include "ui/views/SubpageViewerButtonView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace subpagetest {

// Stands in for the panel through which viewers find subpages and sets, and owns both. The fixture
// below installs it before a test, fills it through its add functions and empties it afterwards. A
// test then drives a viewer by posting touches or commands, lets the hand-run layout thread
// process them, advances the clock with ticks and reads the resulting rectangles, layout record or
// events. Everything on that path happens on the test's own thread, so results are settled when a
// helper returns.
class SubpagePanel : public uitest::ScreenPanel {
public:
    SubpageGroup* subpageGroup(uint32_t id) override
    {
        // An unknown id gives null; find is used because operator[] would insert an empty entry.
        auto found = groups.find(id);
        return found == groups.end() ? nullptr : found->second.get();
    }
    Subpage* subpageById(uint32_t id) override
    {
        // The first match wins, so ids have to be unique across all sets of a test.
        for (auto& subpage : subpages) {
            if (subpage->getSubpageId() == id)
                return subpage.get();
        }
        return nullptr;
    }
    Subpage* subpageByName(const GfString& name) override
    {
        // Names follow the same rule as ids, which is why a second set needs its own prefix.
        for (auto& subpage : subpages) {
            if (subpage->getName() == name)
                return subpage.get();
        }
        return nullptr;
    }

    // Held by pointer, so references given out by addSubpage survive later growth of the vector.
    std::vector<std::unique_ptr<Subpage>> subpages;
    std::map<uint32_t, std::unique_ptr<SubpageGroup>> groups;
};

// Owns the page, the subpages, the buttons and the viewers of one test, and joins them to a layout
// thread that moves only when process or tick is called.
class SubpageTest : public viewtest::ViewTest {
protected:
    static constexpr uint16_t c_port = 5;
    static constexpr uint16_t c_address = 30;

    void SetUp() override
    {
        ViewTest::SetUp();
        ModelPanelInterface::set(&subpages);
        StringCommandDispatcher::getInstance()->registerRouter(&events, c_port);
        page = std::make_unique<Page>();
        // The first callback supplies the time, the second collects invalidated rectangles. The
        // vector has no lock, which is fine as long as the test's thread alone runs this layout
        // thread.
        thread = std::make_shared<SubpageLayoutThread>(
            [this] { return now.load(); }, [this](const GfRect& r) { invalidated.push_back(r); }, false);
    }
    void TearDown() override
    {
        // Viewers go first because they refer to the page, the sets and the layout thread, all of
        // which are released below.
        viewers.clear();
        StringCommandDispatcher::getInstance()->unregisterRouter(&events, c_port);
        thread.reset();
        // Sets are dropped before the subpages they list.
        subpages.groups.clear();
        subpages.subpages.clear();
        page.reset();
        ModelPanelInterface::set(nullptr);
        ViewTest::TearDown();
    }

    // A subpage of one colour, with buttons added by the caller.
    Subpage& addSubpage(const std::string& name, uint32_t id, int w, int h, GfRgb fill = 0xFF808080)
    {
        auto subpage = std::make_unique<Subpage>();
        subpage->setParameterNoScale(Page::PageName, name.c_str(), nullptr);
        subpage->setParameterNoScale(Page::PageId, std::to_string(id).c_str(), nullptr);
        subpage->setParameterNoScale(Page::PageWidth, std::to_string(w).c_str(), nullptr);
        subpage->setParameterNoScale(Page::PageHeight, std::to_string(h).c_str(), nullptr);
        subpage->addState(std::make_unique<State>(subpage.get()), 0);
        subpage->getState(0)->setFillColor(fill);
        // The panel takes ownership here; the returned reference stays good until the panel's list
        // is cleared.
        subpages.subpages.push_back(std::move(subpage));
        return *subpages.subpages.back();
    }
    // A button inside a subpage, relative to the subpage's corner.
    Button& addButtonTo(Subpage& subpage, int l, int t, int w, int h, uint16_t channel, GfRgb fill = 0xFF2060C0)
    {
        // The fixture keeps ownership of the button and the subpage receives only its address.
        buttons.push_back(makeButton(&subpage, l, t, w, h));
        Button& button = *buttons.back();
        // Port 1 with the given channel is what shows up in the traffic, for example "ch 1,7=1"
        // for channel 7.
        button.setParameterNoScale(Model::ChannelPort, "1", nullptr);
        button.setParameterNoScale(Model::ChannelCode, std::to_string(channel).c_str(), nullptr);
        button.setParameterNoScale(Button::FeedbackType, "momentary", nullptr);
        button.getState(0)->setFillColor(fill);
        button.getState(1)->setFillColor(0xFFE0E040);
        subpage.addButton(&button);
        return button;
    }
    // Subpages named prefix + "0".."<n-1>" of ids firstId.. in set id.
    SubpageGroup& addSet(uint32_t id, int n, int w, int h, uint32_t firstId = 1, const std::string& prefix = "s")
    {
        auto group = std::make_unique<SubpageGroup>(id, GfString("set"));
        for (int i = 0; i < n; ++i) {
            const uint32_t pageId = firstId + static_cast<uint32_t>(i);
            // Each subpage gets its own opaque shade: i = 0 gives 0xFF203040 and i = 1 gives
            // 0xFF406080. The alpha bits are already set, so a carry out of the colour bits for
            // large i cannot change them.
            addSubpage(prefix + std::to_string(i), pageId, w, h, 0xFF000000u | (0x203040u * (i + 1)));
            // The group stores ids, not pointers. With firstId 4 and n 3 it lists 4, 5 and 6,
            // which the panel resolves to subpages.
            group->addSubpage(pageId);
        }
        // Reusing a set id destroys the earlier group and leaves references to it dangling.
        subpages.groups[id] = std::move(group);
        return *subpages.groups[id];
    }
    // A viewer on the page with its tokens, its view made, on screen and
    // laid out.
    SubpageViewerButton& addViewer(
        int l, int t, int w, int h, std::vector<std::pair<int, std::string>> tokens, bool onScreen = true)
    {
        auto viewer = std::make_unique<SubpageViewerButton>(page.get());
        viewer->setParameterNoScale(Model::Left, std::to_string(l).c_str(), nullptr);
        viewer->setParameterNoScale(Model::Top, std::to_string(t).c_str(), nullptr);
        viewer->setParameterNoScale(Model::Width, std::to_string(w).c_str(), nullptr);
        viewer->setParameterNoScale(Model::Height, std::to_string(h).c_str(), nullptr);
        viewer->setParameterNoScale(Model::AddressPort, std::to_string(c_port).c_str(), nullptr);
        viewer->setParameterNoScale(Model::AddressCode, std::to_string(c_address).c_str(), nullptr);
        for (const auto& [token, text] : tokens)
            viewer->setParameterNoScale(token, text.c_str(), nullptr);
        viewer->addState(std::make_unique<State>(viewer.get()), 0);
        viewer->getState(0)->setFillColor(0xFF202020);
        // Has to precede createView; a viewer that was given no thread takes the shared program
        // one, whose timers the test does not control.
        viewer->useLayoutThread(thread);
        viewer->createView(nullptr);
        if (onScreen)
            viewer->getView()->setRect(viewer->getRect());
        if (onScreen)
            static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer->getView()))->setOnScreen(true);
        // Handles the requests queued while the view was made, so the layout record can be read at
        // once.
        thread->process();
        viewers.push_back(std::move(viewer));
        return *viewers.back();
    }
    // Returns a snapshot by value, so it must be fetched again after each action that may change
    // the layout.
    std::optional<SubpageLayoutData> record(const SubpageViewerButton& viewer) const { return thread->record(&viewer); }
    // Ticks of 33 ms on the driven clock.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock counts microseconds, so 33000 is one tick of 33 ms. Waiting requests are
            // processed before the tick so that it sees them.
            now += 33000;
            thread->process();
            thread->tick();
        }
    }
    void touch(SubpageViewerButton& viewer, uint32_t type, int x, int y, int id = 0)
    {
        const GfRect r = viewer.getRect();
        // Callers give page coordinates and the viewer expects its own: with the viewer at (100,
        // 50), a touch at (140, 140) arrives as (40, 90).
        MouseEvent e(type, EventPoint { x - r.left, y - r.top, id }, type == Event::TouchRelease ? 0 : 1);
        viewer.handleTouch(&e);
        // Takes in the touch without advancing the clock; a drag shows in the subpage rectangles
        // only after a tick.
        thread->process();
    }
    // The name must belong to an added subpage, since the lookup result is dereferenced directly.
    int leftOf(const std::string& name) { return subpages.subpageByName(GfString(name.c_str()))->getRect().left; }
    int topOf(const std::string& name) { return subpages.subpageByName(GfString(name.c_str()))->getRect().top; }
    // The custom events of the viewer's port as "id v1,v2,v3 text".
    std::vector<std::string> customs()
    {
        std::vector<std::string> out;
        // Taking the events also empties the router, so tests call this once just to discard
        // earlier reports.
        for (const uitest::CustomEvent& e : events.taken())
            out.push_back(std::to_string(e.id) + " " + std::to_string(e.value1) + "," + std::to_string(e.value2) + ","
                + std::to_string(e.value3) + " " + e.text);
        return out;
    }

    SubpagePanel subpages;
    uitest::EventRouter events;
    std::unique_ptr<Page> page;
    std::atomic<uint64_t> now { 1000000 };
    std::vector<GfRect> invalidated;
    std::shared_ptr<SubpageLayoutThread> thread;
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<std::unique_ptr<SubpageViewerButton>> viewers;
};

} // namespace subpagetest
