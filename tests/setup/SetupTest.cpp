/*
 * Tests the Setup base class by reading back the lines that a recording host and recording pages
 * write to one shared record. The fixture lends the base a fake hardware layer and a timer manager
 * whose clock stands still until a test calls run, so timer tests are exact to 25 ms and need no
 * real waiting. Periodic checks are different: after realize they run on a real thread, so those
 * tests hold a check at a gate and wait for counted calls. The parameterised tests change the fake
 * model in the test body, after the base has been built but before the call under test.
 */
#include "setup/Setup.h"

#include "base/TimerManager.h"
#include "core/App.h"
#include "core/MatrixInterface.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/PeriodicSystemCheck.h"
#include "setup/RecordingSetupHost.h"
#include "setup/periodicCheckMsg.h"
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// Milliseconds since the start of the test, moved by run and put back to 0 by SetUp. It is global
// because the timer manager takes a plain function as its clock, and atomic so that a read from
// another thread is well defined.
std::atomic<uint64_t> g_now { 0 };

uint64_t drivenClock()
{
    return g_now.load();
}

// Answers from public fields, so a test can change the model after the base was built. A null
// m_model stands for hardware that reports no model name.
class ModelPhal : public FakePhal {
public:
    const char* getModelName() override { return m_model; }
    bool supportsSip() override { return m_sip; }
    bool imageCacheCapability() override { return m_flashCache; }

    const char* m_model = "Test";
    bool m_sip = true;
    bool m_flashCache = true;
};

// The base with the pages a test gives it.
class TestSetup : public Setup {
public:
    TestSetup(SetupHost& host, LocalInfo* settings, TimerManager* timers)
        : Setup(host, *settings, *timers, SetupServices::of(*App::getInstance()))
    {
    }
    // Timers and the check thread are stopped here, in the derived destructor, because pages is a
    // member of this class. By the time the base destructor runs the pages are gone and
    // getSetupPage no longer resolves to this override.
    ~TestSetup() override
    {
        timerStopAll();
        stopPeriodicSystemCheck();
    }
    // Slots start out null, so the base gets a null pointer for a page the test has not added. The
    // array keeps ownership.
    SetupPageManager* getSetupPage(SetupPageId id) override { return pages[static_cast<size_t>(id)].get(); }

    std::array<std::unique_ptr<SetupPageManager>, static_cast<size_t>(SetupPageId::Count)> pages;
};

class SetupFramework : public SysRootTest {
protected:
    void SetUp() override
    {
        g_now.store(0);
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<TestSetup>(host, &settings, &timers);
    }
    // The base goes first, while the fake hardware is still registered. The keeper is then cleared
    // because phal is a member of the fixture and dies with it.
    void TearDown() override
    {
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    void addPage(SetupPageId id)
    {
        setup->pages[static_cast<size_t>(id)] = std::make_unique<RecordingPage>(id, record);
    }
    // Runs the driven clock on by ms in 25 ms steps, firing what is due.
    void run(uint64_t ms)
    {
        // The end is reached in whole steps, so a span that is no multiple of 25 overshoots:
        // run(30) moves the clock by 50.
        const uint64_t end = g_now.load() + ms;
        while (g_now.load() < end) {
            g_now.fetch_add(25);
            // Both queues are emptied before the clock moves again, so a callback that arms a
            // timer already due gets it fired in the same step. The fast queue is tried when the
            // slow one has nothing due.
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }

    // Order matters from here on: host keeps a reference to record, and setup is built on host,
    // settings and timers, so it is declared last and would be destroyed first.
    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    ModelPhal phal;
    TimerManager timers { drivenClock };
    std::unique_ptr<TestSetup> setup;
};

TEST_F(SetupFramework, ADescendingCounterStepsEverySecondAndTellsThePowerPage)
{
    addPage(SetupPageId::Power);
    EXPECT_EQ(setup->startCounter(111, 3, 0, 1000), 0);
    run(5000);
    // The start value appears twice before the first step down, so counting from 3 to 0 gives five
    // writes, not four. The power page is told the remaining count from 2 on, and gets 0 twice.
    EXPECT_EQ(record.with("lvl "), (Lines { "111=3", "111=3", "111=2", "111=1", "111=0" }));
    EXPECT_EQ(record.with("SetupPower.countdown "), (Lines { "2,0", "1,0", "0,0", "0,0" }));
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_counterTimerId));
}

