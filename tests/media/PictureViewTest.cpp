// The picture viewer on a recording panel host: the scan of a temporary tree,
// the order, the control popup's channels, the fades on driven timers and the
// settings saved after a user's slide show.
#include "media/PictureView.h"
#include "media/PictureViewHost.h"
#include "settings/LocalInfo.h"
#include "support/TempSysRoot.h"
#include "ui/panel/Page.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Stands in for the panel: it keeps what the viewer hands over and notes each call, so tests can
// compare whole sequences. Nothing is really flipped or shown, and no call goes back into the
// viewer.
class RecordingHost : public PictureViewHost {
public:
    // Takes over both the page and its buttons, which therefore live on after the viewer that made
    // them is gone.
    void addPage(std::unique_ptr<Page> page, std::vector<std::unique_ptr<Button>> made) override
    {
        for (auto& b : made)
            buttons.push_back(std::move(b));
        pages.push_back(std::move(page));
    }
    void placePopupAtBottom(const GfString& popup, int, int) override { placed.push_back(std::string(popup)); }
    // An empty name is recorded like any other; the viewer sends it when a show stops, to leave
    // its display page.
    void flipToPage(const GfString& name) override { flips.push_back(std::string(name)); }
    void clearAllPopups(const GfString&) override { ++cleared; }
    void attachPopup(const GfString& popup, const GfString&) override { shown.push_back(std::string(popup)); }
    void detachPopup(const GfString& popup, const GfString&) override { hidden.push_back(std::string(popup)); }
    void noteUserActivity() override { ++activity; }
    void command(const GfString& text) override { commands.push_back(std::string(text)); }
    void setChannel(uint16_t channel, bool on) override
    {
        // The map holds the latest state of a channel and the list holds every change in order.
        // Reading the map with [] gives false for a channel that was never set.
        channels[channel] = on;
        feedback.emplace_back(channel, on);
    }
    // A balance rather than a call count: 1 while one viewer is registered, 0 once it has gone.
    void registerRouter(Router*) override { ++routers; }
    void unregisterRouter(Router*) override { --routers; }

    // The texts sent to an address, in order.
    std::vector<std::string> texts(int address) const
    {
        // The comma after the address is part of the prefix, so address 111 does not match
        // commands for 1110. For 1110, the command "^TXT-1110,0,1 of 3" yields "1 of 3".
        const std::string prefix = "^TXT-" + std::to_string(address) + ",0,";
        std::vector<std::string> out;
        for (const std::string& c : commands)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c.substr(prefix.size()));
        return out;
    }

    // Before the pages, which point to them.
    std::vector<std::unique_ptr<Button>> buttons;
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<std::string> placed, flips, shown, hidden, commands;
    std::map<uint16_t, bool> channels;
    std::vector<std::pair<uint16_t, bool>> feedback;
    int cleared = 0;
    int activity = 0;
    int routers = 0;
};

// Timers are driven by the test: each arming is recorded, none runs.
class DrivenView : public PictureView {
public:
    using PictureView::PictureView;
    // Each pair is timer id, then milliseconds, the reverse of armTimer's arguments.
    std::vector<std::pair<int, uint32_t>> armed;

protected:
    // Replaces the real arming, so time never passes by itself: a test calls timerDone to let a
    // timer expire and then looks at the last entry to see what was armed next.
    void armTimer(uint32_t ms, int id) override { armed.emplace_back(id, ms); }
};

