// The viewer element: its tokens and commands, the reports it sends the
// master (list chunks, "__none"), the routing of touches between the buttons
// inside the subpages and the layout thread (held-back presses, push on
// release, refused touch ids), and viewers that end while others go on.
#include "SubpageTestSupport.h"

#include "event/CommandData.h"
#include "ui/widgets/Bargraph.h"

#include <algorithm>
#include <cstring>

using namespace subpagetest;

namespace {

using T = SubpageViewerButton::ViewerToken;

// Checks a viewer from the outside: settings go in as tokens or command records, touches go in as
// page coordinates, and the results are read from the layout record, the subpage rectangles, the
// custom events and the channel traffic. The helpers process the layout thread after each command,
// so most checks need no waiting. Movement needs explicit ticks on top of that. The last test is
// different, as it leaves the fixture's thread aside and polls the program's own.
class SubpageViewer : public SubpageTest {
protected:
    // Fills the subpage record of a command and hands it to the viewer.
    void command(SubpageViewerButton& viewer, uint32_t id, const std::function<void(CmdSubpageRecord&)>& fill = {})
    {
        CommandData data;
        data.id = id;
        auto& r = data.record<CmdSubpageRecord>();
        std::memset(&r, 0, sizeof(r));
        // Position and time start at 65535 rather than 0, so a test that leaves them alone sends
        // no position; fill runs afterwards and may overwrite either.
        r.position = 65535;
        r.time = 65535;
        if (fill)
            fill(r);
        viewer.executeCommand(data);
        // Requests the command queued are handled before returning, so record() already reflects
        // them.
        thread->process();
    }
    // The name field also carries the word of other commands, such as "VERT" for 101 or "CEN" for
    // 103.
    void named(SubpageViewerButton& viewer, uint32_t id, const char* name)
    {
        command(viewer, id, [name](CmdSubpageRecord& r) { std::strcpy(r.name, name); });
    }
    // Gives each report its own event id: 11 for the current subpage, 12 for those on screen, 13
    // for the hidden ones and 14 for the whole order.
    void eventIds(SubpageViewerButton& viewer)
    {
        command(viewer, 108, [](CmdSubpageRecord& r) {
            r.values[0] = 11;
            r.values[1] = 12;
            r.values[2] = 13;
            r.values[3] = 14;
        });
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> channels()
    {
        std::vector<std::string> out;
        // Taking the traffic empties it, including the lines that are filtered out, so each call
        // covers only what happened since the last one.
        for (const std::string& line : traffic.taken()) {
            if (line.rfind("ch ", 0) == 0)
                out.push_back(line);
        }
        return out;
    }
    // Two subpages of 200 x 100; s0 holds a button on channel 7 at (20, 20)
    // of 60 x 40, on the screen at (120, 120) once laid out.
    SubpageViewerButton& withButton()
    {
        // The row starts at the viewer's left edge, 100, and is centred in height: 50 + (200 -
        // 100) / 2 = 100. Adding the button's offset of 20 gives (120, 120).
        addSet(1, 2, 200, 100);
        addButtonTo(*subpages.subpageByName(GfString("s0")), 20, 20, 60, 40, 7);
        SubpageViewerButton& viewer = addViewer(100, 50, 500, 200, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } });
        // Discards whatever the set-up sent, so the tests see only their own channel lines.
        traffic.taken();
        return viewer;
    }
};

TEST_F(SubpageViewer, TokensKeepTheirLimitsAndDefaults)
{
    SubpageViewerButton viewer(page.get());
    EXPECT_EQ(viewer.getAnchor(), 2u);
    EXPECT_TRUE(viewer.getShowSubpages());
    EXPECT_TRUE(viewer.getTouchScrollEnabled());
    // The token is clamped when it is set, unlike the spacing command tested next.
    viewer.setParameterNoScale(T::SpacingToken, "250", nullptr);
    EXPECT_EQ(viewer.getSpacing(), 100u);
    viewer.setParameterNoScale(T::DirectionToken, "vgrid", nullptr);
    EXPECT_EQ(viewer.getDirection(), 3u);
    // An unknown word leaves the previous value, here 3 from "vgrid".
    viewer.setParameterNoScale(T::DirectionToken, "DIAGONAL", nullptr);
    EXPECT_EQ(viewer.getDirection(), 3u);
    // Words are accepted in lower case too; the result is the same right and bottom anchor that
    // "R/B" names.
    viewer.setParameterNoScale(T::AnchorToken, "r/b", nullptr);
    EXPECT_EQ(viewer.getAnchor(), 1u);
    viewer.setParameterNoScale(T::AnchorToken, "MIDDLE", nullptr);
    EXPECT_EQ(viewer.getAnchor(), 1u);
    viewer.setParameterNoScale(T::ShowToken, "0", nullptr);
    EXPECT_FALSE(viewer.getShowSubpages());
    viewer.setParameterNoScale(T::BarOffsetToken, "6", nullptr);
    EXPECT_EQ(viewer.getIndicatorOffset(), 6u);
}