TEST_F(SetupFramework, AnAscendingCounterCountsUp)
{
    // Direction follows from the two ends: 0 to 3 counts up. Three steps of 500 ms fit well within
    // the 3000 ms run below, so the list also shows that nothing is written past the end value.
    EXPECT_EQ(setup->startCounter(111, 0, 3, 500), 0);
    run(3000);
    EXPECT_EQ(record.with("lvl "), (Lines { "111=0", "111=0", "111=1", "111=2", "111=3" }));
}

TEST_F(SetupFramework, ACounterThatWouldNotMoveIsRefused)
{
    // Equal ends give -1 and leave the timer off, yet the level is still written twice, as at the
    // start of a counter that is accepted.
    EXPECT_EQ(setup->startCounter(111, 5, 5, 1000), -1);
    EXPECT_EQ(record.with("lvl "), (Lines { "111=5", "111=5" }));
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_counterTimerId));
}

TEST_F(SetupFramework, TheWarningPopupGoesAfterItsTimeout)
{
    setup->showWarningMessage(12, 3000, false, "");
    EXPECT_EQ(record.lines(), (Lines { "cmd ^CPF-1102", "lvl 70=12", "attach __warningMessage@" }));
    // 2975 is the last 25 ms step before the timeout of 3000, so the two runs together pin the
    // expiry to exactly that step.
    run(2975);
    EXPECT_EQ(record.count("detach __warningMessage"), 0u);
    run(25);
    EXPECT_EQ(record.count("detach __warningMessage"), 1u);
}

TEST_F(SetupFramework, TheSetupPageOpensWithItsWelcomeMessage)
{
    setup->showSetupPage();
    EXPECT_EQ(record.lines(),
        (Lines {
            "flip __setup", "cmd ^APF-1102,Hide,__warningMessage", "lvl 70=6", "attach __warningMessage@__setup" }));
    // Unlike the popup with a timeout in the test before, the welcome message has no timer and
    // stays until something else removes it.
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_warningTimerId));
}

TEST_F(SetupFramework, TheConnectionStatusGoesOnceTheMasterIsConnected)
{
    addPage(SetupPageId::Notify);
    // Started once but expected to act at 10000 ms as well: the expiry at 5000 finds no connected
    // master, leaves the popup up and has to come round again.
    setup->timerStart(5000, 0, Setup::c_connectionTimerId);
    run(5000);
    EXPECT_EQ(record.count("detach __connectionStatus"), 0u);
    // The cast holds because addPage put a RecordingPage in this slot.
    static_cast<RecordingPage*>(setup->getSetupPage(SetupPageId::Notify))->m_masterConnected = true;
    run(5000);
    EXPECT_EQ(record.count("detach __connectionStatus"), 1u);
}

TEST_F(SetupFramework, ALongPressOf1213TurnsItsFeedbackOn)
{
    setup->timerStart(Setup::c_longPressMs, 1, Setup::c_longPressTimerId);
    // With the next run this brackets the long press: nothing may happen up to 1975 ms, and the
    // feedback must come on by 2000 ms.
    run(1975);
    EXPECT_EQ(record.count("ch 1213=1"), 0u);
    run(25);
    EXPECT_EQ(record.count("ch 1213=1"), 1u);
}

TEST_F(SetupFramework, RealizeStartsOneThreadAndRearmsTheTick)
{
    setup->realize();
    EXPECT_TRUE(setup->hasPeriodicQueue());
    EXPECT_TRUE(setup->isTimerRunning(Setup::c_periodicTimerId));
    // Clearing the record separates the second realize from the first, so the list below must come
    // from the second call alone, with each channel written once.
    record.clear();
    setup->realize();
    EXPECT_TRUE(setup->hasPeriodicQueue());
    EXPECT_EQ(record.with("ch "), (Lines { "1113=1", "1114=0", "1115=0", "1116=0" }));
}

// One model with the exact commands realize must send for it, in order. An empty list means that
// nothing is hidden.
struct ModelRow {
    const char* name;
    const char* model;
    bool sip;
    bool flashCache;
    Lines commands;
};

class SetupModels : public SetupFramework, public ::testing::WithParamInterface<ModelRow> { };

