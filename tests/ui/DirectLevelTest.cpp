// Direct levels: the ramp's values, its tick period, absolute and relative
// modes, auto-repeat while held, and bounds that leave no range. The ticks
// come from a timer manager on a clock the test moves; each level sent is
// logged with the clock's time.
#include "ViewTestSupport.h"

#include "base/TimerManager.h"
#include "ui/controllers/DirectLevelController.h"

#include <atomic>

using namespace viewtest;

namespace {

// One clock for both sides: the timer manager reads it through fakeClock, and TimedRouter stamps
// the levels with it.
std::atomic<uint64_t> g_now { 1000 };

uint64_t fakeClock()
{
    return g_now.load();
}

class TimedRouter : public Router {
public:
    void levelInput(uint16_t, uint16_t, const nVariant* value, VORPNotification*) override
    {
        std::lock_guard lock(mutex);
        sent.push_back({ g_now.load() - start, value->toInt() });
    }
    std::vector<std::pair<uint64_t, int>> taken()
    {
        std::lock_guard lock(mutex);
        // The returned vector is built before the lock is released, and moving from sent leaves it
        // empty, so each call hands out just the levels since the last one.
        return std::move(sent);
    }
    uint64_t start = 0;
    std::mutex mutex;
    std::vector<std::pair<uint64_t, int>> sent;
};

struct LevelSetup {
    int low = 0;
    int high = 255;
    int value = 255;
    uint32_t mode = DirectLevel::None;
    uint16_t up = 200;
    uint16_t down = 200;
    uint16_t repeat = 0;
};

class DirectLevels : public ViewTest {
protected:
    static constexpr uint16_t c_port = 5;

    void SetUp() override
    {
        ViewTest::SetUp();
        LevelDispatcher::getInstance()->registerRouter(&timed, c_port);
        g_now.store(1000);
        timed.start = 1000;
    }
    void TearDown() override
    {
        // The controller was given the button's pointer and the timer manager, so it goes first,
        // while both still exist.
        controller.reset();
        button.reset();
        LevelDispatcher::getInstance()->unregisterRouter(&timed, c_port);
        ViewTest::TearDown();
    }

    void make(const LevelSetup& setup, int present)
    {
        // The counter lives across tests, so every call gets a level code of its own, and a value
        // left in the dispatcher by one test cannot become the start level of another.
        static uint16_t next = 300;
        code = next++;
        button = makeButton(nullptr, 0, 0, 10, 10);
        DirectLevel& level = button->levelRecord();
        level.code = code;
        level.port = c_port;
        level.rangeLow.setSLong(setup.low);
        level.rangeHigh.setSLong(setup.high);
        level.value = setup.value;
        level.mode = setup.mode;
        level.rampUpTime = setup.up;
        level.rampDownTime = setup.down;
        level.repeatInterval = setup.repeat;
        button->realize();
        setPresent(present);
        controller = std::make_unique<DirectLevelController>(button.get(), timers);
    }
    void setPresent(int value)
    {
        nVariant v(eVariantSLong);
        v.assignInt(value);
        LevelDispatcher::getInstance()->setLevelValue(c_port, code, &v, false);
    }
    void press()
    {
        MouseEvent ev = event(0x40, 1, 1);
        controller->handleMouseEvent(&ev);
    }
    void release()
    {
        MouseEvent ev = event(0x80, 1, 1);
        controller->handleMouseEvent(&ev);
    }
    // Moves the clock in steps of 10 ms and fires what is due.
    void advance(uint64_t ms)
    {
        // The time is rounded up to whole steps. After each step the inner loop runs until neither
        // thread has a timer due, so a level is stamped with the step it fell due in; one big jump
        // would stamp all late ticks with the final time.
        for (uint64_t t = 0; t < ms; t += 10) {
            g_now += 10;
            // 200 ms and more run on the slow thread.
            while (timers.fastThread().fireNext() || timers.slowThread().fireNext()) { }
        }
    }
    bool ramping() { return timers.isTimerRunning(controller.get(), DirectLevelController::c_rampTimer); }
    bool repeating() { return timers.isTimerRunning(controller.get(), DirectLevelController::c_repeatTimer); }

