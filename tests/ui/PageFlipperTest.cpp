/*
 * Exercises the flip logic without a real panel: plain named pages go into a registry, and hooks
 * write down what the flipper asks for. A flip goes from the name to the registered page, through
 * the hooks, and ends in the current page and the list of previous pages, which the tests compare
 * with the recorded switches. The registry's own naming rules are tested apart. At the end a power
 * object counts idle ticks and its host turns the timeout into a flip.
 */
#include "ui/panel/PageFlipper.h"

#include "base/TimerManager.h"
#include "ui/panel/PanelPower.h"
#include "ui/panel/PanelPowerHost.h"
#include "ui/panel/PanelSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FakePage {
    explicit FakePage(const char* n)
        : name(n)
    {
    }
    const GfString& getName() const { return name; }
    GfString name;
};

class RecordingHooks : public PageFlipHooks<FakePage> {
public:
    // A running viewer ends as the panel's does: it flips back itself.
    void leavingPage() override
    {
        // The flag is cleared before the nested flip, so a second leavingPage caused by that flip
        // finds no viewer running and the two do not call each other without end. The nested flip
        // does not push, so the viewer's page stays off the list.
        if (viewerRunning) {
            viewerRunning = false;
            ++viewerStops;
            viewerFlipper->flipToPage("", false, true);
        }
    }
    void flipStarting(const GfString&) override { ++starts; }
    void switchPages(FakePage* from, FakePage* to) override
    {
        // A dash stands for no page, so the first flip to X is recorded as "->X".
        switches.push_back(std::string(from ? from->name.c_str() : "-") + ">" + to->name.c_str());
    }
    bool pageTrack() override { return track; }
    void sendString(const GfString& text) override { sent.emplace_back(text); }
    void flipped(FakePage*) override { ++refreshes; }

    int starts = 0;
    int refreshes = 0;
    bool track = true;
    bool viewerRunning = false;
    int viewerStops = 0;
    PageFlipper<FakePage>* viewerFlipper = nullptr;
    std::vector<std::string> switches;
    std::vector<std::string> sent;
};

class PageFlipperTest : public ::testing::Test {
protected:
    PageFlipperTest()
    {
        for (const char* name : { "X", "A", "B", "_override", "__setup", "idle", "__viewer" }) {
            owned.push_back(std::make_unique<FakePage>(name));
            pages.add(name, owned.back().get());
        }
        // The hooks are built before the flipper that they have to call back, so the pointer can
        // be set only here.
        hooks.viewerFlipper = &flipper;
    }
    bool flip(const char* name, bool push = true) { return flipper.flipToPage(name, push, true); }
    std::vector<std::string> previous() const
    {
        std::vector<std::string> out;
        // The names are copied in list order, with the page left last in front.
        for (FakePage* page : flipper.previousList().snapshot()) {
            out.emplace_back(page->name);
        }
        return out;
    }

    // The order of these members matters: the flipper refers to pages and hooks, and the registry
    // points into owned. Members are destroyed in reverse order, so the flipper goes first and the
    // pages go last.
    std::vector<std::unique_ptr<FakePage>> owned;
    PageRegistry<FakePage> pages;
    RecordingHooks hooks;
    PageFlipper<FakePage> flipper { pages, hooks };
};

using Strings = std::vector<std::string>;

// A page already listed moves to the front instead of being listed twice. After X, A, B, A the
// list is B, A, X; leaving A for B moves A forward and gives A, B, X. The page flipped to is not
// taken out, so B is both current and listed.
TEST_F(PageFlipperTest, FlipsToABAAndBListEachPageOnce)
{
    ASSERT_TRUE(flip("X"));
    for (const char* name : { "A", "B", "A", "B" }) {
        ASSERT_TRUE(flip(name));
    }
    EXPECT_EQ(previous(), (Strings { "A", "B", "X" }));
    EXPECT_EQ(hooks.switches, (Strings { "->X", "X>A", "A>B", "B>A", "A>B" }));
}

// The flip counts as a success, but it ends before flipStarting, and nothing is switched or
// pushed.
TEST_F(PageFlipperTest, AFlipToTheCurrentPageChangesNothing)
{
    flip("A");
    const int starts = hooks.starts;
    EXPECT_TRUE(flip("A"));
    EXPECT_EQ(hooks.starts, starts);
    EXPECT_TRUE(previous().empty()); // nothing was current before A
    EXPECT_EQ(hooks.switches.size(), 1u);
}

// Before the empty name the list is A, X with B current. Going back takes A off the list and drops
// B, even though push is true here, so two flips back cannot bounce between the same two pages.
TEST_F(PageFlipperTest, BackToThePreviousPageNeverPushesThePageLeft)
{
    flip("X");
    flip("A");
    flip("B");
    EXPECT_TRUE(flip(""));
    EXPECT_TRUE(flipper.isCurrentPage("A"));
    EXPECT_EQ(previous(), (Strings { "X" }));
}