TEST_F(SubpageViewer, SpacingByCommandIsStoredButLaidOutAtMostAHundred)
{
    addSet(1, 3, 100, 50);
    SubpageViewerButton& viewer = addViewer(0, 0, 500, 100, { { T::SetToken, "1" } });
    command(viewer, 102, [](CmdSubpageRecord& r) { r.values[0] = 250; });
    EXPECT_EQ(viewer.getSpacing(), 250u);
    EXPECT_EQ(record(viewer)->spacingPercent, 100u);
    // The pitch is the subpage width plus the spacing as a percentage of it: 100 + 100 * 100 / 100
    // = 200. The stored 250 would give 350.
    EXPECT_EQ(record(viewer)->pitch, 200);
}

TEST_F(SubpageViewer, AViewerThatStartsEmptyShowsSubpagesOnlyByCommand)
{
    addSet(1, 3, 100, 50);
    SubpageViewerButton& viewer
        = addViewer(0, 0, 500, 100, { { T::SetToken, "1" }, { T::ShowToken, "0" }, { T::AnchorToken, "L/T" } });
    // The set has three subpages, but the show token of 0 starts the viewer with none of them.
    EXPECT_EQ(viewer.getGroup()->getSubpageCount(), 0u);
    named(viewer, 96, "s1");
    EXPECT_TRUE(viewer.getShowSubpages());
    // Ids start at 1, so s1 has id 2 and s2 has id 3.
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 2 }));
    EXPECT_EQ(viewer.getGroup()->getOnScreenCount(), 1u);
    EXPECT_EQ(leftOf("s1"), 0);
    // No position at the left anchor: in front.
    named(viewer, 98, "s2");
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 3, 2 }));
    // The same toggle command removes s1 because it is already shown, leaving only id 3.
    named(viewer, 98, "s1");
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 3 }));
}

TEST_F(SubpageViewer, ANewSubpageIsAppendedAtTheRightAnchor)
{
    addSet(1, 2, 100, 50);
    // Id 30 belongs to the panel but not to set 1, so a show command can bring in a subpage from
    // outside the viewer's set.
    addSubpage("x", 30, 100, 50);
    SubpageViewerButton& viewer = addViewer(0, 0, 500, 100, { { T::SetToken, "1" }, { T::AnchorToken, "R/B" } });
    named(viewer, 96, "x");
    EXPECT_EQ(viewer.getGroup()->currentIds(), (std::vector<uint32_t> { 1, 2, 30 }));
    // Shown already: scrolled to, not added again.
    named(viewer, 96, "s0");
    EXPECT_EQ(viewer.getGroup()->getSubpageCount(), 3u);
    // No tick has run since the command, so the scroll to index 0 is seen just after it started.
    EXPECT_EQ(record(viewer)->state, SubpageLayoutData::Animating);
    EXPECT_EQ(record(viewer)->currentIndex, 0);
}

TEST_F(SubpageViewer, HidingTheLastSubpageReportsNone)
{
    addSet(1, 1, 100, 50);
    SubpageViewerButton& viewer = addViewer(0, 0, 500, 100, { { T::SetToken, "1" } });
    eventIds(viewer);
    // Drops reports sent so far, so that the lines below can only come from the hide.
    customs();
    named(viewer, 97, "s0");
    const auto sent = customs();
    EXPECT_TRUE(has(sent, "11 1,0,0 __none")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has(sent, "12 1,0,0 __none")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has(sent, "13 1,0,0 __none")) << ::testing::PrintToString(sent);
}

