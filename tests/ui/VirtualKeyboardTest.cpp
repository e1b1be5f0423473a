// Page buttons as a keyboard: port-0 channels 500 + key code, latching
// modifiers with their indicator channels, and the repeat of a held key on a
// fake clock.
#include "base/TimerManager.h"
#include "event/ChannelDispatcher.h"
#include "event/KeyboardEvent.h"
#include "event/Router.h"
#include "input/InputManager.h"
#include "input/VirtualKeyboardHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Global because the timer manager takes the clock as a plain function, which can't reach a
// fixture's members.
std::atomic<uint64_t> g_virtualNow { 0 };

uint64_t virtualClock()
{
    return g_virtualNow.load();
}

struct Typed {
    bool down;
    uint32_t code;
    uint64_t atMs;
    bool operator==(const Typed&) const = default;
};

// Lets a failed comparison print readable entries such as "down 30 @750".
std::ostream& operator<<(std::ostream& out, const Typed& t)
{
    return out << (t.down ? "down " : "up ") << t.code << " @" << t.atMs;
}

struct Shown {
    uint16_t channel;
    int state;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.channel << "=" << s.state;
}

class TypedKeys : public VirtualKeyboardHandler {
public:
    using VirtualKeyboardHandler::VirtualKeyboardHandler;
    // Takes the event in place of the input queue and stamps it with the fake time. It owns the
    // event and deletes it; the cast holds as long as the handler posts nothing but keyboard
    // events.
    void postEvent(Event* event) override
    {
        auto* key = static_cast<KeyboardEvent*>(event);
        typed.push_back({ key->getType() == Event::KeyDown, key->getKeyCode(), g_virtualNow.load() });
        delete event;
    }
    std::vector<Typed> typed;
};

class ShownChannels : public Router {
public:
    void channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        if (port == 0)
            shown.push_back({ channel, state });
    }
    // The indicator channels the handler switched, in order, repeats included.
    std::vector<Shown> shown;
};

struct Push {
    uint16_t port;
    uint16_t channel;
    int state;
};

class VirtualKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is shared by all tests here, so each starts it at 0.
        g_virtualNow.store(0);
        channels.registerRouter(&recorder, 0);
        keyboard = std::make_unique<TypedKeys>(&channels, timers);
    }
    void TearDown() override
    {
        // The handler goes first, while the dispatcher and the timers it uses are still there.
        keyboard.reset();
        channels.unregisterRouter(&recorder, 0);
    }
    void push(const Push& p) { channels.sendChannel(p.port, p.channel, p.state, nullptr); }
    // Runs the fake clock on to ms in 50 ms steps, firing what is due.
    void runUntil(uint64_t ms)
    {
        while (g_virtualNow.load() < ms) {
            // The small steps give each event its own time, so a repeat is stamped when it is due
            // and not at the end of the run. Use multiples of 50, as the clock stops at the first
            // step that reaches ms.
            g_virtualNow.fetch_add(50);
            // Goes on until neither thread has a timer due, including any that a fired timer set
            // again for the same moment.
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }

    ChannelDispatcher channels;
    ShownChannels recorder;
    TimerManager timers { virtualClock };
    // Declared after the dispatcher and the timers, so it is also destroyed before them.
    std::unique_ptr<TypedKeys> keyboard;
};

struct VirtualRow {
    const char* name;
    std::vector<Push> pushes;
    std::vector<Typed> typed;
    std::vector<Shown> shown;
};

class VirtualKeyRows : public VirtualKeys, public ::testing::WithParamInterface<VirtualRow> { };

// The clock stands at 0 throughout, so no repeat mixes into the expected keys.
TEST_P(VirtualKeyRows, ChannelsTypeKeysAndShowLatches)
{
    for (const Push& p : GetParam().pushes)
        push(p);
    EXPECT_EQ(keyboard->typed, GetParam().typed);
    EXPECT_EQ(recorder.shown, GetParam().shown);
}

constexpr bool D = true, U = false;