// With nothing on the list an empty name has no page to resolve to, and it fails in the same way
// as an unknown name, before any switch.
TEST_F(PageFlipperTest, UnknownOrMissingPreviousPageFails)
{
    EXPECT_FALSE(flip(""));
    EXPECT_FALSE(flip("nowhere"));
    EXPECT_EQ(flipper.currentPage(), nullptr);
    EXPECT_TRUE(hooks.switches.empty());
}

// The lock is tested before the check for the current page, which would otherwise report success
// for A.
TEST_F(PageFlipperTest, LockedFlipsFailEvenToTheCurrentPage)
{
    flip("A");
    flipper.setFlipsLocked(true);
    EXPECT_FALSE(flip("A"));
    EXPECT_FALSE(flip("B"));
    EXPECT_TRUE(flipper.isCurrentPage("A"));
}

// Of the five flips only the first is reported. The next two go to names with a leading
// underscore, the flip to B passes false as its last argument, and X comes after tracking was
// turned off.
TEST_F(PageFlipperTest, PageTrackingReportsUserPagesOnly)
{
    flip("A");
    flip("_override");
    flip("__setup");
    flipper.flipToPage("B", true, false);
    hooks.track = false;
    flip("X");
    EXPECT_EQ(hooks.sent, (Strings { "PAGE-A" }));
}

// A slide show running on its own page ends at a flip away from it: it goes
// back to the page it was started from, and the flip goes on from there, so
// that neither the show's page nor a lost page ends up on the way back.
struct ViewerFlipRow {
    const char* name;
    const char* target;
    const char* current;
    std::vector<std::string> previous;
    std::vector<std::string> switches;
};

class ViewerFlipTest : public PageFlipperTest, public ::testing::WithParamInterface<ViewerFlipRow> { };

// Before the tested flip the list is A, X and the viewer is current. For target B the show first
// goes back to A, leaving X on the list, and the flip from A to B then pushes A again, which gives
// A, X.
TEST_P(ViewerFlipTest, AFlipAwayEndsTheShowFirst)
{
    flip("X");
    flip("A");
    flip("__viewer");
    hooks.viewerRunning = true;
    // Drops the three switches of the preparation, so the row lists what the tested flip alone
    // caused.
    hooks.switches.clear();
    EXPECT_TRUE(flip(GetParam().target));
    EXPECT_TRUE(flipper.isCurrentPage(GetParam().current));
    EXPECT_EQ(previous(), GetParam().previous);
    EXPECT_EQ(hooks.switches, GetParam().switches);
    EXPECT_EQ(hooks.viewerStops, 1);
}