class PictureViewTest : public ::testing::Test {
protected:
    // LocalInfo is shared by the whole process, and other tests store their own choices in it.
    // Interval 0 and sorted order are put back before each test; a test that wants other values
    // sets them before it starts the show.
    void SetUp() override
    {
        LocalInfo* settings = LocalInfo::getInstance();
        settings->setPicViewSpeed(0);
        settings->setPicViewSort(true);
    }
    // The content is no picture, so the tests rest on file names and on the bitmap name given to
    // the frame, not on decoding.
    void addFile(const std::string& path) { m_root.write(path, "not decoded here"); }
    // The viewer with its page made and the search paths added.
    std::unique_ptr<DrivenView> makeView(std::vector<std::string> paths = { "/mnt/user_sda1", "/mnt/user_sdb1" })
    {
        // The view refers to m_host and unregisters from it when destroyed. Held as a local of the
        // test, it goes before the fixture's members do.
        auto view = std::make_unique<DrivenView>(m_host, programTimers());
        view->createPictureViewPage(800, 480);
        for (const std::string& p : paths)
            view->addSearchPath(GfString(p.c_str()), true);
        return view;
    }
    std::vector<std::string> names(PictureView& view)
    {
        std::vector<std::string> out;
        for (const GfString& f : view.files())
            out.push_back(std::string(f));
        return out;
    }
    // A press as the panel reports it: port 0 and value 1. A release has value 0.
    void push(PictureView& view, uint16_t channel) { view.channelInput(0, channel, 1, nullptr); }
    std::string shownFile(PictureView& view) { return std::string(view.frameState()->getBitmapName()); }

    TempSysRoot m_root;
    RecordingHost m_host;
};

TEST_F(PictureViewTest, ScanSkipsHiddenFoldersAndTakesJpegsOfAnyCase)
{
    addFile("/mnt/user_sda1/a.JPG");
    addFile("/mnt/user_sda1/b.jpeg");
    addFile("/mnt/user_sda1/c.png");
    addFile("/mnt/user_sda1/.thumbs/d.jpg");
    addFile("/mnt/user_sda1/trip/e.Jpg");
    addFile("/mnt/user_sda1/f.jpg.txt");
    auto view = makeView({ "/mnt/user_sda1", "/mnt/user_missing" });
    EXPECT_EQ(view->scanSearchPaths(), 3);
    // Sorted here because a plain scan promises no order; only startPictureView arranges the list.
    std::vector<std::string> files = names(*view);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
        (std::vector<std::string> { "/mnt/user_sda1/a.JPG", "/mnt/user_sda1/b.jpeg", "/mnt/user_sda1/trip/e.Jpg" }));
}

// The base name decides, without regard to case: a, ab, B. Comparing whole paths byte by byte
// would instead put /mnt/user_sda1/B.jpg first and the sdb1 file last.
TEST_F(PictureViewTest, SortedByNameWhateverTheFolderAndCase)
{
    addFile("/mnt/user_sda1/B.jpg");
    addFile("/mnt/user_sdb1/a.jpg");
    addFile("/mnt/user_sda1/ab.jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    EXPECT_EQ(names(*view),
        (std::vector<std::string> { "/mnt/user_sdb1/a.jpg", "/mnt/user_sda1/ab.jpg", "/mnt/user_sda1/B.jpg" }));
    EXPECT_EQ(m_host.channels[PictureView::c_sortChannel], true);
    EXPECT_NE(shownFile(*view).find("/mnt/user_sdb1/a.jpg"), std::string::npos);
    // The text counts from 1, so index 0 of three files reads "1 of 3".
    EXPECT_EQ(m_host.texts(1110), (std::vector<std::string> { "1 of 3" }));
    EXPECT_EQ(m_host.flips, (std::vector<std::string> { "__pictureViewDisplay" }));
    EXPECT_EQ(m_host.shown, (std::vector<std::string> { "__pictureViewMenu" }));
    EXPECT_EQ(m_host.activity, 1);
}

TEST_F(PictureViewTest, ShuffleKeepsEveryFile)
{
    for (int i = 0; i < 20; ++i)
        addFile("/mnt/user_sda1/p" + std::to_string(i) + ".jpg");
    LocalInfo::getInstance()->setPicViewSort(false);
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(0), 0);
    EXPECT_EQ(view->sortMode(), 0);
    const std::vector<std::string> files = names(*view);
    // A set drops repeats, so a size of 20 means that each of the 20 names is still in the list.
    // The order itself is random and is not compared.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), 20u);
    EXPECT_EQ(m_host.channels[PictureView::c_sortChannel], false);
}

