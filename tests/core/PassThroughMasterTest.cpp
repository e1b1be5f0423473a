/*
 * Keyboard and mouse events are dispatched to the pass-through masters, and a fake router
 * registered on port 1 writes what they send into a call log that the tests compare with expected
 * strings. Taking the log also empties it, so each check covers just what happened since the
 * previous one. The mouse tests run on a clock moved by hand, with due timers fired on the test's
 * own thread, so nothing there depends on real time. The final test goes through the application's
 * event loop instead, and waits on a handler placed after the masters.
 */
#include "support/CoreTestSupport.h"

#include "base/TimerManager.h"
#include "core/KeyCodeMapInterface.h"
#include "core/KeyboardPassThroughMaster.h"
#include "core/MousePassThroughMaster.h"
#include "event/DispatchFakes.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "support/LineCollector.h"

#include <map>

namespace {

using Calls = std::vector<std::string>;

class FakeKeyMap : public KeyCodeMapInterface {
public:
    uint8_t toPanelKey(uint32_t linuxKeyCode) const override
    {
        // A key missing from the map yields c_noPanelKey rather than an error, which is how the
        // row with key 183 comes to send nothing.
        auto it = codes.find(linuxKeyCode);
        return it == codes.end() ? c_noPanelKey : it->second;
    }
    std::map<uint32_t, uint8_t> codes { { 59, 200 } }; // F1
};

std::string keyString(uint8_t code)
{
    // The code is appended as one raw byte, not as decimal digits: 97 ends the string in
    // "KEYE-a)", and 200 puts the single byte 0xC8 there.
    return "link.stringInput(1,KEYE-" + std::string(1, static_cast<char>(code)) + ")";
}

struct KeyCase {
    const char* name;
    uint32_t keyCode;
    // The rows use 255 for a key that has no character, which makes the master fall back on the
    // key map or its own codes for shift, control and alt.
    uint8_t character;
    int press; // code sent on press, -1 none
    int release; // code sent on release, -1 none
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a
    // dump of the struct's bytes.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyCases : public ::testing::TestWithParam<KeyCase> {
protected:
    KeyCases() { strings.registerRouter(&link, 1); }

    // Dispatches straight to the master, without an event loop, so the call log is complete when
    // this returns. Because take() empties the log, the release check does not see the press
    // again.
    Calls sent(Event::EventType type)
    {
        KeyboardEvent event(type, static_cast<int32_t>(GetParam().keyCode), GetParam().character, 0);
        master.dispatch(&event);
        return log.take();
    }
    // A negative code means an empty list, so "sends nothing" is compared exactly too; 130 becomes
    // a list with one string.
    static Calls expected(int code) { return code < 0 ? Calls {} : Calls { keyString(static_cast<uint8_t>(code)) }; }

