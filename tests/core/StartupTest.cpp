/*
 * The application's start-up is run against a fake platform and start-up object that write each
 * step into a recorder, and the order of steps is compared with what the start number should
 * allow. init() raises the stored start counter and run() sets it back to 0, so starts that do not
 * get as far as run() add up and later ones load less. Timers use a clock that stands still. A
 * second fixture repeats the counter tests with the real counter file under a temporary system
 * root.
 */
#include "support/CoreTestSupport.h"

#include "base/CHeap.h"
#include "base/TimerInterface.h"
#include "base/TimerManager.h"
#include "core/AppPlatform.h"
#include "core/AppStartup.h"
#include "core/ProfileManagerInterface.h"
#include "support/CounterPlatform.h"

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Locked because run() records from the runner thread while the test thread may be reading.
class Recorder {
public:
    void add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    Calls calls()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can compare it while other threads go
        // on recording.
        return m_calls;
    }
    bool has(const std::string& call)
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end();
    }

private:
    std::mutex m_mutex;
    Calls m_calls;
};

class FakePlatform : public AppPlatform {
public:
    explicit FakePlatform(Recorder* recorder)
        : m_recorder(recorder)
    {
    }

    const char* getModelName() override { return "TEST-PANEL"; }
    const char* getVersion() override { return "0.0"; }
    int64_t getStartCounter() override { return counter.load(); }
    void setStartCounter(uint32_t value) override { counter.store(value); }
    uint64_t getLowMemoryThreshold() override { return threshold; }
    bool supportsProfiles() override { return true; }
    void init() override { m_recorder->add("platform.init"); }
    void waitForStartup() override { m_recorder->add("platform.waitForStartup"); }
    void screenOff(bool backlightOnly) override { m_recorder->add("screenOff(" + std::to_string(backlightOnly) + ")"); }
    void rebootSystem(bool save) override { m_recorder->add("rebootSystem(" + std::to_string(save) + ")"); }
    void rebootMachine() override { m_recorder->add("rebootMachine"); }

    // Atomic because run() clears it on the runner thread while the test polls it to learn how far
    // run() has got.
    std::atomic<int64_t> counter { 0 };
    uint64_t threshold = 0;

private:
    Recorder* m_recorder;
};

class FakeProfiles : public ProfileManagerInterface {
public:
    explicit FakeProfiles(Recorder* recorder)
        : m_recorder(recorder)
    {
    }
    void realize() override { m_recorder->add("profiles.realize"); }

private:
    Recorder* m_recorder;
};

class RecordingStartup : public AppStartup {
public:
    RecordingStartup(Recorder* recorder, App** app)
        : m_recorder(recorder)
        , m_app(app)
    {
    }

    void setDataDirectories(const GfString& data, const GfString& project) override
    {
        m_recorder->add("dirs " + std::string(data.c_str()) + " " + std::string(project.c_str()));
    }
    ProfileManagerInterface* createProfileManager() override { return new FakeProfiles(m_recorder); }
    void loadSystemFiles() override { m_recorder->add("systemFiles"); }
    void loadSetupPages() override
    {
        // The flag is read at the moment of the call, which shows that it is on while the setup
        // pages load and off again before the project does.
        m_recorder->add(std::string("setupPages loading=") + ((*m_app)->isLoadingSetupPages() ? "1" : "0"));
    }
    void startBorderPreCache() override { m_recorder->add("borderStart"); }
    void loadProjectFiles() override
    {
        m_recorder->add(std::string("project loading=") + ((*m_app)->isLoadingSetupPages() ? "1" : "0"));
    }
    void stopBorderPreCache() override { m_recorder->add("borderStop"); }
    bool isSafeMode() override { return safeMode; }
    void setSafeMode(int value) override
    {
        // The stored flag changes as well as the record, so a later isSafeMode() sees that safe
        // mode has ended.
        safeMode = value != 0;
        m_recorder->add("safeMode=" + std::to_string(value));
    }
    void checkScreen(bool restartAllowed) override
    {
        m_recorder->add(restartAllowed ? "checkScreen" : "checkScreen noRestart");
    }
    void createStatManager() override { m_recorder->add("stats"); }
    void initPanel() override { m_recorder->add("panel"); }
    void setupPassThrough() override { m_recorder->add("passThrough"); }
    void showPowerUpPopups() override { m_recorder->add("powerUpPopups"); }

