/*
 * Drives the video input page through presses, levels and timer ticks and checks the calls that
 * come out of it. The fake card and the recording owner write their lines into one shared record,
 * so a test can compare card calls, panel commands, feedback and timer starts as a single
 * sequence. Timers are ticked by hand through commitTick() and repeatTick(), whose result tells
 * whether the timer was still running. Most checks compare the whole list, so an extra line fails
 * a test as surely as a missing one. Tests clear the record between steps to look at one step
 * alone.
 */
#include "SetupVideoFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The members are built in the order they are declared: the card and the owner need the record,
// and the page needs the owner. They are destroyed in reverse, so the page goes before what it
// refers to.
class VideoPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        card.slots[0].type = 2;
        // The page takes the owner in its constructor, so the owner can only be given its page
        // afterwards. Its ticks have no page to reach before this line.
        owner.page = &page;
    }
    void press(uint16_t channel) { page.checkChannelInput(0, channel, 1); }
    void release(uint16_t channel) { page.checkChannelInput(0, channel, 0); }
    // Counts whole lines, while record.with() matches a prefix and returns what follows it. An
    // expected "cmd ^TXT-187,0," therefore counts only the command with an empty text.
    size_t count(const std::string& line)
    {
        const VideoLines all = record.lines();
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }

    VideoRecord record;
    FakeVideoInputs card { record };
    RecordingVideoOwner owner { record, &card };
    SetupVideo page { owner };
};

// One row type serves both directions: VideoPercent reads value and maximum and expects percent,
// VideoFromPercent reads percent and maximum and expects value.
struct PercentCase {
    const char* name;
    int value;
    int maximum;
    int percent;
};

class VideoPercent : public ::testing::TestWithParam<PercentCase> { };

TEST_P(VideoPercent, ValueAgainstMaximum)
{
    EXPECT_EQ(SetupVideo::toPercent(GetParam().value, GetParam().maximum), GetParam().percent);
}

