// The picture viewer on a real panel: a page flip away from its display page
// ends the slide show (its settings saved, its popup hidden, its timers
// stopped), the show goes back to the page it was started from and the flip
// goes on from there.
#include "base/TimerManager.h"
#include "core/App.h"
#include "media/PictureView.h"
#include "media/PictureViewHost.h"
#include "settings/LocalInfo.h"
#include "support/TempSysRoot.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The panel's pages and flips as the program's host gives them; popups and
// feedback only recorded.
class PanelHost : public PictureViewHost {
public:
    void addPage(std::unique_ptr<Page> page, std::vector<std::unique_ptr<Button>> made) override
    {
        for (auto& b : made)
            buttons.push_back(std::move(b));
        panel->pageStore().addPage(std::move(page));
    }
    void placePopupAtBottom(const GfString&, int, int) override { }
    void flipToPage(const GfString& name) override { panel->flip(name, !name.empty(), true); }
    void clearAllPopups(const GfString&) override { }
    void attachPopup(const GfString& popup, const GfString&) override { shown.emplace_back(popup); }
    void detachPopup(const GfString& popup, const GfString&) override { hidden.emplace_back(popup); }
    void noteUserActivity() override { }
    void command(const GfString&) override { }
    void setChannel(uint16_t, bool) override { }
    void registerRouter(Router*) override { }
    void unregisterRouter(Router*) override { }

    Panel* panel = nullptr;
    std::vector<std::unique_ptr<Button>> buttons;
    Strings shown, hidden;
};

struct FlipRow {
    const char* name;
    const char* target;
    const char* current;
    Strings previous;
};

class PictureViewFlipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalInfo* settings = LocalInfo::getInstance();
        settings->setPicViewSpeed(0);
        settings->setPicViewSort(true);
        m_root.write("/mnt/user_sda1/a.jpg", "not decoded here");
        m_root.write("/mnt/user_sda1/b.jpg", "not decoded here");
        host.panel = &panel;
        for (const char* name : { "Start", "Home", "Other" })
            panel.pageStore().addPage(makePage(name));
        // App owns the viewer; it stops it when it lets it go.
        viewer = new PictureView(host, timers);
        viewer->createPictureViewPage(800, 480);
        viewer->addSearchPath("/mnt/user_sda1", true);
        App::getInstance()->setPictureView(viewer);
        panel.setServices(panelServicesOf(*App::getInstance()));
        panel.flip("Start", true, true);
        panel.flip("Home", true, true);
    }
    void TearDown() override { App::getInstance()->setPictureView(nullptr); }

    std::unique_ptr<Page> makePage(const char* name)
    {
        auto made = std::make_unique<Page>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        made->setParameterNoScale(Page::PageWidth, "800", nullptr);
        made->setParameterNoScale(Page::PageHeight, "480", nullptr);
        made->addState(std::make_unique<State>(made.get()), 0);
        return made;
    }
    std::string current() { return panel.currentPage() ? std::string(panel.currentPage()->getName()) : "-"; }
    Strings previous()
    {
        Strings out;
        for (Page* page : panel.flipper().previousList().snapshot())
            out.emplace_back(page->getName());
        return out;
    }

    TempSysRoot m_root;
    // Never started: no timer of the viewer fires.
    TimerManager timers;
    // Before the panel: the display page's buttons outlive its page.
    PanelHost host;
    Panel panel { timers };
    PictureView* viewer = nullptr;
};

class PictureViewFlipRows : public PictureViewFlipTest, public ::testing::WithParamInterface<FlipRow> { };

TEST_P(PictureViewFlipRows, AFlipAwayEndsTheShowWhichGoesBackFirst)
{
    ASSERT_EQ(viewer->startPictureView(1), 0);
    ASSERT_EQ(current(), PictureView::c_displayPage);
    viewer->channelInput(0, PictureView::c_intervalChannel, 1, nullptr);
    viewer->channelInput(0, PictureView::c_sortChannel, 1, nullptr);
    ASSERT_TRUE(viewer->isTimerRunning(PictureView::c_slideTimer));

    panel.flip(GetParam().target, true, true);
    EXPECT_FALSE(viewer->isRunning());
    EXPECT_EQ(current(), GetParam().current);
    EXPECT_EQ(previous(), GetParam().previous);
    EXPECT_EQ(host.hidden, (Strings { PictureView::c_menuPopup }));
    EXPECT_FALSE(viewer->isTimerRunning(PictureView::c_slideTimer));
    // A user's show keeps the interval and order chosen.
    EXPECT_EQ(int(LocalInfo::getInstance()->get(&LocalRecord::picViewSpeed)), 1);
    EXPECT_FALSE(LocalInfo::getInstance()->get(&LocalRecord::picViewSort));
    // Ended once: a second flip finds nothing to stop.
    panel.flip("Other", true, true);
    EXPECT_EQ(host.hidden.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PictureViewFlipRows,
    ::testing::Values(FlipRow { "ToAnotherPage", "Other", "Other", { "Home", "Start" } },
        FlipRow { "Back", "", "Home", { "Start" } },
        FlipRow { "ToThePageItWasStartedFrom", "Home", "Home", { "Start" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureViewFlipTest, TheShowsOwnPageLeavesItRunningATouchOfTheIdleFrameEndsIt)
{
    ASSERT_EQ(viewer->startPictureView(0), 0);
    panel.flip(PictureView::c_displayPage, true, true);
    EXPECT_TRUE(viewer->isRunning());
    EXPECT_TRUE(host.hidden.empty());
    // Touching the idle frame ends it, on the page it was started from.
    viewer->channelInput(0, PictureView::c_frameChannel, 1, nullptr);
    EXPECT_FALSE(viewer->isRunning());
    EXPECT_EQ(current(), "Home");
    EXPECT_EQ(previous(), (Strings { "Start" }));
}

} // namespace