    bool safeMode = false;

private:
    Recorder* m_recorder;
    // Points at the fixture's pointer, not at the application, and is followed only when a load
    // step is called.
    App** m_app;
};

// Timers of the start-up tests never fall due: the clock stands still.
uint64_t frozenClock()
{
    return 0;
}

class IdleTimerClient : public TimerInterface {
public:
    explicit IdleTimerClient(TimerManager& timers)
        : TimerInterface(timers)
    {
    }
    // Stops the client's timers while it is still whole, so the manager is not left with timers
    // for a destroyed client.
    ~IdleTimerClient() override { timerStopAll(); }
    void timerDone(int) override { }
};

class Startup : public AppTest {
protected:
    void SetUp() override
    {
        app->setPlatform(&platform);
        app->setStartup(&startup);
        app->setTimerManager(&timers);
    }

    TimerManager timers { frozenClock };
    Recorder recorder;
    FakePlatform platform { &recorder };
    // The base fixture has already created the application when this member is initialised. The
    // pointer is a plain copy and would not follow a later change of app.
    App* appPointer = app.get();
    RecordingStartup startup { &recorder, &appPointer };
};

// One start: the counter stored before it, whether safe mode is on, and the calls expected after
// the common ones in c_head.
struct StartRow {
    const char* name;
    int64_t counterBefore;
    bool safeMode;
    Calls calls;
};

class StartLevels : public Startup, public ::testing::WithParamInterface<StartRow> { };

// The steps that come first at every start level, safe mode included. The root "/r" passed to
// init() shows up in the data directory as "/r/user/".
const Calls c_head = { "dirs /r/user/ QELPanel/", "profiles.realize", "systemFiles", "platform.init" };