TEST_F(PictureViewTest, OneFileStaysOnNextAndPrevious)
{
    addFile("/mnt/user_sda1/only.jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    push(*view, PictureView::c_nextChannel);
    push(*view, PictureView::c_previousChannel);
    EXPECT_EQ(view->currentIndex(), 0);
    // One text comes from the start and one from each press: a step that lands on the same file
    // still refreshes the display.
    EXPECT_EQ(m_host.texts(1110), (std::vector<std::string> { "1 of 1", "1 of 1", "1 of 1" }));
}

TEST_F(PictureViewTest, NextAndPreviousWrap)
{
    for (const char* n : { "a", "b", "c" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    // From index 0, previous goes to the last of three files, index 2, and next from there returns
    // to 0.
    push(*view, PictureView::c_previousChannel);
    EXPECT_EQ(view->currentIndex(), 2);
    push(*view, PictureView::c_nextChannel);
    EXPECT_EQ(view->currentIndex(), 0);
    // Each step restarts the full interval while playing.
    EXPECT_EQ(view->armed.back(), (std::pair<int, uint32_t>(PictureView::c_slideTimer, 5000)));
}

TEST_F(PictureViewTest, IntervalChannelCyclesTheTable)
{
    addFile("/mnt/user_sda1/a.jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    // The first text comes from the start and the other five from the presses. The table has five
    // entries, so the fifth press wraps from "60 sec" back to "5 sec".
    for (int i = 0; i < 5; ++i)
        push(*view, PictureView::c_intervalChannel);
    EXPECT_EQ(
        m_host.texts(1109), (std::vector<std::string> { "5 sec", "10 sec", "15 sec", "30 sec", "60 sec", "5 sec" }));
}

TEST_F(PictureViewTest, PreviousWhilePausedStaysPaused)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    push(*view, PictureView::c_pauseChannel);
    ASSERT_EQ(view->playMode(), PictureView::Paused);
    ASSERT_TRUE(m_host.channels[PictureView::c_pauseChannel]);
    // Counted after the pause, so any timer armed by the step that follows shows up as a larger
    // size. With two files, previous wraps from 0 to 1.
    const size_t armed = view->armed.size();
    push(*view, PictureView::c_previousChannel);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(view->playMode(), PictureView::Paused);
    EXPECT_TRUE(m_host.channels[PictureView::c_pauseChannel]);
    EXPECT_EQ(view->armed.size(), armed);
    // The same channel works as a toggle: the second press clears its feedback.
    push(*view, PictureView::c_pauseChannel);
    EXPECT_FALSE(m_host.channels[PictureView::c_pauseChannel]);
}

TEST_F(PictureViewTest, ReleasesOtherPortsAndOtherChannelsAreIgnored)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    // Each call differs from a valid press in one way: value 0, port 1, or a channel the viewer
    // does not act on. The show must stay on its first file and keep running.
    view->channelInput(0, PictureView::c_nextChannel, 0, nullptr);
    view->channelInput(1, PictureView::c_nextChannel, 1, nullptr);
    view->channelInput(0, 1110, 1, nullptr);
    view->channelInput(0, 1102, 1, nullptr);
    view->channelInput(0, PictureView::c_stopChannel, 0, nullptr);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_TRUE(view->isRunning());
}

// An idle frame, started with 0, fades between pictures in steps of 14 every 75 ms. The fade out
// ends at 255 - 19 * 14 = -11, where the file changes; the fade in counts up from there and
// reaches 255 again after 19 steps.
TEST_F(PictureViewTest, IdleFrameFadesOutAndInInNineteenSteps)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    LocalInfo::getInstance()->setPicViewSpeed(1);
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(0), 0);
    EXPECT_TRUE(m_host.shown.empty());
    ASSERT_EQ(view->armed.back(), (std::pair<int, uint32_t>(PictureView::c_slideTimer, 10000)));
    view->timerDone(PictureView::c_slideTimer);
    ASSERT_EQ(view->armed.back(), (std::pair<int, uint32_t>(PictureView::c_fadeTimer, 75)));
    int steps = 0;
    // The limit of 100 steps makes a fade that never ends fail the count below rather than hang
    // the test.
    while (view->currentIndex() == 0 && steps < 100) {
        view->timerDone(PictureView::c_fadeTimer);
        ++steps;
        // Checked only while the old picture is still there: step 18 gives 255 - 252 = 3, but step
        // 19 goes below zero, and the frame then reads 0.
        if (view->currentIndex() == 0) {
            EXPECT_EQ(view->frameState()->getOpacity(), 255 - 14 * steps);
        }
    }
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(view->frameState()->getOpacity(), 0);
    steps = 0;
    // The fade in is over when a timer other than the fade timer is armed. Its first step gives
    // -11 + 14 = 3, the eighteenth 241 and the last 255.
    while (view->armed.back().first == PictureView::c_fadeTimer && steps < 100) {
        view->timerDone(PictureView::c_fadeTimer);
        ++steps;
        // The fade in climbs from where the fade out ended (255 - 19 * 14).
        if (view->armed.back().first == PictureView::c_fadeTimer) {
            EXPECT_EQ(view->frameState()->getOpacity(), 255 - 19 * 14 + 14 * steps) << steps;
        }
    }
    EXPECT_EQ(steps, 19);
    EXPECT_EQ(view->frameState()->getOpacity(), 255);
    // The wait after a fade is 12000 ms, not the 10000 ms armed when the show started.
    EXPECT_EQ(view->armed.back(), (std::pair<int, uint32_t>(PictureView::c_slideTimer, 12000)));
    // Every fade step was 75 ms.
    for (const auto& [id, ms] : view->armed)
        if (id == PictureView::c_fadeTimer) {
            EXPECT_EQ(ms, 75u);
        }
}