TEST_F(SubpageViewer, ReportsTheShownHiddenAndAllSubpages)
{
    addSet(1, 4, 200, 100);
    SubpageViewerButton& viewer
        = addViewer(100, 50, 500, 200, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } }, false);
    // The viewer is still off screen here, so the ids are in place before the first report goes
    // out.
    eventIds(viewer);
    customs();
    static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer.getView()))->setOnScreen(true);
    thread->process();
    auto sent = customs();
    EXPECT_TRUE(has(sent, "11 1,1,2 s0")) << ::testing::PrintToString(sent);
    // At 200 each, s0 and s1 fit whole in the width of 500 and s2 shows its first 100 pixels,
    // which is enough to count as on screen. The 8 is the length of the joined text.
    EXPECT_TRUE(has(sent, "12 1,1,8 s0|s1|s2")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has(sent, "13 1,1,2 s3")) << ::testing::PrintToString(sent);
    // The same current subpage is not reported again.
    thread->post(&viewer, SubpageLayoutThread::Refresh);
    thread->process();
    sent = customs();
    EXPECT_FALSE(has(sent, "11 1,1,2 s0")) << ::testing::PrintToString(sent);
    // The whole order 100 ms after a show, hide or reorder.
    named(viewer, 97, "s1");
    // The order report waits on a timer; calling timerDone below stands for its expiry, so the
    // test does not sleep.
    EXPECT_TRUE(viewer.isTimerRunning(SubpageViewerButton::c_reportTimerId));
    customs();
    viewer.timerDone(SubpageViewerButton::c_reportTimerId);
    EXPECT_EQ(customs(), (std::vector<std::string> { "14 1,1,8 s0|s2|s3" }));
    // An id of 0 turns a report off.
    command(viewer, 108, [](CmdSubpageRecord& r) { r.values[3] = 0; });
    // The helper zeroes the record first, so this command clears the other three ids as well as
    // the fourth.
    viewer.timerDone(SubpageViewerButton::c_reportTimerId);
    EXPECT_TRUE(customs().empty());
}

TEST_F(SubpageViewer, ListsGoOutInChunksOf1400Bytes)
{
    addSet(1, 1, 100, 50);
    SubpageViewerButton& viewer = addViewer(0, 0, 500, 100, { { T::SetToken, "1" } });
    customs();
    const std::string text(3000, 'a');
    viewer.sendListEvent(20, GfString(text.c_str()));
    const auto chunks = events.taken();
    // 3000 bytes split into 1400 + 1400 + 200.
    ASSERT_EQ(chunks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].id, 20);
        EXPECT_EQ(chunks[i].port, c_port);
        EXPECT_EQ(chunks[i].address, c_address);
        EXPECT_EQ(chunks[i].value1, i + 1);
        EXPECT_EQ(chunks[i].value2, 3);
        // The third value is the length of the whole list, not of the chunk, and is the same in
        // each event; the first value counts chunks from 1.
        EXPECT_EQ(chunks[i].value3, 3000);
    }
    EXPECT_EQ(chunks[0].text.size(), 1400u);
    EXPECT_EQ(chunks[2].text.size(), 200u);
    viewer.sendListEvent(20, GfString());
    // An empty list still sends one event, with a chunk count and length of 0 and the text
    // "__none".
    EXPECT_EQ(customs(), (std::vector<std::string> { "20 1,0,0 __none" }));
}