Calls concat(const Calls& head, const Calls& tail)
{
    Calls all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

TEST_P(StartLevels, LoadWhatTheStartNumberAllows)
{
    const StartRow& row = GetParam();
    platform.counter = row.counterBefore;
    startup.safeMode = row.safeMode;
    app->init("/r");
    EXPECT_EQ(app->getStartNumber(), row.counterBefore + 1);
    // The raised number is already stored when init() returns: a counter of 2 gives start number 3
    // and leaves 3 behind, so a start that ends before run() is still counted.
    EXPECT_EQ(platform.counter.load(), row.counterBefore + 1);
    EXPECT_EQ(recorder.calls(), concat(c_head, row.calls));
    EXPECT_FALSE(app->isLoadingSetupPages());
    ASSERT_NE(app->getProfileManager(), nullptr);
}

// The calls of a start that loads everything; only the screen check differs between the first
// start and the second.
Calls fullStart(const char* checkScreen)
{
    return { "setupPages loading=1", "borderStart", "project loading=0", "borderStop", checkScreen,
        "platform.waitForStartup", "stats", "panel", "passThrough" };
}

// The start number is the stored counter plus one. Numbers 1 and 2 load setup pages and project, 3
// and 4 only the setup pages, and from 5 on neither is loaded and the screen check and the panel
// are left out too. Safe mode with counter 0 skips the project like number 3, yet its screen check
// may still restart because the number is 1. With counter 6 safe mode is still switched off,
// though nothing loads.
INSTANTIATE_TEST_SUITE_P(App, StartLevels,
    ::testing::Values(StartRow { "FirstStartLoadsEverything", 0, false, fullStart("checkScreen") },
        // Only the first start after a good one may restart for a new screen
        // mode: a first run that cannot save its marker ends at N = 2.
        StartRow { "SecondStartLoadsEverythingWithoutRestart", 1, false, fullStart("checkScreen noRestart") },
        StartRow { "ThirdStartSkipsTheProject", 2, false,
            { "setupPages loading=1", "checkScreen noRestart", "platform.waitForStartup", "stats", "panel",
                "passThrough" } },
        StartRow { "FourthStartSkipsTheProject", 3, false,
            { "setupPages loading=1", "checkScreen noRestart", "platform.waitForStartup", "stats", "panel",
                "passThrough" } },
        StartRow { "FifthStartLoadsNothing", 4, false, { "platform.waitForStartup", "stats", "passThrough" } },
        StartRow { "SafeModeSkipsTheProjectAndEnds", 0, true,
            { "setupPages loading=1", "safeMode=0", "checkScreen", "platform.waitForStartup", "stats", "panel",
                "passThrough" } },
        StartRow { "SafeModeEndsEvenWhenNothingLoads", 6, true,
            { "safeMode=0", "platform.waitForStartup", "stats", "passThrough" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, LowMemoryThresholdGoesToTheHeap)
{
    // The heap object is shared by the whole process, so its old threshold is kept and put back
    // for the tests that follow. The value used is 3 << 20, or 3145728 bytes.
    uint64_t previous = CHeap::Instance()->GetLowMemoryThreshold();
    platform.threshold = 3 << 20;
    app->init("/r");
    EXPECT_EQ(CHeap::Instance()->GetLowMemoryThreshold(), uint64_t(3) << 20);
    CHeap::Instance()->SetLowMemoryThreshold(previous);
}

TEST_F(Startup, RunResetsTheCounterAndReturnsAfterExit)
{
    platform.counter = 2;
    app->init("/r");
    // run() blocks until the application exits, so it gets a thread of its own and the counter
    // reaching 0 tells the test that it is under way.
    std::thread runner([&] { app->run(); });
    ASSERT_TRUE(eventually([&] { return platform.counter.load() == 0; }));
    // Checked as soon as the counter is 0, so run() has to show the popups before it clears the
    // counter. Counter 2 makes this the third start, which still shows them.
    EXPECT_TRUE(recorder.has("powerUpPopups"));
    app->exitP7("Received signal SIGTERM");
    runner.join();
    EXPECT_TRUE(app->waitForEventLoopEnd(c_testDeadline.count()));
}

TEST_F(Startup, InitStartsTheTimerThreadsAndRunStopsEveryTimer)
{
    IdleTimerClient fast(timers);
    IdleTimerClient slow(timers);
    // Both timers are started before init() has started the timer threads. With the clock standing
    // still they cannot fall due, so when they are gone at the end it is run() that stopped them.
    fast.timerStart(50, 0, 1);
    slow.timerStart(1000, 0, 2);
    app->init("/r");
    EXPECT_NE(timers.fastThread().getTid(), 0u);
    EXPECT_NE(timers.slowThread().getTid(), 0u);
    std::thread runner([&] { app->run(); });
    ASSERT_TRUE(eventually([&] { return platform.counter.load() == 0; }));
    // Still running once run() has cleared the counter: the timers are stopped on the way out, not
    // on the way in.
    EXPECT_TRUE(fast.isTimerRunning(1));
    app->exitP7("test");
    runner.join();
    EXPECT_FALSE(fast.isTimerRunning(1));
    EXPECT_FALSE(slow.isTimerRunning(2));
}

TEST_F(Startup, RunAfterTooManyStartsShowsNoPopups)
{
    // Makes this start number 5, the first that loads nothing. The popups are skipped, but the
    // counter is still cleared, so the next start is a full one.
    platform.counter = 4;
    app->init("/r");
    std::thread runner([&] { app->run(); });
    ASSERT_TRUE(eventually([&] { return platform.counter.load() == 0; }));
    app->exitP7("test");
    runner.join();
    EXPECT_FALSE(recorder.has("powerUpPopups"));
}

TEST_F(Startup, WithoutNonVolatileDataEveryStartIsFull)
{
    struct NoNvPlatform : FakePlatform {
        using FakePlatform::FakePlatform;
        // A negative counter means that none is stored. It is not simply raised by one, which
        // would give start number 0; the start counts as number 1.
        int64_t getStartCounter() override { return -1; }
    } noNv { &recorder };
    app->setPlatform(&noNv);
    app->init("/r");
    EXPECT_EQ(app->getStartNumber(), 1);
    EXPECT_TRUE(recorder.has("project loading=0"));
}

TEST_F(Startup, RebootGoesThroughThePlatform)
{
    app->rebootSystem(1);
    // Works without init(). The argument 1 arrives as the save flag, and rebootMachine() follows
    // because the fake rebootSystem() returns.
    EXPECT_EQ(recorder.calls(), (Calls { "screenOff(0)", "rebootSystem(1)", "rebootMachine" }));
}

TEST_F(Startup, WithoutPlatformNothingReboots)
{
    app->setPlatform(nullptr);
    app->rebootSystem(0);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(Startup, WithoutPlatformInitStillRuns)
{
    app->setPlatform(nullptr);
    app->init("/r");
    EXPECT_EQ(app->getStartNumber(), 1);
    // Without a platform the counter, the profiles and the low memory threshold have no source,
    // but the start-up object's own steps still run as on a first start.
    EXPECT_EQ(app->getProfileManager(), nullptr); // profiles are the platform's to allow
    EXPECT_TRUE(recorder.has("panel"));
}

// The start counter in its file, through the program's platform path.
class CounterFileStartup : public Startup {
protected:
    void SetUp() override
    {
        // The base sets the fake platform, so it must run first; the other way round it would
        // replace the file-backed one.
        Startup::SetUp();
        app->setPlatform(&host);
    }
    void writeCounter(uint32_t value)
    {
        // The counter is stored as four bytes, lowest first: 2 becomes 02 00 00 00.
        const char bytes[4] = { char(value), char(value >> 8), char(value >> 16), char(value >> 24) };
        sysroot.write("/tmp/UmData.bin", std::string_view(bytes, 4));
    }
    // Takes a start through to its good end: run() clears the counter in the file, and only then
    // is the application told to exit.
    void runUntilReset()
    {
        std::thread runner([&] { app->run(); });
        ASSERT_TRUE(eventually([&] { return host.getStartCounter() == 0; }));
        app->exitP7("test");
        runner.join();
    }

    coretest::CounterPlatform counter;
    // Refers into the member above, which therefore has to be declared first.
    AppPlatform& host = counter.platform;
};

TEST_F(CounterFileStartup, MissingFileIsAFirstStart)
{
    app->init("/r");
    EXPECT_EQ(app->getStartNumber(), 1);
    EXPECT_EQ(host.getStartCounter(), 1);
    EXPECT_TRUE(recorder.has("project loading=0"));
}

TEST_F(CounterFileStartup, ThirdStartLoadsOnlyTheSetupPages)
{
    writeCounter(2);
    app->init("/r");
    EXPECT_EQ(app->getStartNumber(), 3);
    EXPECT_TRUE(recorder.has("setupPages loading=1"));
    EXPECT_FALSE(recorder.has("project loading=0"));
    EXPECT_TRUE(recorder.has("panel"));
}

TEST_F(CounterFileStartup, FifthStartLoadsNothingAndTheNextIsAFirstStart)
{
    writeCounter(4);
    app->init("/r");
    EXPECT_EQ(app->getStartNumber(), 5);
    EXPECT_FALSE(recorder.has("setupPages loading=1"));
    EXPECT_FALSE(recorder.has("panel"));
    runUntilReset();
    // The file is kept and filled with four zero bytes, not removed.
    EXPECT_EQ(sysroot.read("/tmp/UmData.bin"), std::string(4, '\0'));

    // A second application stands for the next start. It shares just the platform, and so the
    // counter file, and the timers with the first; its own recorder keeps the earlier calls out of
    // the check.
    App next;
    Recorder nextCalls;
    App* nextPointer = &next;
    RecordingStartup nextStartup { &nextCalls, &nextPointer };
    next.setPlatform(&host);
    next.setStartup(&nextStartup);
    next.setTimerManager(&timers);
    next.init("/r");
    EXPECT_EQ(next.getStartNumber(), 1);
    EXPECT_TRUE(nextCalls.has("project loading=0"));
}

} // namespace