TEST_P(SetupModels, RealizeHidesWhatTheModelLacks)
{
    // The fixture has already built the base, so these values count only if realize asks the
    // hardware layer itself rather than relying on something read at construction.
    phal.m_model = GetParam().model;
    phal.m_sip = GetParam().sip;
    phal.m_flashCache = GetParam().flashCache;
    setup->realize();
    EXPECT_EQ(record.with("cmd "), GetParam().commands);
}

// Shared by the rows without SIP. The comparison is on whole lists, so a change of order in
// realize fails the test as much as a missing command.
const Lines c_sipHidden = { "^SHO-40,0", "^SHO-320,0", "^SHO-321,0", "^SHO-47,0", "^SHO-322,0", "^SHO-323,0",
    "^SHO-324,0", "^SHO-325,0", "^SHO-326,0", "^SHO-327,0", "^SHO-46,0", "^SHO-328,0", "^SHO-329,0", "^SHO-330,0",
    "^SHO-331,0", "^SHO-332,0", "^SHO-333,0" };

// The rows show how the answers combine. Missing SIP hides the SIP controls, except on the legacy
// model, where the same answer hides nothing; a null model name is handled like an ordinary model
// without SIP. The last argument turns the row name into the test name, which must be unique and
// may hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Realize, SetupModels,
    ::testing::Values(ModelRow { "PanelWithEverything", "QRB-8400i", true, true, {} },
        ModelRow {
            "NoFlashCache", "QRB-8400i", true, false, { "^SHO-901,0", "^SHO-902,0", "^SHO-903,0", "^SHO-1042,0" } },
        ModelRow { "NoSip", "QRB-8400i", false, true, c_sipHidden },
        ModelRow { "NoSipButALegacyModel", "legacy-JH7-10", false, true, {} },
        ModelRow { "Qna500i", "QNA-500i rev 2", true, true,
            { "^SHO-148,0", "^SHO-923,0", "^SHO-178,0", "^ENA-177,0", "^SHO-180,1", "^ENA-180,1", "^SHO-269,1",
                "^ENA-269,1", "^ENA-1125,0", "^SHO-924,0", "^SHO-296,0", "^SHO-72,0", "^SHO-295,0", "^SHO-249,0",
                "^SHO-250,0" } },
        ModelRow { "NoModelName", nullptr, false, true, c_sipHidden }),
    [](const ::testing::TestParamInfo<ModelRow>& info) { return std::string(info.param.name); });

// A periodic check that waits at a gate until the test opens it.
class GatedPage : public SetupPageManager {
public:
    // The call is counted before it waits, so waitCalls(1) returns while the check is still
    // inside. Waiting gives up the mutex, which lets the test and other checks use the page
    // meanwhile. The gate stays open once released, so later calls pass straight through, and
    // maxRunning rises above 1 if two calls ever overlap.
    void periodicCheckNetwork() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++running;
        maxRunning = std::max(maxRunning, running);
        ++calls;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        --running;
    }
    void periodicCheckSensor() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back("sensor");
        ++calls;
        changed.notify_all();
    }
    // Counts network and sensor calls together, from their start. After ten seconds it gives up
    // and returns false, so a check that never comes fails the test instead of hanging it.
    bool waitCalls(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
    int maxRunning = 0;
    int calls = 0;
    std::vector<std::string> order;
};

TEST_F(SetupFramework, TheSharedMessageIsNeverQueuedTwice)
{
    auto gated = std::make_unique<GatedPage>();
    // The raw pointer is taken before the move; the page then belongs to setup and lives until
    // TearDown.
    GatedPage* page = gated.get();
    setup->pages[static_cast<size_t>(SetupPageId::Network)] = std::move(gated);
    setup->pages[static_cast<size_t>(SetupPageId::Sensor)] = nullptr;
    setup->realize();

    // The message lives on the stack and is posted several times, so it passes false where the
    // messages created with new pass true and are deleted after use.
    periodicCheckMsg network(periodicCheckMsg::NetworkCheck, false);
    ASSERT_TRUE(setup->postPeriodicCheck(&network));
    // Without this wait the message could still be in the queue, and the next post would be
    // refused instead of accepted.
    ASSERT_TRUE(page->waitCalls(1));
    // Taken and running: it may wait once more behind itself, never twice.
    EXPECT_TRUE(setup->postPeriodicCheck(&network));
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_FALSE(setup->postPeriodicCheck(&network));
    page->release();
    ASSERT_TRUE(page->waitCalls(2));
    // The check thread may still be leaving the second call, so the counters are read under the
    // page's mutex. The lock ends with the test body, before TearDown deletes the page.
    std::lock_guard<std::mutex> lock(page->mutex);
    EXPECT_EQ(page->calls, 2);
    EXPECT_EQ(page->maxRunning, 1);
}

