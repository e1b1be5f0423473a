/*
 * Drives a Panel directly, without command text, and checks the page it lands on, the list of
 * previous pages, the page tracking sent to the master and the popups shown. A shared fixture
 * registers its panel as the global page panel and turns tracking on; tests add the pages and
 * popups they need, then flip, call init() or let the idle time run out. Where a test needs a
 * picture viewer, a platform or an image loader, it registers a fake with the matching singleton.
 * Those singletons outlive the test, so the fake is cleared or the earlier object put back at the
 * end.
 */
#include "PageTestSupport.h"

#include "core/App.h"
#include "core/PictureViewInterface.h"
#include "event/CommandData.h"
#include "graphics/GfGraphic.h"
#include "loader/XmlProjectParser.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/Panel.h"
#include "ui/views/View.h"

#include <optional>

namespace {

using Strings = std::vector<std::string>;

// A page's view that only knows whether it is on screen.
class PlainPageView : public View {
public:
    explicit PlainPageView(Model* model)
        : View(model, nullptr)
    {
    }
    // These overrides do nothing, so what isOnScreen() reports comes from View and the flip, not
    // from this fake.
    void draw(GfPainter&) override { }
    void draw(GfPainter*) override { }
    bool hasControllers() const override { return false; }
    void dispatchToControllers(MouseEvent*) override { }
    GfImage* drawState(State*, bool) override { return nullptr; }
};

class PanelPagesTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        PagePanelInterface::set(&panel);
        m_track = LocalInfo::getInstance()->get(&LocalRecord::pageTrack);
        // Tracking must be on for flips to send the "PAGE-" strings that tracking() collects; the
        // earlier value is restored in TearDown().
        LocalInfo::getInstance()->setPageTrack(1);
    }
    void TearDown() override
    {
        LocalInfo::getInstance()->setPageTrack(m_track);
        // Cleared here because the panel itself is destroyed only after TearDown() returns.
        PagePanelInterface::set(nullptr);
        PageTest::TearDown();
    }

    void addPages(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            // A failed ASSERT leaves only this helper: the test is marked as failed but carries on
            // after the call.
            ASSERT_TRUE(panel.pageStore().addPage(makePage(name)));
        }
    }
    Popup* addPopup(const char* name)
    {
        auto made = std::make_unique<Popup>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        pagetest::setNumber(*made, Page::PageWidth, 100);
        pagetest::setNumber(*made, Page::PageHeight, 100);
        made->addState(std::make_unique<State>(made.get()), 0);
        made->setPopupView(std::make_unique<pagetest::RecordingPopupView>());
        // Taken before the move, which leaves made empty. The page store owns the popup, so the
        // returned pointer is valid only as long as the store keeps it.
        Popup* popup = made.get();
        panel.pageStore().addPopup(std::move(made));
        return popup;
    }
    // "-" stands for no current page, so a panel without pages can be compared like the others.
    std::string current() { return panel.currentPage() ? std::string(panel.currentPage()->getName()) : "-"; }
    // Names of the pages left, the latest first.
    Strings previous()
    {
        Strings out;
        for (Page* page : panel.flipper().previousList().snapshot()) {
            out.emplace_back(page->getName());
        }
        return out;
    }
    Strings tracking()
    {
        Strings out;
        for (const std::string& sent : master.taken()) {
            // rfind() with position 0 matches only at the start of the string. Dropping two
            // characters then turns "1:PAGE-X" into "PAGE-X"; everything else sent to the master
            // is skipped.
            if (sent.rfind("1:PAGE-", 0) == 0) {
                out.push_back(sent.substr(2));
            }
        }
        return out;
    }

    Panel panel { timers };
    uint16_t m_track = 0;
};

struct PowerUpRow {
    const char* name;
    std::vector<const char*> pages;
    const char* powerUpPage;
    const char* expected;
};

// Runs the start-up choice once per row, each time on a fresh panel from the fixture.
class PanelInitTest : public PanelPagesTest, public ::testing::WithParamInterface<PowerUpRow> { };