// In the Back row the show's own return to A already is the step back. The outer flip must stop
// there and not go on to X.
INSTANTIATE_TEST_SUITE_P(Rows, ViewerFlipTest,
    ::testing::Values(ViewerFlipRow { "ToAnotherPage", "B", "B", { "A", "X" }, { "__viewer>A", "A>B" } },
        ViewerFlipRow { "Back", "", "A", { "X" }, { "__viewer>A" } },
        ViewerFlipRow { "ToThePageItWasStartedFrom", "A", "A", { "X" }, { "__viewer>A" } },
        ViewerFlipRow { "ToAPageOnTheWayBack", "X", "X", { "A", "X" }, { "__viewer>A", "A>X" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The flipper may call leavingPage only once it is sure that the flip will take place. The current
// page, an unknown name and a locked flipper are each turned away earlier, so the viewer keeps
// running.
TEST_F(PageFlipperTest, TheShowsOwnPageOrAFailedFlipLeavesItRunning)
{
    flip("A");
    flip("__viewer");
    hooks.viewerRunning = true;
    EXPECT_TRUE(flip("__viewer"));
    EXPECT_FALSE(flip("nowhere"));
    flipper.setFlipsLocked(true);
    EXPECT_FALSE(flip("B"));
    EXPECT_TRUE(hooks.viewerRunning);
    EXPECT_TRUE(flipper.isCurrentPage("__viewer"));
}

// The list holds __setup in front of A when the search begins. System pages are removed on the
// way, but the user page that is found stays listed, so the call does not use up the step back to
// A.
TEST_F(PageFlipperTest, UnwindSkipsSystemPages)
{
    flip("A");
    flip("__setup");
    flip("X");
    flipper.pushPrevious(pages.get("__setup"));
    EXPECT_EQ(flipper.unwindPreviousPageToUserPage()->name, "A");
    EXPECT_EQ(previous(), (Strings { "A" }));
    flipper.clearPrevious();
    EXPECT_EQ(flipper.unwindPreviousPageToUserPage(), nullptr);
}

// Each thread starts at another place in the four names, so different targets and steps back
// compete. The hooks append to a plain vector without a lock, so the flipper itself has to let one
// flip finish its switch before the next begins.
TEST_F(PageFlipperTest, ConcurrentFlipsLeaveTheListAndTheScreenAgreeing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            const char* names[] = { "A", "B", "X", "" };
            for (int i = 0; i < 500; ++i) {
                flip(names[(i + t) % 4]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Every switch starts from the page the one before it ended on.
    for (size_t i = 1; i < hooks.switches.size(); ++i) {
        // For "X>A" followed by "A>B", the part before the sign in the second must equal the part
        // after it in the first.
        const std::string& before = hooks.switches[i - 1];
        EXPECT_EQ(hooks.switches[i].substr(0, hooks.switches[i].find('>')), before.substr(before.find('>') + 1));
    }
    // Sorting brings equal names together, so one look at neighbours finds a page that is listed
    // twice.
    Strings left = previous();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(std::adjacent_find(left.begin(), left.end()), left.end());
}

// A second page under a taken name is refused and the first stays in place. A name with two
// underscores that is not registered itself resolves to the registered one with a single
// underscore; a name with no such match, even one too short to have a prefix, is left as it was.
TEST(PageRegistryTest, FirstEntryStaysAndNamesResolve)
{
    FakePage first("_keypad"), second("_keypad"), system("__keypad");
    PageRegistry<FakePage> popups;
    EXPECT_TRUE(popups.add("_keypad", &first));
    EXPECT_FALSE(popups.add("_keypad", &second));
    EXPECT_EQ(popups.get("_keypad"), &first);
    EXPECT_EQ(popups.get(""), nullptr);
    GfString name = "__keypad";
    popups.resolveName(name);
    EXPECT_EQ(name, "_keypad");
    for (const char* unchanged : { "k", "", "_other" }) {
        name = unchanged;
        popups.resolveName(name);
        EXPECT_EQ(name, unchanged);
    }
}

struct PowerUpRow {
    const char* name;
    std::vector<const char*> pages;
    const char* wanted;
    const char* expected;
};

class PowerUpPageTest : public ::testing::TestWithParam<PowerUpRow> { };

// The wanted page wins if it exists, then __setup. Without either, the first name in sorted order
// is used and not the first one added, so zeta and alpha give alpha. An empty registry gives an
// empty name.
TEST_P(PowerUpPageTest, FallsBackToSetupThenTheFirstPage)
{
    std::vector<std::unique_ptr<FakePage>> owned;
    PageRegistry<FakePage> pages;
    for (const char* name : GetParam().pages) {
        owned.push_back(std::make_unique<FakePage>(name));
        pages.add(name, owned.back().get());
    }
    EXPECT_EQ(pages.powerUpName(GetParam().wanted), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerUpPageTest,
    ::testing::Values(PowerUpRow { "Named", { "main", "__setup" }, "main", "main" },
        PowerUpRow { "Setup", { "main", "__setup" }, "gone", "__setup" },
        PowerUpRow { "FirstByName", { "zeta", "alpha" }, "gone", "alpha" }, PowerUpRow { "NoPages", {}, "main", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// The idle countdown flips to the project's idle page.
std::atomic<uint64_t> g_now { 1000 };
// The clock stands still at 1000 in this test, so the idle countdown can move on only through the
// ticks.
uint64_t fakeClock()
{
    return g_now.load();
}

class IdleFlipHost : public PanelPowerHost {
public:
    explicit IdleFlipHost(PageFlipper<FakePage>& flipper, const PanelSetup& setup)
        : m_flipper(flipper)
        , m_setup(setup)
    {
    }
    void sendPowerString(const GfString&) override { }
    void screenOn() override { }
    void screenOff() override { }
    void suspendDrawing() override { }
    void resumeDrawing() override { }
    // The page name is read from the setup when the timeout comes, so the setup must outlive this
    // host.
    void idleTimeout() override { m_flipper.flipToPage(m_setup.idlePage, true, true); }

private:
    PageFlipper<FakePage>& m_flipper;
    const PanelSetup& m_setup;
};

TEST_F(PageFlipperTest, IdleTimeoutFlipsToTheIdlePage)
{
    TimerManager timers { fakeClock };
    PanelSetup setup;
    setup.apply(9, "idle");
    IdleFlipHost host(flipper, setup);
    PanelPower power(host, setup, timers);
    flip("A");
    power.setIdleTimeout(PanelPower::idleMinutes(1));
    // One minute is set and sixty ticks follow, so a tick counts as one second. By the last one
    // the page must have flipped, with A pushed as in a flip by the user.
    for (int i = 0; i < 60; ++i) {
        power.tick();
    }
    EXPECT_TRUE(flipper.isCurrentPage("idle"));
    EXPECT_EQ(previous(), (Strings { "A" }));
    EXPECT_EQ(hooks.sent.back(), "PAGE-idle");
}

} // namespace