// Percentages round to the nearest whole number: 2 of 3 is 66.7 and gives 67, 1 of 3 is 33.3 and
// gives 33. A zero or negative maximum gives 0 instead of a division.
INSTANTIATE_TEST_SUITE_P(Setup, VideoPercent,
    ::testing::Values(PercentCase { "Half", 128, 255, 50 }, PercentCase { "RoundsUp", 2, 3, 67 },
        PercentCase { "RoundsDown", 1, 3, 33 }, PercentCase { "Full", 100, 100, 100 },
        PercentCase { "ZeroMaximum", 40, 0, 0 }, PercentCase { "NegativeMaximum", 40, -3, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

class VideoFromPercent : public ::testing::TestWithParam<PercentCase> { };

TEST_P(VideoFromPercent, PercentBackToValue)
{
    EXPECT_EQ(SetupVideo::fromPercent(GetParam().percent, GetParam().maximum), GetParam().value);
}

// Values round to the nearest too: 50 percent of 255 is 127.5 and gives 128, and 33 percent of 3
// is 0.99 and gives 1. Cutting off the fraction would give 127 and 0.
INSTANTIATE_TEST_SUITE_P(Setup, VideoFromPercent,
    ::testing::Values(PercentCase { "Half", 128, 255, 50 }, PercentCase { "Full", 255, 255, 100 },
        PercentCase { "None", 0, 255, 0 }, PercentCase { "ZeroMaximum", 0, 0, 70 },
        PercentCase { "SmallMaximum", 1, 3, 33 }),
    [](const auto& info) { return std::string(info.param.name); });

// A level of the page and the adjustment it sets.
struct LevelCase {
    const char* name;
    uint16_t level;
    int adjustment;
    // What the panel sends: a percentage for most levels, but the value itself for levels 65 to
    // 67.
    uint8_t value;
    int maximum;
    // The number the card must receive after any conversion with the maximum above.
    int expected;
    const char* text;
};

class VideoLevel : public VideoPage, public ::testing::WithParamInterface<LevelCase> { };

// The exact list proves the order, card first, then the commit timer, then the text, and also that
// no "lvl" line goes back to the bargraph being moved. The second identical level finds the value
// already set, so it causes no card call, timer start or text.
TEST_P(VideoLevel, SetsTheAdjustmentAndItsTextWithoutSendingTheLevelBack)
{
    const LevelCase& row = GetParam();
    card.slots[0].maxima.at(row.adjustment) = row.maximum;
    page.levelInput(0, row.level, row.value);
    EXPECT_EQ(record.lines(),
        (VideoLines { "card set 0 " + std::to_string(row.adjustment) + " " + std::to_string(row.expected),
            "timer start 500", row.text }));
    EXPECT_TRUE(page.commitPending());
    record.clear();
    page.levelInput(0, row.level, row.value);
    EXPECT_TRUE(record.lines().empty()) << "the same level again sets nothing";
}

// Turns the one-based number of a video adjustment into the card's index, which runs on after the
// RGB adjustments: video(1) is 4 and video(14) is 17.
constexpr int video(int n)
{
    return PHALVideoRGB::c_firstVideoAdjustment + n - 1;
}

// The raw rows use maxima that a conversion would show up: level 65 sends 200 with a maximum of
// 100 and 200 is stored, and level 66 sends 77 with a maximum of 0 and stays 77. Level 50 is a
// percentage again, 50 of 10 gives 5, but its text is the mode's name and not the number.
INSTANTIATE_TEST_SUITE_P(Setup, VideoLevel,
    ::testing::Values(LevelCase { "Rgb1", 51, 0, 50, 255, 128, "cmd ^TXT-183,0,128" },
        LevelCase { "Rgb2", 52, 1, 100, 255, 255, "cmd ^TXT-184,0,255" },
        LevelCase { "Rgb3", 53, 2, 10, 100, 10, "cmd ^TXT-185,0,10" },
        LevelCase { "Rgb4", 54, 3, 33, 3, 1, "cmd ^TXT-186,0,1" },
        LevelCase { "Video1", 41, video(1), 50, 200, 100, "cmd ^TXT-193,0,100" },
        LevelCase { "Video2", 42, video(2), 1, 100, 1, "cmd ^TXT-194,0,1" },
        LevelCase { "Video3", 43, video(3), 2, 100, 2, "cmd ^TXT-195,0,2" },
        LevelCase { "Video4", 44, video(4), 3, 100, 3, "cmd ^TXT-196,0,3" },
        LevelCase { "Video5", 45, video(5), 4, 100, 4, "cmd ^TXT-197,0,4" },
        LevelCase { "Video6", 46, video(6), 5, 100, 5, "cmd ^TXT-198,0,5" },
        LevelCase { "Video7", 48, video(7), 6, 100, 6, "cmd ^TXT-200,0,6" },
        LevelCase { "Video8", 57, video(8), 7, 100, 7, "cmd ^TXT-202,0,7" },
        LevelCase { "Video9", 58, video(9), 8, 100, 8, "cmd ^TXT-203,0,8" },
        LevelCase { "Video10", 59, video(10), 9, 100, 9, "cmd ^TXT-204,0,9" },
        LevelCase { "Video11Raw", 65, video(11), 200, 100, 200, "cmd ^TXT-206,0,200" },
        LevelCase { "Video12Raw", 66, video(12), 77, 0, 77, "cmd ^TXT-207,0,77" },
        LevelCase { "Video13Raw", 67, video(13), 255, 1, 255, "cmd ^TXT-208,0,255" },
        LevelCase { "Video14Mode", 50, video(14), 50, 10, 5, "cmd ^TXT-209,0,mode0.5" }),
    [](const auto& info) { return std::string(info.param.name); });

// Level 40 and level 56 are in this list although the page sends both itself: they are output
// only, and a value coming in on them must change nothing.
TEST_F(VideoPage, LevelsWithoutAnAdjustmentAreIgnored)
{
    for (uint16_t level : { 0, 40, 47, 49, 55, 56, 60, 61, 62, 63, 64, 68, 255 })
        page.levelInput(0, level, 30);
    // Level 51 is a valid level, so here it is the first argument, 1 instead of 0, that makes the
    // page ignore the call.
    page.levelInput(1, 51, 30);
    EXPECT_TRUE(record.lines().empty());
    EXPECT_FALSE(page.commitPending());
}

// With a maximum of 0, 80 percent becomes 0. The first call changes nothing because the fake's
// value is 0 already; once the value is 5 the same level has something to change and writes 0.
TEST_F(VideoPage, AZeroMaximumMakesEveryPercentLevelZero)
{
    card.slots[0].maxima.at(video(1)) = 0;
    page.levelInput(0, 41, 80);
    EXPECT_TRUE(record.lines().empty()) << "0 is the value already";
    card.slots[0].values.at(video(1)) = 5;
    page.levelInput(0, 41, 80);
    EXPECT_EQ(record.with("card "), (VideoLines { "set 0 4 0" }));
}

// The first level starts the timer, and each tick that finds a new level commits and keeps it
// running. Levels 20 and 30 arrive between two ticks and share one commit. The third tick finds no
// new level, stops the timer and commits once more, and the fourth finds no timer.
TEST_F(VideoPage, TheCommitTimerCommitsWhileTheBargraphMovesAndOnceAfter)
{
    page.levelInput(0, 51, 10);
    EXPECT_EQ(record.with("timer "), (VideoLines { "start 500" }));
    ASSERT_TRUE(owner.commitTick());
    page.levelInput(0, 51, 20);
    page.levelInput(0, 51, 30);
    EXPECT_EQ(record.with("timer "), (VideoLines { "start 500" })) << "the running timer is not started again";
    ASSERT_TRUE(owner.commitTick());
    EXPECT_EQ(count("card commit 0"), 2u);
    record.clear();
    ASSERT_TRUE(owner.commitTick());
    // The stop comes before the last commit, so a level that arrives in between can start the
    // timer again.
    EXPECT_EQ(record.lines(), (VideoLines { "timer stop", "card commit 0" }));
    EXPECT_FALSE(owner.commitTick());
    EXPECT_FALSE(page.commitPending());
}

// Puts a level into the moment at which the timer is being stopped. The level must start a new
// timer, or its value would wait on the card without a commit until some later change.
TEST_F(VideoPage, ALevelWhileTheTimerStopsIsStillCommitted)
{
    page.levelInput(0, 51, 10);
    ASSERT_TRUE(owner.commitTick());
    // The hook runs inside the second tick, before that tick's commit, which is why "set 0 0 20"
    // leads the card lines below.
    owner.beforeStop = [&] { page.levelInput(0, 51, 20); };
    record.clear();
    ASSERT_TRUE(owner.commitTick());
    EXPECT_EQ(record.with("timer "), (VideoLines { "stop", "start 500" }));
    ASSERT_TRUE(owner.commitTick());
    ASSERT_TRUE(owner.commitTick());
    EXPECT_FALSE(owner.commitTick());
    // The three commits are the last one of the stopping tick, the one for level 20, and the last
    // one of the restarted timer. This local hides the fixture's card for the rest of the test.
    const VideoLines card = record.with("card ");
    EXPECT_EQ(card, (VideoLines { "set 0 0 20", "commit 0", "commit 0", "commit 0" }));
}

// Channel 99 makes slot 2 current. Both the adjustment and the later commit must carry 2; a commit
// fixed to slot 0 would leave the change uncommitted on its card.
TEST_F(VideoPage, TheCommitGoesToTheCurrentSlot)
{
    card.slots[2].type = 1;
    page.checkChannelInput(0, 99, 1);
    record.clear();
    page.levelInput(0, 52, 40);
    ASSERT_TRUE(owner.commitTick());
    EXPECT_EQ(record.with("card "), (VideoLines { "set 2 1 40", "commit 2" }));
}

// A stepping channel and what one step does: the adjustments stepped, in
// order, and the texts and levels refreshed (values start at 10 of 100).
struct StepCase {
    const char* name;
    uint16_t channel;
    // Chooses between the "up" and "down" card calls in the expected lines.
    bool up;
    std::vector<int> adjustments;
    // Complete lines in the order they are sent. They show 11 after a step up and 9 after a step
    // down, because the test starts each adjustment at 10.
    VideoLines refresh;
};

class VideoStep : public VideoPage, public ::testing::WithParamInterface<StepCase> { };

// One press gives one step at once, then each repeat tick gives another. With eight ticks that
// makes nine steps, with commits at the fourth and eighth tick and at the release, so a hold of
// any length ends committed.
TEST_P(VideoStep, AHeldButtonStepsAtEveryTickAndCommitsEveryFourth)
{
    const StepCase& row = GetParam();
    for (int adjustment = 0; adjustment < FakeVideoInputs::c_count; ++adjustment)
        card.slots[0].values.at(adjustment) = 10;
    VideoLines step;
    for (int adjustment : row.adjustments)
        step.push_back("card " + std::string(row.up ? "up" : "down") + " 0 " + std::to_string(adjustment));
    // The repeat starts before the first step. A group steps all its adjustments before the first
    // text is refreshed, and the button's own feedback comes last.
    VideoLines pressLines { "repeat start " + std::to_string(row.channel) };
    pressLines.insert(pressLines.end(), step.begin(), step.end());
    pressLines.insert(pressLines.end(), row.refresh.begin(), row.refresh.end());
    pressLines.push_back("ch " + std::to_string(row.channel) + " 1");

    press(row.channel);
    EXPECT_EQ(record.lines(), pressLines);
    for (int tick = 0; tick < 8; ++tick)
        ASSERT_TRUE(owner.repeatTick());
    release(row.channel);
    // A group steps its adjustments together, so counting the first one is enough to count the
    // steps.
    EXPECT_EQ(count(step.front()), 9u) << "the press and eight ticks";
    EXPECT_EQ(count("card commit 0"), 3u) << "the fourth and eighth tick and the release";
    const VideoLines all = record.lines();
    // The repeat must stop before the closing commit, or a late tick could step the card after it.
    EXPECT_EQ(VideoLines(all.end() - 3, all.end()),
        (VideoLines { "repeat stop", "card commit 0", "ch " + std::to_string(row.channel) + " 0" }));
}

// Channels 117, 118, 119 and 242 each move three adjustments at once. The mode rows send the level
// before the text, the other rows the text before the level, and the exact comparison holds both
// orders.
INSTANTIATE_TEST_SUITE_P(Setup, VideoStep,
    ::testing::Values(StepCase { "Rgb1Up", 101, true, { 0 }, { "cmd ^TXT-183,0,11", "lvl 51 11" } },
        StepCase { "Rgb4Down", 108, false, { 3 }, { "cmd ^TXT-186,0,9", "lvl 54 9" } },
        StepCase { "Video7Up", 135, true, { video(7) }, { "cmd ^TXT-200,0,11", "lvl 48 11" } },
        StepCase { "Video10Down", 186, false, { video(10) }, { "cmd ^TXT-204,0,9", "lvl 59 9" } },
        StepCase { "Video12Up", 245, true, { video(12) }, { "cmd ^TXT-207,0,11", "lvl 66 11" } },
        StepCase { "ModeUp", 188, true, { video(14) }, { "lvl 50 11", "cmd ^TXT-209,0,mode0.11" } },
        StepCase { "ModeDown", 189, false, { video(14) }, { "lvl 50 9", "cmd ^TXT-209,0,mode0.9" } },
        StepCase { "Group117Up", 117, true, { video(1), video(2), video(3) },
            { "cmd ^TXT-193,0,11", "lvl 41 11", "cmd ^TXT-194,0,11", "lvl 42 11", "cmd ^TXT-195,0,11", "lvl 43 11" } },
        StepCase { "Group118Down", 118, false, { video(1), video(2), video(3) },
            { "cmd ^TXT-193,0,9", "lvl 41 9", "cmd ^TXT-194,0,9", "lvl 42 9", "cmd ^TXT-195,0,9", "lvl 43 9" } },
        StepCase { "Group119Up", 119, true, { video(8), video(9), video(10) },
            { "cmd ^TXT-202,0,11", "lvl 57 11", "cmd ^TXT-203,0,11", "lvl 58 11", "cmd ^TXT-204,0,11", "lvl 59 11" } },
        StepCase { "Group242RawDown", 242, false, { video(11), video(12), video(13) },
            { "cmd ^TXT-206,0,9", "lvl 65 9", "cmd ^TXT-207,0,9", "lvl 66 9", "cmd ^TXT-208,0,9", "lvl 67 9" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The step goes to the card without a look at the slot count, and the button still gets its
// feedback. Texts and levels are left out, as there is no slot to show.
TEST_F(VideoPage, WithoutSlotsAHeldButtonStillStepsButRefreshesNothing)
{
    card.slotCount = 0;
    press(101);
    EXPECT_EQ(record.lines(), (VideoLines { "repeat start 101", "card up 0 0", "ch 101 1" }));
}

// Slot selection channels: which edge acts and the slot chosen.
struct SelectCase {
    const char* name;
    uint16_t channel;
    // True for channels that act when pressed, false for those that act when released.
    bool onPress;
    int slot;
};

class VideoSelect : public VideoPage, public ::testing::WithParamInterface<SelectCase> { };

// Sends the wrong edge first and expects silence, then the right edge and expects the full refresh
// for the new slot.
TEST_P(VideoSelect, ActsOnItsEdgeOnly)
{
    const SelectCase& row = GetParam();
    owner.videoRgb = true;
    // With a card in each slot, no choice can be moved on to another slot by the search for a
    // card.
    for (auto& slot : card.slots)
        slot.type = 1;
    // Starts from a different slot, so the selection has to change: for slot 0 it presses channel
    // 100 and for slot 2 channel 98. A slot number never equals 3 minus itself.
    page.checkChannelInput(0, 97 + static_cast<uint16_t>(3 - row.slot), 1);
    record.clear();
    page.checkChannelInput(0, row.channel, row.onPress ? 0 : 1);
    EXPECT_TRUE(record.lines().empty()) << "the other edge does nothing";
    page.checkChannelInput(0, row.channel, row.onPress ? 1 : 0);
    EXPECT_EQ(page.currentSlot(), row.slot);
    // Both rows of slot buttons, from 92 and from 97, show the choice. Each button gets its state
    // exactly once, on for the chosen slot and off for the other three.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(count("ch " + std::to_string(92 + n) + (n == row.slot ? " 1" : " 0")), 1u);
        EXPECT_EQ(count("ch " + std::to_string(97 + n) + (n == row.slot ? " 1" : " 0")), 1u);
    }
    EXPECT_EQ(count("lvl 40 " + std::to_string(row.slot)), 1u);
    EXPECT_EQ(count("card activate " + std::to_string(row.slot)), 1u);
}

// The slot is the distance from the start of its row: 95 - 92 is 3 and 99 - 97 is 2.
INSTANTIATE_TEST_SUITE_P(Setup, VideoSelect,
    ::testing::Values(SelectCase { "Release92", 92, false, 0 }, SelectCase { "Release95", 95, false, 3 },
        SelectCase { "Press97", 97, true, 0 }, SelectCase { "Press99", 99, true, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

// Popup names count from 1, so channel 99, slot 2, shows Select_3 and hides the other three. On
// the page "main" the popups are left alone, yet the slot still changes. Slot 1 holds no card
// there: a press on this row selects an empty slot too.
TEST_F(VideoPage, TheSlotSelectPopupFollowsTheChoiceOnASystemPage)
{
    owner.videoRgb = true;
    press(99);
    const VideoLines popups = record.with("show __videoSlot");
    EXPECT_EQ(popups, (VideoLines { "Select_3|" }));
    EXPECT_EQ(record.with("hide __videoSlotSelect").size(), 3u);
    record.clear();
    owner.currentPage = "main";
    press(98);
    EXPECT_TRUE(record.with("show ").empty());
    EXPECT_TRUE(record.with("hide ").empty());
    EXPECT_EQ(page.currentSlot(), 1);
}

// The page a flip goes to by the card in the slot.
struct FlipCase {
    const char* name;
    std::array<int, 4> types;
    uint16_t selectChannel;
    // An empty string marks a row in which no flip may happen.
    const char* flip;
};

class VideoFlip : public VideoPage, public ::testing::WithParamInterface<FlipCase> { };

// The type of the card decides the page: 1 goes to __videoSetup, 2 to __rgbSetup and 3 to
// __streamingSetup. With no card in any slot there is neither a flip nor a refresh.
TEST_P(VideoFlip, GoesToThePageOfTheFirstSlotWithACard)
{
    const FlipCase& row = GetParam();
    for (int n = 0; n < 4; ++n)
        card.slots[n].type = row.types[n];
    release(row.selectChannel);
    const VideoLines flips = record.with("flip ");
    if (row.flip[0] == '\0') {
        EXPECT_TRUE(flips.empty());
        EXPECT_TRUE(record.with("lvl ").empty()) << "no refresh without a card";
    } else {
        EXPECT_EQ(flips, (VideoLines { std::string(row.flip) + " 1" }));
    }
}

// In the search row channel 94 stands for slot 2, which is empty. The search begins again at slot
// 0 and stops at slot 1 with type 3, so the page is __streamingSetup; the card in slot 3 is not
// reached.
INSTANTIATE_TEST_SUITE_P(Setup, VideoFlip,
    ::testing::Values(FlipCase { "Type1", { 1, 0, 0, 0 }, 91, "__videoSetup" },
        FlipCase { "Type2", { 0, 2, 0, 0 }, 93, "__rgbSetup" },
        FlipCase { "Type3", { 0, 0, 0, 3 }, 95, "__streamingSetup" },
        FlipCase { "EmptySlotSearchesFromZero", { 0, 3, 0, 1 }, 94, "__streamingSetup" },
        FlipCase { "NoCard", { 0, 0, 0, 0 }, 92, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// Type 3 would send an ordinary flip to __streamingSetup; this one ignores the type but still
// needs a card. The argument is passed on, here as the 0 after the page name.
TEST_F(VideoPage, TheQuillonFlipAlwaysGoesToTheVideoSetup)
{
    card.slots[0].type = 3;
    page.flipQuillonVideoRgbPage(false);
    EXPECT_EQ(record.with("flip "), (VideoLines { "__videoSetup 0" }));
    record.clear();
    card.slots[0].type = 0;
    page.flipQuillonVideoRgbPage(true);
    EXPECT_TRUE(record.lines().empty());
}

// Two refreshes must send each command twice. These states are not held back as unchanged, unlike
// the slot names, which are sent again only when they differ or are forced.
TEST_F(VideoPage, AnExpansionOfTwoSlotsHidesTheOtherButtonsAtEveryRefresh)
{
    card.slotCount = 2;
    card.slots[1].type = 1;
    page.updateScreen();
    page.updateScreen();
    EXPECT_EQ(count("cmd ^SHO-173,0"), 2u);
    EXPECT_EQ(count("cmd ^SHO-174,0"), 2u);
    EXPECT_EQ(count("cmd ^SHO-81,1"), 2u);
    EXPECT_EQ(count("cmd ^ENA-172,1"), 2u);
    EXPECT_EQ(count("cmd ^ENA-173,0"), 2u);
}

// Fills in a type 2 slot and expects each text exactly once in a full update. The raw level is cut
// to a byte: 300 - 256 is 44.
TEST_F(VideoPage, AVideoSlotShowsItsNamesDetailsAndControls)
{
    auto& slot = card.slots[0];
    slot.name = "Card";
    slot.title = "Title";
    slot.details = "Details";
    slot.input = 7;
    slot.modeEnabled = true;
    slot.rawLevel = 300;
    slot.options[139] = true;
    page.updateScreen();
    const VideoLines commands = record.with("cmd ");
    for (const char* expected :
        { "^TXT-192,0,Card", "^TXT-191,0,Title", "^TXT-205,0,Details", "^TXT-209,0,mode0.0", "^ENA-209,1" })
        EXPECT_EQ(std::count(commands.begin(), commands.end(), expected), 1) << expected;
    EXPECT_EQ(count("ch 139 1"), 1u);
    EXPECT_EQ(count("lvl 56 44"), 1u) << "the raw value as a byte";
}

// A carriage return inside the card's name becomes a space, so what follows it stays part of the
// displayed text and does not start a command of its own.
TEST_F(VideoPage, NamesFromTheCardCannotEndTheCommand)
{
    card.slots[0].type = 1;
    card.slots[0].name = "A\r^TXT-1,0,x";
    page.updateSlotNames(true);
    EXPECT_EQ(record.lines(), (VideoLines { "cmd ^TXT-182,0,A ^TXT-1,0,x" }));
}

// The first call sends both names and the second sends nothing. The third sends only the changed
// second name, and the forced call sends both although neither has changed, which makes five
// lines.
TEST_F(VideoPage, SlotNamesAreSentAgainOnlyWhenTheyChangeUnlessForced)
{
    card.slots[0].type = 3;
    card.slots[0].name = "Stream";
    card.slots[0].subName = "Sub";
    page.updateSlotNames(false);
    page.updateSlotNames(false);
    card.slots[0].subName = "Other";
    page.updateSlotNames(false);
    page.updateSlotNames(true);
    EXPECT_EQ(record.lines(),
        (VideoLines { "cmd ^TXT-182,0,Stream", "cmd ^TXT-189,0,Sub", "cmd ^TXT-189,0,Other", "cmd ^TXT-182,0,Stream",
            "cmd ^TXT-189,0,Other" }));
}

// With three sources the valid indexes are 0 to 2, so index 3 gives an empty text and index 2 a
// name. Sending the empty text matters, as it clears the name shown before.
TEST_F(VideoPage, NamesOutOfRangeAreSentEmpty)
{
    card.slots[0].type = 1;
    card.slots[0].input = 2;
    card.slots[0].sourceIndex = 3;
    card.slots[0].sourceCount = 3;
    page.updateRgbControls(0, false);
    EXPECT_EQ(count("cmd ^TXT-187,0,"), 1u);
    EXPECT_EQ(count("cmd ^TXT-188,0,"), 1u);
    record.clear();
    card.slots[0].input = 1;
    card.slots[0].sourceIndex = 2;
    page.updateRgbControls(0, false);
    EXPECT_EQ(count("cmd ^TXT-187,0,S Video"), 1u);
    EXPECT_EQ(count("cmd ^TXT-188,0,source0.2"), 1u);
    EXPECT_TRUE(record.with("lvl ").empty());
}

// The new state is the opposite of the card's present one, so two presses send 1 and then 0.
// Neither a commit nor a "ch 592" line follows.
TEST_F(VideoPage, Channel592TogglesTheOptionWithoutFeedback)
{
    press(592);
    EXPECT_EQ(record.lines(), (VideoLines { "card option 0 592 1" }));
    press(592);
    EXPECT_EQ(record.with("card "), (VideoLines { "option 0 592 1", "option 0 592 0" }));
}

// The state is shown after the toggle, so the first press shows 1 and the second 0. With video RGB
// support the second press also refreshes the controls, which repeats the feedback and disables
// address 190.
TEST_F(VideoPage, OptionChannelsToggleCommitAndShowTheNewState)
{
    card.slots[0].type = 1;
    press(115);
    EXPECT_EQ(record.lines(), (VideoLines { "card toggle 0 115", "card commit 0", "ch 115 1" }));
    record.clear();
    owner.videoRgb = true;
    press(115);
    EXPECT_EQ(record.lines(),
        (VideoLines { "card toggle 0 115", "card commit 0", "ch 115 0", "ch 115 0", "cmd ^ENA-190,0" }));
}

// The RGB controls popup by the input type and the slot type.
struct PopupCase {
    const char* name;
    int slotType;
    int input;
    bool shown;
};

class VideoRgbControls : public VideoPage, public ::testing::WithParamInterface<PopupCase> { };

// The same decision is used twice: first for the popup on the setup page, then for which draggable
// popup channel 139 opens over the full screen. When the RGB controls do not apply, both controls
// popups are hidden.
TEST_P(VideoRgbControls, FollowTheInput)
{
    owner.videoRgb = true;
    card.slots[0].type = GetParam().slotType;
    card.slots[0].input = GetParam().input;
    page.updateRgbControls(109, true);
    if (GetParam().shown) {
        EXPECT_EQ(record.with("show "), (VideoLines { "__rgbControls|__videoSetup" }));
        EXPECT_EQ(count("cmd ^ENA-192,1"), 1u);
    } else {
        EXPECT_EQ(record.with("hide "), (VideoLines { "__rgbControls", "__componentControls" }));
        EXPECT_EQ(count("cmd ^ENA-192,0"), 1u);
    }
    record.clear();
    press(139);
    EXPECT_EQ(record.with("show "),
        (VideoLines { std::string(GetParam().shown ? "__rgbControlsDraggable" : "__videoControlsDraggable")
            + "|__rgbFullScreen" }));
}

// Input 5 is the case where the slot type matters: the controls show in a type 2 slot and not in a
// type 1 slot.
INSTANTIATE_TEST_SUITE_P(Setup, VideoRgbControls,
    ::testing::Values(PopupCase { "Input4", 1, 4, true }, PopupCase { "Input6", 3, 6, true },
        PopupCase { "Input5InAVideoSlot", 2, 5, true }, PopupCase { "Input5InAnRgbSlot", 1, 5, false },
        PopupCase { "Input1", 2, 1, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The card's action number can differ from the channel: 137 runs action 111, while 116 runs 116.
// The release of 137 is only echoed and runs nothing, so the card sees two actions in all.
TEST_F(VideoPage, ActionsRunOnPressAndEchoBothEdges)
{
    press(137);
    release(137);
    press(116);
    EXPECT_EQ(record.with("card "), (VideoLines { "action 0 111", "action 0 116" }));
    EXPECT_EQ(count("ch 137 1"), 1u);
    EXPECT_EQ(count("ch 137 0"), 1u);
    record.clear();
    owner.videoRgb = true;
    press(109);
    EXPECT_EQ(count("windows 1"), 1u);
}

// Without video RGB support channel 71 does nothing at all. With it, channel 1071 hides the popups
// before the setup ends. Channel 96 ends the setup on the press without hiding any, and echoes
// both edges.
TEST_F(VideoPage, LeavingTheSetupHidesItsPopups)
{
    press(71);
    EXPECT_TRUE(record.lines().empty()) << "only with video RGB support";
    owner.videoRgb = true;
    press(1071);
    EXPECT_EQ(record.lines(),
        (VideoLines { "hide __videoSlotSelect_2", "hide __videoSlotSelect_3", "hide __videoSlotSelect_4",
            "hide __rgbControls", "hide __componentControls", "endSetup" }));
    record.clear();
    press(96);
    release(96);
    EXPECT_EQ(record.lines(), (VideoLines { "ch 96 1", "endSetup", "ch 96 0" }));
}

// Slots 2 and 3 hold cards and the lower one wins. When no slot has a card the choice falls back
// to 0, so the current slot is a valid number even then.
TEST_F(VideoPage, TheFirstSlotIsTheLowestWithACard)
{
    card.slots[0].type = 0;
    card.slots[2].type = 1;
    card.slots[3].type = 2;
    page.selectFirstSlot();
    EXPECT_EQ(page.currentSlot(), 2);
    EXPECT_EQ(count("lvl 40 2"), 1u);
    card.slots[2].type = 0;
    card.slots[3].type = 0;
    page.selectFirstSlot();
    EXPECT_EQ(page.currentSlot(), 0);
}

// Uses the base class itself as the card. It reports no slots, and each update called here must
// then end without sending a line, even when it is forced.
TEST(SetupVideoDefaults, APlatformWithoutVideoInputsHasNoSlots)
{
    PHALVideoRGB none;
    EXPECT_EQ(none.getSlotCount(), 0);
    EXPECT_EQ(none.getSlotType(0), 0);
    VideoRecord record;
    RecordingVideoOwner owner(record, &none);
    SetupVideo page(owner);
    owner.page = &page;
    page.flipVideoRgbPage(true);
    page.updateRgbControls(0, true);
    page.updateVideoControls(0, true);
    page.refreshSlot(0);
    EXPECT_TRUE(record.lines().empty());
}

}