    TimerManager timers { fakeClock };
    TimedRouter timed;
    uint16_t code = 0;
    std::unique_ptr<Button> button;
    std::unique_ptr<DirectLevelController> controller;
};

using Sent = std::vector<std::pair<uint64_t, int>>;

TEST_F(DirectLevels, AFullRangeRampStepsBy38Every30Ms)
{
    make({}, 0);
    press();
    release();
    // The step is a share of the whole range: 255 * 30 / 200 = 38.25, cut to 38. The first step
    // goes out on the press itself. The seventh would reach 266 and is held at 255, at 6 * 30 =
    // 180 ms.
    EXPECT_EQ(controller->getRamp().step, 38);
    EXPECT_EQ(controller->getRamp().period, 30);
    advance(300);
    EXPECT_EQ(timed.taken(),
        (Sent { { 0, 38 }, { 30, 76 }, { 60, 114 }, { 90, 152 }, { 120, 190 }, { 150, 228 }, { 180, 255 } }))
        << "a release does not stop a running ramp";
    EXPECT_FALSE(ramping());
}

TEST_F(DirectLevels, ASmallRangeOverALongTimeTakesOneStepPer200Ms)
{
    make({ .low = 0, .high = 10, .value = 10, .up = 2000 }, 0);
    press();
    // A tick of 30 ms would have to move 10 * 30 / 2000 = 0.15, less than one unit, so the period
    // grows to 200 ms for a step of 1. The tenth and last level goes out at 1800 ms.
    EXPECT_EQ(controller->getRamp().step, 1);
    EXPECT_EQ(controller->getRamp().period, 200);
    advance(2000);
    Sent expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back({ static_cast<uint64_t>((i - 1) * 200), i });
    EXPECT_EQ(timed.taken(), expected);
}

TEST_F(DirectLevels, ARampOf30MsOrLessSendsTheTargetAtOnce)
{
    make({ .up = 30 }, 0);
    press();
    EXPECT_FALSE(ramping());
    advance(100);
    EXPECT_EQ(timed.taken(), (Sent { { 0, 255 } }));
}

TEST_F(DirectLevels, AbsoluteModeRampsToItsValueFromWhereverTheLevelIs)
{
    make({ .value = 100, .mode = DirectLevel::Absolute, .down = 60 }, 200);
    press();
    advance(200);
    // The step is 255 * 30 / 60 = 127.5, cut to 127. As 200 - 127 = 73 lies below the target, the
    // first step already lands on 100.
    EXPECT_EQ(timed.taken(), (Sent { { 0, 100 } })) << "down by 127 a tick";
    setPresent(100);
    press();
    EXPECT_FALSE(ramping());
    EXPECT_EQ(timed.taken(), (Sent { { 200, 100 } }));
}

TEST_F(DirectLevels, APresentValueOutsideTheRangeIsClampedFirst)
{
    make({ .low = 10, .high = 50, .value = 5, .up = 30 }, 200);
    press();
    // The present 200 becomes 50, the upper bound, and that is what goes out, not the record's
    // value of 5.
    EXPECT_EQ(timed.taken(), (Sent { { 0, 50 } }));
}

TEST_F(DirectLevels, RelativeRepeatsAddTheStepUntilHighAndStopOnRelease)
{
    make({ .value = 10, .mode = DirectLevel::Relative, .up = 30, .repeat = 10 }, 220);
    press();
    EXPECT_TRUE(repeating());
    advance(30);
    // The next repeat adds 10 to this 235 and gives 245; going on from the last level sent would
    // give 250.
    setPresent(235);
    advance(30);
    EXPECT_EQ(timed.taken(), (Sent { { 0, 230 }, { 30, 240 }, { 60, 245 } }))
        << "the interval is raised to 30 ms; each repeat reads the level again";
    release();
    EXPECT_FALSE(repeating());
    advance(100);
    EXPECT_TRUE(timed.taken().empty());
}

TEST_F(DirectLevels, ANegativeStepWalksDownAndStopsAtLow)
{
    make({ .low = 5, .value = -20, .mode = DirectLevel::Relative, .down = 30 }, 30);
    press();
    setPresent(10);
    press();
    // The first press gives 30 - 20 = 10. The second would give 10 - 20 = -10 and is held at the
    // low bound, 5.
    EXPECT_EQ(timed.taken(), (Sent { { 0, 10 }, { 0, 5 } }));
}

TEST_F(DirectLevels, ARepeatDuringARampTakesOneMoreStepWhenItArrives)
{
    make({ .value = 100, .mode = DirectLevel::Relative, .up = 200, .repeat = 30 }, 0);
    press();
    advance(30);
    // At 30 ms the ramp stands at 76 on its way to 100, so the repeat is remembered instead of
    // starting a ramp of its own. Later it moves the target on by another 100.
    EXPECT_TRUE(controller->getRamp().repeatPending);
    advance(60);
    EXPECT_EQ(controller->getRamp().target, 200) << "the ramp went on past its first target";
    release();
    EXPECT_FALSE(controller->getRamp().repeatPending);
    advance(300);
    const Sent sent = timed.taken();
    ASSERT_FALSE(sent.empty());
    // The release drops the waiting repeat but lets the ramp finish, so it ends at 200; one more
    // repeat would have carried it on to the upper bound, 255.
    EXPECT_EQ(sent.back().second, 200);
}

struct BoundsRow {
    const char* name;
    int low;
    int high;
    int present;
    int expect;
};

class NoRange : public DirectLevels, public ::testing::WithParamInterface<BoundsRow> { };

TEST_P(NoRange, EqualOrReversedBoundsSendOnceWithoutATimer)
{
    const BoundsRow& row = GetParam();
    make({ .low = row.low, .high = row.high, .value = 1 }, row.present);
    press();
    advance(100);
    EXPECT_FALSE(ramping());
    const Sent sent = timed.taken();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, row.expect);
}

// The ramp times stay at their default of 200 ms, so it is the missing range that prevents a ramp.
// Reversed bounds of 200 and 100 send 100, the high bound, although the present level is 150.
INSTANTIATE_TEST_SUITE_P(DirectLevels, NoRange,
    ::testing::Values(BoundsRow { "equal", 40, 40, 0, 40 }, BoundsRow { "reversed", 200, 100, 150, 100 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectLevels, WithoutALevelRecordNothingHappens)
{
    button = makeButton(nullptr, 0, 0, 10, 10);
    controller = std::make_unique<DirectLevelController>(button.get(), timers);
    press();
    // Called by hand, so that a tick arriving without a level record is covered too.
    controller->timerDone(DirectLevelController::c_rampTimer);
    release();
    EXPECT_TRUE(timed.taken().empty());
    EXPECT_EQ(DirectLevelController::nextValue(DirectLevel(), 250), 250);
}

} // namespace