    DispatchCallLog log;
    StringCommandDispatcher strings;
    DispatchTestRouter link { "link", log };
    FakeKeyMap keys;
    // Declared last because it is given the addresses of the key map and the dispatcher; it is
    // also destroyed first, while both still exist.
    KeyboardPassThroughMaster master { &keys, &strings };
};

TEST_P(KeyCases, PressAndRelease)
{
    EXPECT_EQ(sent(Event::KeyDown), expected(GetParam().press));
    EXPECT_EQ(sent(Event::KeyUp), expected(GetParam().release));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyCases,
    ::testing::Values(KeyCase { "LetterASendsItsCharacterOnPressOnly", 30, 97, 97, -1 },
        KeyCase { "TabBecomes156", 15, 9, 156, -1 }, KeyCase { "DeleteBecomes8", 111, 127, 8, -1 },
        KeyCase { "MappedKeyWithoutCharacterSendsItsPanelCodeOnPress", 59, 255, 200, -1 },
        KeyCase { "LeftShiftDownAndUp", 42, 255, 130, 194 }, KeyCase { "RightShift", 54, 255, 130, 194 },
        KeyCase { "LeftControl", 29, 255, 128, 192 }, KeyCase { "RightControl", 97, 255, 128, 192 },
        KeyCase { "LeftAlt", 56, 255, 129, 193 }, KeyCase { "RightAlt", 100, 255, 129, 193 },
        KeyCase { "KeyWithNeitherCharacterNorCodeSendsNothing", 183, 255, -1, -1 }),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// The key map is null here, which works because 'q' arrives as a character. The collector is set
// up before the dispatch, so that lines logged during it are searched for the key code and for the
// command text.
TEST(KeyboardPassThroughMaster, TheKeysItForwardsAreNeverLogged)
{
    LineCollector lines;
    DispatchLogDetail detail { LogCat::Input, LogCat::Debug, LogCat::Dispatcher, LogCat::Misc };
    DispatchCallLog log;
    StringCommandDispatcher strings;
    KeyboardPassThroughMaster master(nullptr, &strings);
    KeyboardEvent event(Event::KeyDown, 30, 'q', 0);
    master.dispatch(&event);
    for (const std::string& line : lines.lines()) {
        EXPECT_EQ(line.find("keyCode"), std::string::npos) << line;
        EXPECT_EQ(line.find("KEYE-"), std::string::npos) << line;
    }
}

TEST(KeyboardPassThroughMaster, KeysBeforeTheMasterOpensPortOneAreNotSent)
{
    DispatchCallLog log;
    StringCommandDispatcher strings;
    DispatchTestRouter link { "link", log };
    DispatchTestElement parser { "parser", log };
    strings.registerRouter(&link, 1);
    // With this handler on port 1 the keys are held back until "RXON" arrives on that port; the
    // parameterised tests register no handler and send at once.
    strings.registerHandler(&parser, 1, false, true);
    KeyboardPassThroughMaster master(nullptr, &strings);
    for (uint8_t c : { 'o', 'k' }) {
        KeyboardEvent event(Event::KeyDown, 0, c, 0);
        master.dispatch(&event);
    }
    EXPECT_TRUE(log.take().empty());
    nStringVariant rxon = dispatchString("RXON");
    strings.receiveCommand(1, &rxon);
    // The 'o' and 'k' typed earlier are dropped, not queued: opening the port does not replay
    // them, and only the later 'k' is sent.
    EXPECT_TRUE(log.take().empty());
    KeyboardEvent event(Event::KeyDown, 0, 'k', 0);
    master.dispatch(&event);
    EXPECT_EQ(log.take(), (Calls { keyString('k') }));
}

std::string custom(int id, int flag, int x, int y)
{
    // In the expected calls id is 101 for a button going down, 102 for one going up and 103 for a
    // move; flag is the button number counted from 1, or 0 for a move.
    return dispatchCall("link", "customEvent", { 1, 0, id, flag, x, y, 0 }, "null");
}

// The mouse master's timer service, on a clock the test moves.
std::atomic<uint64_t> g_now { 1000 };
uint64_t testClock()
{
    // The time is global and is not set back between tests, so they may rely on elapsed time but
    // not on absolute values.
    return g_now.load();
}

class MousePassThrough : public ::testing::Test {
protected:
    MousePassThrough() { strings.registerRouter(&link, 1); }

    // The buttons argument is the mask of all buttons held after the event, not the one that
    // changed; the master works out the changes from the previous mask.
    void post(Event::EventType type, uint32_t buttons, int x, int y)
    {
        MouseEvent event(type, EventPoint { x, y, 5 }, buttons);
        master.dispatch(&event);
    }
    // Moves the clock on and fires what is due.
    void elapse(uint64_t ms)
    {
        // The clock has to move before the timers are asked, or nothing would be due. Each loop
        // runs until its thread has no due timer left.
        g_now += ms;
        while (timers.slowThread().fireNext()) { }
        while (timers.fastThread().fireNext()) { }
    }

    DispatchCallLog log;
    StringCommandDispatcher strings;
    DispatchTestRouter link { "link", log };
    TimerManager timers { testClock };
    MousePassThroughMaster master { &strings, timers };
};

// Mask 0b101 presses buttons 1 and 3, and 0b111 adds only button 2. Releasing to 0b010 lifts 1 and
// 3, and releasing to 0 lifts 2, each with the position of its own event.
TEST_F(MousePassThrough, ButtonsGoingDownAndUpAreSentPerButtonInOrder)
{
    post(Event::MousePress, 0b101, 10, 20);
    post(Event::MousePress, 0b111, 11, 21);
    post(Event::MouseRelease, 0b010, 12, 22);
    post(Event::MouseRelease, 0, 13, 23);
    EXPECT_EQ(log.take(),
        (Calls { custom(101, 1, 10, 20), custom(101, 3, 10, 20), custom(101, 2, 11, 21), custom(102, 1, 12, 22),
            custom(102, 3, 12, 22), custom(102, 2, 13, 23) }));
}

TEST_F(MousePassThrough, ButtonsAboveEightAreIgnored)
{
    // Bits 7 and 8 are set, which are buttons 8 and 9; only button 8 is sent.
    post(Event::MousePress, 0x180, 1, 2);
    EXPECT_EQ(log.take(), (Calls { custom(101, 8, 1, 2) }));
}

TEST_F(MousePassThrough, MovesAreNotSentUnlessAsked)
{
    for (int i = 0; i < 10; ++i)
        post(Event::MouseMove, 0, i, i);
    elapse(1000);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(MousePassThrough, AContinuousMoveSendsAtOnceThenAtMostEvery250MsAndTheLastPosition)
{
    master.setSendMoves(true);
    for (int i = 1; i <= 10; ++i) {
        post(Event::MouseMove, 0, i, 2 * i);
        elapse(10); // ten moves within 100 ms
    }
    EXPECT_EQ(log.take(), (Calls { custom(103, 0, 1, 2) }));
    // The ten steps of 10 ms plus these 150 make 250 ms since the first move, so the timer sends
    // the latest position, (10, 20), and the eight between are skipped.
    elapse(150);
    EXPECT_EQ(log.take(), (Calls { custom(103, 0, 10, 20) }));
    elapse(250); // no movement since: the timer ends
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(timers.isTimerRunning(&master, MousePassThroughMaster::c_moveTimer));
    post(Event::MouseMove, 0, 30, 30);
    EXPECT_EQ(log.take(), (Calls { custom(103, 0, 30, 30) }));
}

TEST_F(MousePassThrough, AMoveToTheSamePlaceIsIgnoredAndAPressStopsTheMoveTimer)
{
    master.setSendMoves(true);
    post(Event::MousePress, 1, 5, 5);
    post(Event::MouseMove, 1, 5, 5);
    post(Event::MouseMove, 1, 6, 5);
    post(Event::MouseMove, 1, 7, 5);
    // The move to (7, 5) is still waiting for the timer when this release comes. The release
    // discards it, so even 500 ms later it is not sent.
    post(Event::MouseRelease, 0, 8, 5);
    elapse(500);
    EXPECT_EQ(log.take(), (Calls { custom(101, 1, 5, 5), custom(103, 0, 6, 5), custom(102, 1, 8, 5) }));
}

TEST_F(MousePassThrough, ADisabledMasterGetsNothingAndSendsNothing)
{
    master.setSendMoves(true);
    master.disableEvents();
    post(Event::MousePress, 1, 1, 1);
    post(Event::MouseMove, 0, 2, 2);
    EXPECT_TRUE(log.take().empty());
    master.restoreEvents();
    // The press was missed while the master was disabled, so it holds no button as down and this
    // release changes nothing.
    post(Event::MouseRelease, 0, 3, 3);
    EXPECT_TRUE(log.take().empty()) << "the press never reached it";
    post(Event::MousePress, 1, 4, 4);
    EXPECT_EQ(log.take(), (Calls { custom(101, 1, 4, 4) }));
}

using PassThroughInTheApplication = AppTest;

TEST_F(PassThroughInTheApplication, PostedEventsReachTheMastersOnlyWhileTheyAreEnabled)
{
    DispatchCallLog log;
    StringCommandDispatcher strings;
    DispatchTestRouter link { "link", log };
    strings.registerRouter(&link, 1);
    TimerManager timers { testClock };
    KeyboardPassThroughMaster keyboard(nullptr, &strings);
    MousePassThroughMaster mouse(&strings, timers);
    RecordingHandler witness; // after the masters in the handler list
    // As the input manager leaves them at start-up.
    keyboard.disableEvents();
    mouse.disableEvents();
    startLoop();
    auto postBoth = [&] {
        app->postEvent(new KeyboardEvent(Event::KeyDown, 30, 'a', 0));
        app->postEvent(new MouseEvent(Event::MousePress, EventPoint { 1, 2, 0 }, 1));
    };
    postBoth();
    // The witness gets each event after the masters, so once it has counted both events the log
    // can be read without a further wait.
    ASSERT_TRUE(eventually([&] { return witness.count.load() == 2; }));
    EXPECT_TRUE(log.take().empty());

    keyboard.restoreEvents();
    mouse.restoreEvents();
    postBoth();
    ASSERT_TRUE(eventually([&] { return witness.count.load() == 4; }));
    EXPECT_EQ(log.take(), (Calls { keyString('a'), custom(101, 1, 1, 2) }));
    // The loop must end before the masters and the witness go out of scope, since it dispatches to
    // them from its own thread.
    endLoop();
}

} // namespace