TEST_F(PictureViewTest, UserShowChangesAtOnceOnItsTimer)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    // Unlike the idle frame, a user's show needs just one expiry: the file changes in the same
    // call, opacity stays at 255 and the slide timer is armed again at once.
    view->timerDone(PictureView::c_slideTimer);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(view->frameState()->getOpacity(), 255);
    EXPECT_EQ(view->armed.back(), (std::pair<int, uint32_t>(PictureView::c_slideTimer, 5000)));
}

TEST_F(PictureViewTest, UserShowSavesIntervalAndSortWhenItStops)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    push(*view, PictureView::c_intervalChannel);
    push(*view, PictureView::c_intervalChannel);
    push(*view, PictureView::c_sortChannel);
    // Stopping is what writes the choices back, so the snapshot has to be taken after it. Two
    // presses move the interval from 0 to 2, and one press turns sorting off.
    push(*view, PictureView::c_stopChannel);
    EXPECT_FALSE(view->isRunning());
    const LocalRecord saved = LocalInfo::getInstance()->snapshot();
    EXPECT_EQ(saved.picViewSpeed, 2);
    EXPECT_FALSE(saved.picViewSort);
    EXPECT_EQ(m_host.hidden, (std::vector<std::string> { "__pictureViewMenu" }));
    EXPECT_EQ(m_host.flips, (std::vector<std::string> { "__pictureViewDisplay", "" }));
}

// The idle timeout tries a start while a user's show runs: refused, and the
// show keeps the interval and order the user chose.
TEST_F(PictureViewTest, RefusedStartKeepsTheRunningShowsChoices)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(1), 0);
    push(*view, PictureView::c_intervalChannel);
    push(*view, PictureView::c_sortChannel);
    // The return value 1 means refused and 0 means started. A refusal must come before any setting
    // is loaded, or the stored interval 0 and sorted order would replace the running show's
    // values.
    EXPECT_EQ(view->startPictureView(0), 1);
    EXPECT_EQ(view->intervalNumber(), 1);
    EXPECT_EQ(view->sortMode(), 0);
    // The show is still a user's show after the refused idle start; had the kind changed to idle,
    // this stop would save nothing.
    push(*view, PictureView::c_stopChannel);
    const LocalRecord saved = LocalInfo::getInstance()->snapshot();
    EXPECT_EQ(saved.picViewSpeed, 1);
    EXPECT_FALSE(saved.picViewSort);
}