TEST_F(SubpageViewer, SettingsByCommandReachTheLayout)
{
    addSet(1, 3, 100, 50);
    SubpageViewerButton& viewer
        = addViewer(0, 0, 500, 100, { { T::SetToken, "1" }, { T::BarToken, "1" }, { T::AnchorToken, "L/T" } });
    ASSERT_NE(viewer.getScrollIndicator(), nullptr);
    EXPECT_FALSE(viewer.getScrollIndicator()->isVertical());
    named(viewer, 101, "VERT");
    // The indicator follows the direction of the row, and turns back when "hgrid" makes it
    // horizontal again.
    EXPECT_TRUE(viewer.getScrollIndicator()->isVertical());
    EXPECT_EQ(record(viewer)->direction, 1u);
    named(viewer, 101, "hgrid");
    EXPECT_FALSE(viewer.getScrollIndicator()->isVertical());
    named(viewer, 103, "CEN");
    EXPECT_EQ(record(viewer)->anchor, 2u);
    command(viewer, 104, [](CmdSubpageRecord& r) { r.values[0] = 1; });
    EXPECT_TRUE(record(viewer)->wrap);
    command(viewer, 99, [](CmdSubpageRecord& r) { std::strcpy(r.second, "on"); });
    EXPECT_TRUE(record(viewer)->reorderEnabled);
    EXPECT_EQ(record(viewer)->longPressTicks, 7);
    command(viewer, 297, [](CmdSubpageRecord& r) { std::strcpy(r.third, "off"); });
    EXPECT_FALSE(record(viewer)->touchEnabled);
    // Turning touch off also suspends reordering in the layout. The viewer remembers the setting,
    // so reordering returns below without another command 99.
    EXPECT_FALSE(record(viewer)->reorderEnabled);
    command(viewer, 297, [](CmdSubpageRecord& r) { std::strcpy(r.third, "1"); });
    EXPECT_TRUE(record(viewer)->touchEnabled);
    EXPECT_TRUE(record(viewer)->reorderEnabled);
    command(viewer, 110, [](CmdSubpageRecord& r) { r.values[0] = 9; });
    EXPECT_EQ(viewer.getScrollIndicator()->edgeOffset(), 9);
    // This command reads a text record instead of the subpage record, so the helper cannot be
    // used.
    CommandData bar;
    bar.id = 109;
    std::strcpy(bar.record<CmdTextRecord>().text, "OFF");
    viewer.executeCommand(bar);
    EXPECT_EQ(viewer.getScrollIndicator(), nullptr);
}

TEST_F(SubpageViewer, TouchesOffAStopScrolling)
{
    addSet(1, 5, 200, 100);
    SubpageViewerButton& viewer = addViewer(100, 50, 500, 200, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } });
    command(viewer, 297, [](CmdSubpageRecord& r) { std::strcpy(r.third, "OFF"); });
    touch(viewer, Event::TouchPress, 400, 120);
    touch(viewer, Event::TouchMove, 200, 120);
    ticks(1);
    // With touch on, this drag of 200 would have moved the row; s0 stays at the viewer's left
    // edge.
    EXPECT_EQ(leftOf("s0"), 100);
}

TEST_F(SubpageViewer, ATapWithPushOnReleasePressesTheButtonAtTheRelease)
{
    SubpageViewerButton& viewer = withButton();
    // The point (140, 140) used below lies inside the button, which covers 120 to 179 across and
    // 120 to 159 down.
    command(viewer, 100, [](CmdSubpageRecord& r) { r.byte = 1; });
    EXPECT_TRUE(viewer.getExecutePushOnRelease());
    touch(viewer, Event::TouchPress, 140, 140);
    EXPECT_TRUE(channels().empty());
    touch(viewer, Event::TouchRelease, 140, 140);
    // Both edges are sent at the release, first on and then off, since the press itself sent
    // nothing.
    EXPECT_EQ(channels(), (std::vector<std::string> { "ch 1,7=1", "ch 1,7=0" }));
}

TEST_F(SubpageViewer, AHeldBackPressReachesTheButtonWhenHandedOver)
{
    SubpageViewerButton& viewer = withButton();
    touch(viewer, Event::TouchPress, 140, 140);
    EXPECT_TRUE(channels().empty());
    // While the press is held back neither side has it: the button sends no channel and the row
    // has no primary touch.
    EXPECT_EQ(record(viewer)->primaryTouch, -1);
    // The touch routing hands the held press over once its delay is up.
    touch(viewer, Event::TouchPress, 140, 140);
    // The second, identical press is the handover, and only now does the button go on.
    EXPECT_EQ(channels(), (std::vector<std::string> { "ch 1,7=1" }));
    touch(viewer, Event::TouchRelease, 140, 140);
    EXPECT_EQ(channels(), (std::vector<std::string> { "ch 1,7=0" }));
}