TEST_P(PanelInitTest, StartsOnThePowerUpPageOrItsFallbacks)
{
    for (const char* name : GetParam().pages) {
        ASSERT_TRUE(panel.pageStore().addPage(makePage(name)));
    }
    // The power-up page has to be set before init(), which reads it to choose the first page.
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPage, GetParam().powerUpPage, nullptr);
    panel.init();
    EXPECT_EQ(current(), GetParam().expected);
    if (panel.currentPage() != nullptr) {
        EXPECT_TRUE(panel.currentPage()->isCurrent());
    }
}

// "Gone" is in no row's page list, so it forces a fallback: first "__setup", then the first page
// by name. FirstByName adds Home before Alpha and still expects Alpha, so the order of adding does
// not count.
INSTANTIATE_TEST_SUITE_P(Rows, PanelInitTest,
    ::testing::Values(PowerUpRow { "Named", { "Home", "__setup", "Alpha" }, "Home", "Home" },
        PowerUpRow { "Setup", { "Home", "__setup", "Alpha" }, "Gone", "__setup" },
        PowerUpRow { "FirstByName", { "Home", "Alpha" }, "Gone", "Alpha" }, PowerUpRow { "NoPages", {}, "Home", "-" }),
    [](const auto& info) { return std::string(info.param.name); });

// A page left again moves to the front instead of being listed twice. After X, A, B, A, B the list
// is A, B, X: B was left before the last A and stays listed even though it is current again.
TEST_F(PanelPagesTest, FlipsToABAAndBListEachPageOnceAndTrackUserPages)
{
    addPages({ "X", "A", "B", "__setup" });
    ASSERT_TRUE(panel.flip("X", true, true));
    for (const char* name : { "A", "B", "A", "B" }) {
        ASSERT_TRUE(panel.flip(name, true, true));
    }
    EXPECT_EQ(previous(), (Strings { "A", "B", "X" }));
    EXPECT_FALSE(panel.pageStore().getPage("A")->isCurrent());
    EXPECT_TRUE(panel.pageStore().getPage("B")->isCurrent());
    // The flip to "__setup" sends no tracking string, so the list below ends with the fifth user
    // page.
    panel.flip("__setup", true, true);
    EXPECT_EQ(tracking(), (Strings { "PAGE-X", "PAGE-A", "PAGE-B", "PAGE-A", "PAGE-B" }));
    EXPECT_FALSE(panel.pageStore().addPage(makePage("A"))); // the first "A" stays
    EXPECT_NE(panel.pageStore().getPage("A"), nullptr);
}

// The loads queued for the page left are dropped at every flip.
TEST_F(PanelPagesTest, EveryFlipClearsTheQueuedImageLoads)
{
    // Counts the clear requests and hands out no resources. It is a local object, so it is
    // unregistered before the test ends.
    struct CountingImages : DynamicImageInterface {
        std::shared_ptr<URLInterface> createResource(const GfString&) override { return nullptr; }
        void clearResourceQueue() override { ++clears; }
        int clears = 0;
    } images;
    DynamicImageInterface::set(&images);
    addPages({ "X", "A" });
    ASSERT_TRUE(panel.flip("X", true, true));
    ASSERT_TRUE(panel.flip("A", true, true));
    DynamicImageInterface::set(nullptr);
    // Two flips give two clears: the first counts too, although no page was current before it.
    EXPECT_EQ(images.clears, 2);
}

TEST_F(PanelPagesTest, AFlipPutsTheNewPagesViewOnScreenAndTakesTheOldOneOff)
{
    auto home = makePage("Home");
    auto away = makePage("Away");
    home->setView(std::make_unique<PlainPageView>(home.get()));
    away->setView(std::make_unique<PlainPageView>(away.get()));
    // Both view pointers are taken before the pages move into the store, because home and away are
    // empty afterwards. The views live on with their pages.
    auto* homeView = static_cast<View*>(home->getView());
    auto* awayView = static_cast<View*>(away->getView());
    panel.pageStore().addPage(std::move(home));
    panel.pageStore().addPage(std::move(away));
    panel.flip("Home", true, false);
    EXPECT_TRUE(homeView->isOnScreen());
    panel.flip("Away", true, false);
    EXPECT_FALSE(homeView->isOnScreen());
    EXPECT_TRUE(awayView->isOnScreen());
    // The graphic singleton outlives the panel, so it must not keep a page view that is destroyed
    // with its page.
    GfGraphic::getInstance()->setPageView(nullptr);
}