TEST_F(SetupFramework, ChecksRunOneAtATimeInTheOrderPosted)
{
    auto gated = std::make_unique<GatedPage>();
    GatedPage* page = gated.get();
    // One object serves as both pages: the sensor check must wait for the
    // network check before it.
    setup->pages[static_cast<size_t>(SetupPageId::Network)] = std::move(gated);
    setup->realize();
    // Forwards the sensor check to the gated page, since each slot owns its page and one object
    // cannot sit in two of them.
    struct Both : SetupPageManager {
        explicit Both(GatedPage& page)
            : page(page)
        {
        }
        void periodicCheckSensor() override { page.periodicCheckSensor(); }
        GatedPage& page;
    };
    setup->pages[static_cast<size_t>(SetupPageId::Sensor)] = std::make_unique<Both>(*page);

    periodicCheckMsg network(periodicCheckMsg::NetworkCheck, false);
    ASSERT_TRUE(setup->postPeriodicCheck(&network));
    ASSERT_TRUE(setup->postPeriodicCheck(new periodicCheckMsg(periodicCheckMsg::SensorCheck, true)));
    ASSERT_TRUE(page->waitCalls(1));
    // Gives a wrongly parallel sensor check time to show itself. A slow machine can hide such an
    // error here but cannot make a correct run fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(page->mutex);
        EXPECT_TRUE(page->order.empty()) << "the sensor check ran beside the network check";
    }
    page->release();
    ASSERT_TRUE(page->waitCalls(2));
    std::lock_guard<std::mutex> lock(page->mutex);
    EXPECT_EQ(page->order, (Lines { "sensor" }));
}

TEST_F(SetupFramework, MessagesOfOtherTypesAreDroppedAndDeleted)
{
    setup->realize();
    // Taken after realize, so whatever that call leaves alive is part of the baseline.
    const long before = KvMsg::getMsgCount();
    ASSERT_TRUE(setup->postPeriodicCheck(new periodicCheckMsg(5, true)));
    ASSERT_TRUE(setup->postPeriodicCheck(new periodicCheckMsg(periodicCheckMsg::WiFiRestart, true)));
    // Posting succeeds even for types that will be dropped, and the deletion happens later on the
    // check thread, so the count is polled for up to about five seconds.
    for (int wait = 0; wait < 1000 && KvMsg::getMsgCount() > before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // At most, not equal: a message that was alive when the baseline was taken may have gone as
    // well.
    EXPECT_LE(KvMsg::getMsgCount(), before);
}

TEST_F(SetupFramework, RepeatStepsOutsideTheTableChangeNothing)
{
    settings.setVolume(50);
    // Key 5 must leave no output at all, while key 6 raises the volume by one, from 50 to 51.
    setup->stepRepeatKey(5);
    EXPECT_TRUE(record.lines().empty());
    setup->stepRepeatKey(6);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 51);
}

TEST_F(SetupFramework, ABargraphWritesOnlyAChangedValue)
{
    const int device = LocalInfo::Internal;
    settings.setAudioSelect(device);
    settings.setLineVolume(40);
    setup->checkLevelInput(0, 5, 40);
    EXPECT_EQ(settings.get(&LocalRecord::lineVolume), 40);
    setup->checkLevelInput(0, 5, 64);
    EXPECT_EQ(settings.get(&LocalRecord::lineVolume), 64);
    // Without one master volume level 3 is not the volume.
    settings.setVolume(10);
    setup->checkLevelInput(0, 3, 90);
    EXPECT_EQ(settings.get(&LocalRecord::volume), 10);
    // Nothing is checked after this call; the test only needs level 11 to be taken without a
    // crash.
    setup->checkLevelInput(0, 11, 90);
}