// Channel 530 is 500 + 30 and types key 30. Either Shift, 542 or 554, types 42 and lights both
// channels. Its release does nothing: it stays down until the next ordinary key is up, or until a
// second Shift push. Right Ctrl, 597, likewise types the left code 29. Several latches are let go
// in the fixed order 56, 29, 125, 42, whatever the order of the pushes. Channels 499 and 650, and
// port 1, lie outside.
INSTANTIATE_TEST_SUITE_P(Ui, VirtualKeyRows,
    ::testing::Values(VirtualRow { "KeyPressAndRelease", { { 0, 530, 1 }, { 0, 530, 0 } },
                          { { D, 30, 0 }, { U, 30, 0 } }, { { 530, 1 }, { 530, 0 } } },
        VirtualRow { "ShiftLatchesForOneKey", { { 0, 542, 1 }, { 0, 542, 0 }, { 0, 530, 1 }, { 0, 530, 0 } },
            { { D, 42, 0 }, { D, 30, 0 }, { U, 30, 0 }, { U, 42, 0 } },
            { { 542, 1 }, { 554, 1 }, { 530, 1 }, { 530, 0 }, { 542, 0 }, { 554, 0 } } },
        VirtualRow { "SecondShiftPushLetsGo", { { 0, 542, 1 }, { 0, 542, 0 }, { 0, 554, 1 }, { 0, 554, 0 } },
            { { D, 42, 0 }, { U, 42, 0 } }, { { 542, 1 }, { 554, 1 }, { 542, 0 }, { 554, 0 } } },
        VirtualRow { "RightCtrlTypesAsLeft", { { 0, 597, 1 }, { 0, 530, 1 }, { 0, 530, 0 } },
            { { D, 29, 0 }, { D, 30, 0 }, { U, 30, 0 }, { U, 29, 0 } },
            { { 529, 1 }, { 597, 1 }, { 530, 1 }, { 530, 0 }, { 529, 0 }, { 597, 0 } } },
        VirtualRow { "LatchesLetGoAltCtrlMetaShift",
            { { 0, 554, 1 }, { 0, 626, 1 }, { 0, 529, 1 }, { 0, 600, 1 }, { 0, 530, 1 }, { 0, 530, 0 } },
            { { D, 42, 0 }, { D, 125, 0 }, { D, 29, 0 }, { D, 56, 0 }, { D, 30, 0 }, { U, 30, 0 }, { U, 56, 0 },
                { U, 29, 0 }, { U, 125, 0 }, { U, 42, 0 } },
            { { 542, 1 }, { 554, 1 }, { 625, 1 }, { 626, 1 }, { 529, 1 }, { 597, 1 }, { 556, 1 }, { 600, 1 },
                { 530, 1 }, { 530, 0 }, { 556, 0 }, { 600, 0 }, { 529, 0 }, { 597, 0 }, { 625, 0 }, { 626, 0 },
                { 542, 0 }, { 554, 0 } } },
        VirtualRow { "OutsideTheKeyboardIgnored", { { 0, 499, 1 }, { 0, 650, 1 }, { 1, 530, 1 } }, {}, {} }),
    [](const auto& info) { return info.param.name; });

TEST_F(VirtualKeys, HeldKeyRepeatsAfter750ThenEvery250)
{
    push({ 0, 530, 1 });
    runUntil(1000);
    push({ 0, 530, 0 });
    runUntil(2000);
    // The first repeat comes at 750 and the next at 750 + 250 = 1000. The release at 1000 is
    // pushed after that step has fired, so it follows the repeat.
    EXPECT_EQ(keyboard->typed, (std::vector<Typed> { { D, 30, 0 }, { D, 30, 750 }, { D, 30, 1000 }, { U, 30, 1000 } }));
}

TEST_F(VirtualKeys, AnotherKeyTakesOverTheRepeat)
{
    push({ 0, 530, 1 });
    runUntil(500);
    push({ 0, 531, 1 });
    runUntil(1300);
    push({ 0, 531, 0 });
    runUntil(2000);
    // Key 31 starts its own delay at 500, so it repeats at 500 + 750 = 1250; the next at 1500
    // falls after its release. Key 30 repeats no more and gets no up, since its channel was not
    // released.
    EXPECT_EQ(keyboard->typed, (std::vector<Typed> { { D, 30, 0 }, { D, 31, 500 }, { D, 31, 1250 }, { U, 31, 1300 } }));
}

TEST_F(VirtualKeys, ModifierPushStopsTheRepeat)
{
    push({ 0, 530, 1 });
    runUntil(600);
    push({ 0, 542, 1 });
    runUntil(2000);
    // Shift at 600 comes before the first repeat at 750, which therefore does not happen, though
    // key 30 is still held.
    EXPECT_EQ(keyboard->typed, (std::vector<Typed> { { D, 30, 0 }, { D, 42, 600 } }));
    EXPECT_TRUE(keyboard->shiftLatched());
}

TEST_F(VirtualKeys, RepeatDueAsTheKeyIsReleasedTypesNothing)
{
    push({ 0, 530, 1 });
    push({ 0, 530, 0 });
    // Calls the timer handler by hand to play a timer that had already run out when the release
    // came in.
    keyboard->timerDone(VirtualKeyboardHandler::c_repeatTimer);
    EXPECT_EQ(keyboard->typed, (std::vector<Typed> { { D, 30, 0 }, { U, 30, 0 } }));
}

TEST_F(VirtualKeys, LeavesThePortWhenGone)
{
    keyboard.reset();
    push({ 0, 530, 1 });
    // The indicator comes from the handler and not from the dispatcher, so with the handler gone
    // the push shows nothing.
    EXPECT_TRUE(recorder.shown.empty());
}

} // namespace

namespace {

TEST(VirtualKeyboardOwner, InputManagerMakesOneOnlyWhenAsked)
{
    InputManager plain;
    EXPECT_EQ(plain.virtualKeyboard(), nullptr);
    // Declared before the manager that is given its address, so it outlives it.
    ChannelDispatcher channels;
    InputManager withKeys(&channels);
    EXPECT_NE(withKeys.virtualKeyboard(), nullptr);
}

} // namespace