// The first flip comes from init(), so Home is tracked as well. Home is the only previous page
// because nothing was current before it.
TEST_F(PanelPagesTest, TheIdleTimeoutFlipsToTheIdlePage)
{
    addPages({ "Home", "Screensaver" });
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPage, "Home", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::IdlePage, "Screensaver", nullptr);
    panel.init();
    panel.power().setIdleTimeout(PanelPower::idleMinutes(1));
    // Sixty ticks use up the one-minute timeout without any real waiting.
    for (int i = 0; i < 60; ++i) {
        panel.power().tick();
    }
    EXPECT_EQ(current(), "Screensaver");
    EXPECT_EQ(previous(), (Strings { "Home" }));
    EXPECT_EQ(tracking(), (Strings { "PAGE-Home", "PAGE-Screensaver" }));
}

// The picture frame in the idle page's place: tried in mode 0 at the idle
// timeout; the idle page comes only when it is refused.
class IdleViewer : public PictureViewInterface {
public:
    explicit IdleViewer(int answer)
        : m_answer(answer)
    {
    }
    // Records each mode it is asked for and gives the fixed answer. In the cases below, 0 means
    // the picture frame took over and the page stays, while 1 is a refusal that brings the idle
    // page.
    int startPictureView(int mode) override
    {
        modes.push_back(mode);
        return m_answer;
    }
    std::vector<int> modes;

private:
    int m_answer;
};

// A sleep manager held in the state the test wants.
class StateSleepManager : public SleepManager {
public:
    using SleepManager::SleepManager;
    // Writes the state directly, so no timer or screen change is needed to reach it.
    void set(int state) { m_state = state; }
};

TEST_F(PanelPagesTest, TheIdleTimeoutStartsThePictureFrameInsteadOfTheIdlePageOnALitScreen)
{
    // No state stands for no sleep manager.
    struct Case {
        // An empty optional makes the platform return no sleep manager, which is a different case
        // from one that is asleep.
        std::optional<int> state;
        int answer;
        bool started;
        const char* page;
    };
    // A fully lit or dimmed screen tries the viewer first, and its answer decides the page. With
    // the manager asleep or absent the viewer is not asked at all, so the answer in those rows has
    // no effect.
    const Case cases[] = {
        { SleepManager::SLPMGR_FULL_ON, 1, true, "Screensaver" },
        { SleepManager::SLPMGR_FULL_ON, 0, true, "Home" },
        { SleepManager::SLPMGR_AUTODIM_ON, 1, true, "Screensaver" },
        { SleepManager::SLPMGR_AUTODIM_ON, 0, true, "Home" },
        { SleepManager::SLPMGR_SLEEP, 0, false, "Screensaver" },
        { std::nullopt, 0, false, "Screensaver" },
    };
    FakePhal phal;
    StateSleepManager sleep(timers);
    // This local hides the fixture's previous() for the rest of the test.
    PHAL* previous = PHALKeeper::getInstance()->phal();
    PHALKeeper::getInstance()->setPhal(&phal);
    addPages({ "Home", "Screensaver" });
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPage, "Home", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::IdlePage, "Screensaver", nullptr);
    panel.init();
    for (const Case& c : cases) {
        phal.m_sleep = c.state ? &sleep : nullptr;
        if (c.state)
            sleep.set(*c.state);
        // App owns the viewer it is given.
        auto* viewer = new IdleViewer(c.answer);
        App::getInstance()->setPictureView(viewer);
        // Services are taken again after each new viewer is registered, so the panel does not go
        // on with those made for the viewer before.
        panel.setServices(panelServicesOf(*App::getInstance()));
        // A case may have ended on Screensaver, so every one starts again from Home.
        panel.flip("Home", true, true);
        panel.idleSleep();
        // One entry of 0 means exactly one attempt, in mode 0. In a failure message -1 marks the
        // case without a sleep manager.
        EXPECT_EQ(viewer->modes, c.started ? std::vector<int> { 0 } : std::vector<int> {})
            << c.state.value_or(-1) << " " << c.answer;
        EXPECT_EQ(current(), c.page) << c.state.value_or(-1) << " " << c.answer;
    }
    App::getInstance()->setPictureView(nullptr);
    // phal is a local object, so the keeper has to let go of it before the test returns.
    PHALKeeper::getInstance()->setPhal(previous);
}