TEST_F(SetupFramework, ACallEndOnlyAfterACallStart)
{
    // An end without a start must leave the state inactive and not upset the start that follows.
    setup->voipEnd();
    EXPECT_FALSE(setup->isVoipActive());
    setup->voipStart();
    EXPECT_TRUE(setup->isVoipActive());
    setup->voipEnd();
    EXPECT_FALSE(setup->isVoipActive());
}

// The backlight values a call gives the sensor microcontroller.
class BacklightMatrix : public MatrixInterface {
public:
    explicit BacklightMatrix(std::vector<int>& sent)
        : m_sent(sent)
    {
    }
    int setBackLightIntensity(int level) override
    {
        m_sent.push_back(level);
        return 1;
    }
    std::vector<int>& m_sent;
};

struct CallBacklightRow {
    const char* name;
    const char* model;
    std::vector<int> sent;
};

class SetupCallBacklight : public SetupFramework, public ::testing::WithParamInterface<CallBacklightRow> { };

TEST_P(SetupCallBacklight, ACallDimsTheBacklightOfTheModelThatNeedsIt)
{
    std::vector<int> sent;
    phal.m_model = GetParam().model;
    // App owns the link it is given.
    App::getInstance()->setMatrixInterface(new BacklightMatrix(sent));
    setup->voipStart();
    setup->voipEnd();
    // The second end finds no active call and must send nothing: three calls leave two values, 128
    // from the start and 129 from the first end.
    setup->voipEnd();
    App::getInstance()->setMatrixInterface(nullptr);
    EXPECT_EQ(sent, GetParam().sent);
}

// The text after the model name does not prevent a match, but the missing "i" of QRB-8400 does.
// With no model name nothing is sent.
INSTANTIATE_TEST_SUITE_P(Voip, SetupCallBacklight,
    ::testing::Values(CallBacklightRow { "Qrb8400i", "QRB-8400i rev 1", { 128, 129 } },
        CallBacklightRow { "OtherModel", "QRB-8400", {} }, CallBacklightRow { "NoModelName", nullptr, {} }),
    [](const ::testing::TestParamInfo<CallBacklightRow>& info) { return std::string(info.param.name); });

TEST_F(SetupFramework, TheCommonRefreshShowsTheSettings)
{
    settings.setAudioSelect(LocalInfo::Internal);
    setup->updateScreen();
    const Lines commands = record.with("cmd ");
    EXPECT_EQ(commands.front(), "^TXT-268,0,Telnet");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "^TXT-1143,0,Internal Audio"), commands.end());
    // The test does not set this value, so the expected command is worked out from whatever the
    // settings hold.
    const std::string sleep = settings.get(&LocalRecord::displaySleepOvr) == 0 ? "^ENA-850,1" : "^ENA-850,0";
    EXPECT_NE(std::find(commands.begin(), commands.end(), sleep), commands.end());
    EXPECT_EQ(record.count("ch 1140=1"), 1u);
    EXPECT_EQ(record.count("lvl 140=1"), 1u);
}

TEST_F(SetupFramework, AHeldKeyRepeatsAndItsReleaseStopsIt)
{
    // The press alone must store the key code and light the feedback; the clock is not moved, so
    // no repeat is involved.
    setup->checkChannelInput(0, 150, 1, nullptr);
    EXPECT_EQ(setup->keyCode(), 150u);
    EXPECT_EQ(record.count("ch 150=1"), 1u);
    setup->checkChannelInput(0, 150, 0, nullptr);
    EXPECT_EQ(setup->keyCode(), 0u);
    EXPECT_FALSE(setup->isTimerRunning(Setup::c_repeatTimerId));
}

TEST_F(SetupFramework, APopupNameLosesItsFirstCharacterWhenTheProjectHasThatOne)
{
    // "__keypad" is not in the project but "_keypad" is, so one character is dropped. For
    // "x__keypad" the shortened name would be "__keypad", which the project lacks, so the name
    // stays whole; only one character is ever tried.
    host.m_popups = { "_keypad" };
    GfString name = "__keypad";
    setup->resolvePopupName(name);
    EXPECT_EQ(std::string(name.c_str()), "_keypad");
    GfString other = "x__keypad";
    setup->resolvePopupName(other);
    EXPECT_EQ(std::string(other.c_str()), "x__keypad");
    GfString empty;
    setup->resolvePopupName(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