TEST_F(PictureViewTest, IdleFrameSavesNothingAndStopsOnATouch)
{
    for (const char* n : { "a", "b" })
        addFile(std::string("/mnt/user_sda1/") + n + ".jpg");
    auto view = makeView();
    ASSERT_EQ(view->startPictureView(0), 0);
    push(*view, PictureView::c_intervalChannel);
    // A touch on the frame ends an idle show. The stored interval remains 0 despite the press
    // before it, since only a user's show saves.
    push(*view, PictureView::c_frameChannel);
    EXPECT_FALSE(view->isRunning());
    EXPECT_EQ(LocalInfo::getInstance()->snapshot().picViewSpeed, 0);
}

TEST_F(PictureViewTest, StartsAreRefusedWithoutPageFilesOrWhileRunning)
{
    DrivenView bare(m_host, programTimers());
    // No page has been created for this view, which is reason enough to refuse.
    EXPECT_EQ(bare.startPictureView(1), 1);
    addFile("/mnt/user_sda1/notes.txt");
    auto view = makeView();
    EXPECT_EQ(view->startPictureView(1), 1);
    // The same view starts once a picture has appeared, so the folders are scanned at each start
    // and not just when the path is added.
    addFile("/mnt/user_sda1/a.jpg");
    EXPECT_EQ(view->startPictureView(1), 0);
    EXPECT_EQ(view->startPictureView(1), 1);
    view->stopPictureView();
    // The second stop finds no running show and does nothing, which is why a single empty flip is
    // recorded.
    view->stopPictureView();
    EXPECT_EQ(m_host.flips, (std::vector<std::string> { "__pictureViewDisplay", "" }));
}

TEST_F(PictureViewTest, SearchPathsAreAddedOnlyWhenTheyOpen)
{
    m_root.write("/mnt/user_sda1/a.jpg", "x");
    DrivenView view(m_host, programTimers());
    view.addSearchPath("/mnt/user_sda1", true);
    view.addSearchPath("/mnt/user_none", true);
    view.addSearchPath("/mnt/user_sda1", false);
    // A path added twice is scanned twice, so one picture counts as 2; the folder that does not
    // open adds nothing.
    EXPECT_EQ(view.scanSearchPaths(), 2);
    // Removes one of the two equal entries. The later call with a trailing slash changes nothing,
    // because the text must match the entry as it was added.
    view.removeSearchPath("/mnt/user_sda1");
    EXPECT_EQ(view.scanSearchPaths(), 1);
    view.removeSearchPath("/mnt/user_sda1/");
    EXPECT_EQ(view.scanSearchPaths(), 1);
}

TEST_F(PictureViewTest, ThePageIsFullScreenWithTheFrameOnTop)
{
    auto view = makeView();
    ASSERT_EQ(m_host.pages.size(), 1u);
    Page& page = *m_host.pages[0];
    EXPECT_EQ(page.getName(), "__pictureViewDisplay");
    EXPECT_EQ(page.getRect().width(), 800);
    EXPECT_EQ(page.getRect().height(), 480);
    const auto& buttons = page.getExtraButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // Later buttons lie above earlier ones, so the frame at index 1 covers the dummy and takes the
    // touches.
    EXPECT_EQ(buttons[0]->getName(), "__pictureViewDummy");
    EXPECT_EQ(buttons[1]->getName(), "__pictureViewDisplay");
    EXPECT_EQ(buttons[1]->getChannelCode(), 1103);
    EXPECT_EQ(buttons[1]->getChannelPort(), 0);
    EXPECT_EQ(buttons[1]->getRect().width(), 800);
    EXPECT_EQ(buttons[1]->getRect().height(), 480);
    EXPECT_EQ(buttons[1]->getRect().left, 0);
    EXPECT_EQ(m_host.placed, (std::vector<std::string> { "__pictureViewMenu" }));
    EXPECT_EQ(m_host.routers, 1);
    // Destroying the viewer takes back its router registration, while the page and buttons stay
    // with the host.
    view.reset();
    EXPECT_EQ(m_host.routers, 0);
}

} // namespace