// A platform with page transitions.
class TransitionPhal : public FakePhal {
public:
    int supportsOpenGL() override { return 1; }
};

TEST_F(PanelPagesTest, ADarkScreenFlipsWithoutATransition)
{
    TransitionPhal phal;
    PHAL* previous = PHALKeeper::getInstance()->phal();
    PHALKeeper::getInstance()->setPhal(&phal);
    {
        // A panel of its own, built after the platform was replaced and destroyed at the end of
        // this block, before the earlier platform returns. The fixture's panel was built before
        // the replacement.
        Panel lit { timers };
        for (const char* name : { "Home", "Lights", "Music" }) {
            auto made = makePage(name);
            made->setView(std::make_unique<PlainPageView>(made.get()));
            ASSERT_TRUE(lit.pageStore().addPage(std::move(made)));
        }
        ASSERT_TRUE(lit.flip("Home", true, false));
        // The transition thread is not running here: each start it is
        // given says so in one line.
        LineCollector lines;
        lit.flipToPage("Lights", true, false, GfString("slide"), 0, 15, false);
        // One line means the lit screen did try to start the transition.
        EXPECT_EQ(lines.with("page flips without slide").size(), 1u);
        lit.power().displaySleep();
        ASSERT_TRUE(lit.power().isDisplayInactive());
        lit.flipToPage("Music", true, false, GfString("slide"), 0, 15, false);
        EXPECT_TRUE(lit.isCurrentPage("Music"));
        // The count is still 1 although Music became current, so the dark screen changed the page
        // without a second attempt.
        EXPECT_EQ(lines.with("page flips without slide").size(), 1u);
    }
    GfGraphic::getInstance()->setPageView(nullptr);
    PHALKeeper::getInstance()->setPhal(previous);
}

// A slide show on its own page, ended as the viewer ends it: back to the
// page it was started from.
class ShowViewer : public PictureViewInterface {
public:
    explicit ShowViewer(Panel& panel)
        : m_panel(panel)
    {
    }
    // The flag drops before the flip, so the flip made from here finds no running show to stop.
    // The empty name asks the panel to go back rather than to a named page.
    void stopPictureView() override
    {
        running = false;
        ++stops;
        m_panel.flip(GfString(), false, true);
    }
    bool isRunning() override { return running; }
    // The panel compares flip targets with this name: a flip to the show's own page does not end
    // the show.
    GfString getDisplayPageName() override { return "__pictureViewDisplay"; }
    bool running = false;
    int stops = 0;

private:
    // App holds the viewer while the fixture owns the panel, so tests remove the viewer before the
    // panel goes.
    Panel& m_panel;
};

TEST_F(PanelPagesTest, AFlipToAnotherPageEndsTheShowAndGoesOnFromWhereItWasStarted)
{
    addPages({ "Home", "Other", "__pictureViewDisplay" });
    auto* viewer = new ShowViewer(panel);
    App::getInstance()->setPictureView(viewer);
    panel.setServices(panelServicesOf(*App::getInstance()));
    panel.flip("Home", true, true);
    panel.flip("__pictureViewDisplay", true, true);
    viewer->running = true;
    panel.flip("__pictureViewDisplay", true, true);
    EXPECT_EQ(viewer->stops, 0);
    // The viewer first goes back to Home and the flip then continues to Other. The page left is
    // therefore Home, and the show's page does not appear in the previous list.
    panel.flip("Other", true, true);
    EXPECT_EQ(viewer->stops, 1);
    EXPECT_EQ(current(), "Other");
    EXPECT_EQ(previous(), (Strings { "Home" }));
    App::getInstance()->setPictureView(nullptr);
}