TEST_F(SubpageViewer, AMoveDropsAHeldBackPressAndThenScrolls)
{
    SubpageViewerButton& viewer = withButton();
    touch(viewer, Event::TouchPress, 140, 140);
    // The first move only cancels the button.
    touch(viewer, Event::TouchMove, 130, 140);
    EXPECT_EQ(record(viewer)->primaryTouch, -1);
    // The routing hands the press over after the move: the row takes it.
    touch(viewer, Event::TouchPress, 140, 140);
    // The button was cancelled by the move, so the repeated press becomes the row's primary touch
    // with id 0.
    EXPECT_EQ(record(viewer)->primaryTouch, 0);
    touch(viewer, Event::TouchMove, 60, 140);
    ticks(1);
    // The drag counts from the handed-over press: 60 - 140 = -80, and 100 - 80 = 20.
    EXPECT_EQ(leftOf("s0"), 20);
    touch(viewer, Event::TouchRelease, 60, 140);
    EXPECT_TRUE(channels().empty());
}

TEST_F(SubpageViewer, ATouchDuringAFlickPressesNoButton)
{
    SubpageViewerButton& viewer = withButton();
    // A fast drag on the empty part: a throw back to the start.
    touch(viewer, Event::TouchPress, 450, 120);
    touch(viewer, Event::TouchMove, 420, 120);
    // The clock is advanced by hand between moves and followed by single ticks, so that the drag
    // has a speed the release can turn into a throw.
    now += 100000;
    touch(viewer, Event::TouchMove, 300, 120);
    thread->tick();
    now += 100000;
    touch(viewer, Event::TouchMove, 150, 120);
    thread->tick();
    touch(viewer, Event::TouchRelease, 150, 120);
    ticks(1);
    // If the row stood still, the two presses below would press the button and the test would
    // prove nothing about a flick.
    ASSERT_TRUE(thread->isMoving(&viewer));
    // The button moves with the row: its left edge is now at + 20, so at + 40 is inside it.
    const int at = leftOf("s0");
    touch(viewer, Event::TouchPress, at + 40, 140);
    touch(viewer, Event::TouchPress, at + 40, 140);
    touch(viewer, Event::TouchRelease, at + 40, 140);
    EXPECT_TRUE(channels().empty());
}

TEST_F(SubpageViewer, AFingerOnABargraphKeepsTheRowFromScrolling)
{
    addSet(1, 3, 200, 100);
    Subpage& first = *subpages.subpageByName(GfString("s0"));
    auto bar = std::make_unique<Bargraph>(&first);
    bar->setParameterNoScale(Model::Left, "10", nullptr);
    bar->setParameterNoScale(Model::Top, "10", nullptr);
    bar->setParameterNoScale(Model::Width, "180", nullptr);
    bar->setParameterNoScale(Model::Height, "30", nullptr);
    // Both states are filled in, as a level display uses one for the empty and one for the filled
    // part.
    for (int i = 0; i < 2; ++i) {
        bar->addState(std::make_unique<State>(bar.get()), i);
        bar->getState(i)->setFillColor(0xFF406080);
    }
    // The address is handed over before the move, after which bar is null; ownership goes to the
    // fixture's list.
    first.addButton(bar.get());
    buttons.push_back(std::move(bar));
    SubpageViewerButton& viewer = addViewer(100, 50, 500, 200, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } });
    // The bar sits at (110, 110) on the screen.
    touch(viewer, Event::TouchPress, 150, 120, 0);
    // The second finger lands on s1, outside the bar, yet cannot start a scroll while the first
    // one holds the bar.
    touch(viewer, Event::TouchPress, 400, 120, 1);
    touch(viewer, Event::TouchMove, 200, 120, 1);
    ticks(1);
    EXPECT_EQ(record(viewer)->primaryTouch, -1);
    EXPECT_EQ(leftOf("s0"), 100);
    // Once that finger lifts the row scrolls again.
    touch(viewer, Event::TouchRelease, 150, 120, 0);
    touch(viewer, Event::TouchRelease, 200, 120, 1);
    touch(viewer, Event::TouchPress, 400, 120, 2);
    touch(viewer, Event::TouchMove, 300, 120, 2);
    ticks(1);
    // The new finger moves from 400 to 300, so s0 goes from 100 to 0.
    EXPECT_EQ(leftOf("s0"), 0);
}