// The viewer is never marked as running here, so it is the page's name alone that keeps the
// countdown.
TEST_F(PanelPagesTest, TheShowsOwnPageKeepsTheIdleCountdownOtherPagesRestartIt)
{
    addPages({ "Home", "Other", "__pictureViewDisplay" });
    App::getInstance()->setPictureView(new ShowViewer(panel));
    panel.setServices(panelServicesOf(*App::getInstance()));
    panel.flip("Home", true, true);
    panel.power().setIdleTimeout(PanelPower::idleMinutes(1));
    const uint32_t full = panel.power().idleCountdown();
    for (int i = 0; i < 20; ++i)
        panel.power().tick();
    const uint32_t left = panel.power().idleCountdown();
    // Without this difference the two checks below could not tell a kept countdown from a
    // restarted one.
    ASSERT_LT(left, full);
    panel.flip("__pictureViewDisplay", true, true);
    EXPECT_EQ(panel.power().idleCountdown(), left);
    panel.flip("Other", true, true);
    EXPECT_EQ(panel.power().idleCountdown(), full);
    App::getInstance()->setPictureView(nullptr);
}

TEST_F(PanelPagesTest, PopupsByNameOnTheCurrentOrANamedPage)
{
    addPages({ "Home", "Other" });
    Popup* lights = addPopup("Lights");
    // No power-up page is set, so init() falls back to the first page by name, Home.
    panel.init();
    EXPECT_TRUE(panel.showPopup("Lights", "", true));
    EXPECT_TRUE(panel.hasPopup("Lights", "Home"));
    // Empty names ask whether the current page shows any popup at all.
    EXPECT_TRUE(panel.hasPopup("", ""));
    EXPECT_FALSE(panel.showPopup("Lights", "Nowhere", true));
    EXPECT_FALSE(panel.showPopup("Missing", "", true));
    EXPECT_FALSE(panel.hasPopup("Lights", "Other"));

    panel.flipper().setFlipsLocked(true);
    EXPECT_FALSE(panel.showPopup("Lights", "Other", true));
    // The lock refuses a new popup but still allows hiding one already shown.
    EXPECT_TRUE(panel.hidePopup("Lights", "Home", true));
    EXPECT_FALSE(panel.pageStore().getPage("Home")->hasPopup(lights));
}

// The popup is found by name in the store: no page exists here and nothing is shown. A null name
// is refused like an unknown one.
TEST_F(PanelPagesTest, PopupCommandsReachTheNamedPopupOnly)
{
    addPopup("Lights");
    CommandData data;
    PanelCommandReceiver& receiver = panel;
    EXPECT_FALSE(receiver.executePopupCommand("Missing", data));
    EXPECT_FALSE(receiver.executePopupCommand(nullptr, data));
    EXPECT_TRUE(receiver.executePopupCommand("Lights", data));
}

TEST_F(PanelPagesTest, SystemPopupNamesResolveToTheProjectsOverride)
{
    addPopup("_keypad");
    GfString name = "__keypad";
    // The name is changed in place, and the store must already hold the project's popup for it to
    // resolve.
    panel.pageStore().resolvePopupName(name);
    EXPECT_EQ(name, "_keypad");
}

TEST_F(PanelPagesTest, PowerUpPopupsShowOnThePowerUpPage)
{
    addPages({ "Home" });
    Popup* banner = addPopup("Banner");
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPage, "Home", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPopup, "Banner", nullptr);
    // Setting the popup again adds to the list instead of replacing it. The unknown name is passed
    // over, and Banner still appears.
    panel.loadTargets().setParameter(PanelSetupId::PowerUpPopup, "Missing", nullptr);
    panel.init();
    panel.showPowerUpPopups();
    EXPECT_TRUE(panel.pageStore().getPage("Home")->hasPopup(banner));
}

} // namespace