TEST_F(SubpageViewer, TouchIdsOutsideTheTenSlotsAreRefused)
{
    SubpageViewerButton& viewer = withButton();
    // Valid ids are 0 to 9; these lie just above and below that range, and a negative one further
    // out.
    for (int id : { 10, -1, -7 }) {
        touch(viewer, Event::TouchPress, 400, 120, id);
        touch(viewer, Event::TouchMove, 200, 120, id);
        EXPECT_EQ(record(viewer)->primaryTouch, -1) << id;
    }
    // Id 9 is the last valid slot. It is pressed twice because the first press is held back and
    // the second hands it over.
    touch(viewer, Event::TouchPress, 140, 140, 9);
    touch(viewer, Event::TouchPress, 140, 140, 9);
    EXPECT_EQ(channels(), (std::vector<std::string> { "ch 1,7=1" }));
}

TEST_F(SubpageViewer, EndingOneViewerLeavesTheOthersWorking)
{
    addSet(1, 3, 200, 100);
    addSet(2, 3, 200, 100, 4, "t");
    addViewer(0, 0, 300, 120, { { T::SetToken, "1" }, { T::AnchorToken, "L/T" } });
    SubpageViewerButton& second = addViewer(0, 200, 300, 120, { { T::SetToken, "2" }, { T::AnchorToken, "L/T" } });
    // After the erase below this pointer serves only as a key for the record lookup and must not
    // be dereferenced.
    SubpageViewerButton* first = viewers.front().get();
    // A request of the first one still queued when it goes.
    thread->post(first, SubpageLayoutThread::Refresh);
    viewers.erase(viewers.begin());
    // Checked before process runs: the record goes with the viewer itself and does not wait for
    // the queue.
    EXPECT_EQ(thread->recordCount(), 1u);
    EXPECT_FALSE(thread->hasRecord(first));
    // The queue may still hold the request of the ended viewer, which must be passed over without
    // touching it.
    thread->process();
    touch(second, Event::TouchPress, 200, 250);
    touch(second, Event::TouchMove, 150, 250);
    ticks(1);
    // The second viewer's row starts at 0 and follows the drag from 200 to 150.
    EXPECT_EQ(leftOf("t0"), -50);
    // The thread ends with its last holder.
    std::weak_ptr<SubpageLayoutThread> weak = thread;
    thread.reset();
    // The fixture has let go, but the remaining viewer still holds a share of the thread.
    EXPECT_FALSE(weak.expired());
    viewers.clear();
    EXPECT_TRUE(weak.expired());
}

TEST_F(SubpageViewer, TheProgramsThreadRunsTheTicksItself)
{
    addSet(1, 5, 200, 100);
    // Built by hand because addViewer would hand it the fixture's thread.
    auto viewer = std::make_unique<SubpageViewerButton>(page.get());
    viewer->setParameterNoScale(Model::Width, "500", nullptr);
    viewer->setParameterNoScale(Model::Height, "200", nullptr);
    viewer->setParameterNoScale(T::SetToken, "1", nullptr);
    viewer->setParameterNoScale(T::AnchorToken, "L/T", nullptr);
    viewer->addState(std::make_unique<State>(viewer.get()), 0);
    viewer->createView(nullptr);
    static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer->getView()))->setOnScreen(true);
    SubpageLayoutThread* shared = viewer->layoutThread();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(SubpageLayoutThread::getInstance().get(), shared);
    MouseEvent press(Event::TouchPress, EventPoint { 300, 100, 0 }, 1);
    viewer->handleTouch(&press);
    // No release follows, so the finger still holds the row and no throw can carry it past the
    // expected place.
    MouseEvent move(Event::TouchMove, EventPoint { 100, 100, 0 }, 1);
    viewer->handleTouch(&move);
    // The thread's own timers place the row.
    for (int i = 0; i < 200 && leftOf("s0") != -200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Dragging from 300 to 100 puts s0 at -200. The loop above waits for that for up to 200 * 10
    // ms, two seconds, and stops as soon as it is reached.
    EXPECT_EQ(leftOf("s0"), -200);
    // This viewer is not in the fixture's list, so it is ended here, before TearDown frees the
    // page and subpages it uses.
    viewer.reset();
}

} // namespace
