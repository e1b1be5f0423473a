// How a button's current state follows channel traffic, touches, the blink
// phase and the navigation focus.
#include "UiTestSupport.h"

#include "base/TimerManager.h"
#include "base/nVariant.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "event/Event.h"
#include "event/LevelDispatcher.h"
#include "event/NavigationFocusEvent.h"
#include "kv/kvTimeScale.h"

#include <chrono>
#include <thread>

using namespace uitest;

namespace {

// Each test sets a button's attributes, realizes it, then drives it from outside and reads
// getCurrentStateIndex(), where 0 is the off state and 1 the on state. Channel changes go through
// the real ChannelDispatcher, so the path from dispatcher to button is tested along with the
// button's own choice of state. The derived fixtures add a table of feedback words and a button
// whose timer the test fires by hand.
class ButtonFeedback : public UiTest {
protected:
    // A realized button on its own channel of port 1.
    std::unique_ptr<Button> realized(const char* feedback, uint16_t channel)
    {
        auto button = makeButton(nullptr, 10, 10, 50, 50);
        // No channel port is set here, so the button has to listen on port 1 by default; channel()
        // relies on that.
        button->setParameterNoScale(Button::FeedbackType, feedback, nullptr);
        button->setParameterNoScale(Model::ChannelCode, std::to_string(channel).c_str(), nullptr);
        button->realize();
        return button;
    }
    static void channel(uint16_t number, int state)
    {
        ChannelDispatcher::getInstance()->setChannelState(1, number, state);
    }
};

// One feedback word and the state index it must give with the channel off and on. The name is kept
// apart from the word because it becomes part of the test's name.
struct FeedbackRow {
    const char* name;
    const char* word;
    int whenOff;
    int whenOn;
};

class FeedbackTypes : public ButtonFeedback, public ::testing::WithParamInterface<FeedbackRow> { };

TEST_P(FeedbackTypes, StateFollowsTheChannel)
{
    const FeedbackRow& row = GetParam();
    // Each row run in this process takes the next channel from 100 up, so no row meets a channel
    // state that an earlier row left behind.
    static uint16_t next = 100;
    const uint16_t number = next++;
    auto button = realized(row.word, number);
    // On comes first, so that the later off is a real change of the channel and not a repeat of
    // its initial state.
    channel(number, 1);
    EXPECT_EQ(button->getCurrentStateIndex(), row.whenOn);
    channel(number, 0);
    EXPECT_EQ(button->getCurrentStateIndex(), row.whenOff);
}

// For "Invert" the row reads 1, 0: channel on gives state 0, channel off gives state 1. "Invert"
// and "m" also show that case and word length do not matter.
INSTANTIATE_TEST_SUITE_P(Button, FeedbackTypes,
    ::testing::Values(FeedbackRow { "none", "none", 0, 0 }, FeedbackRow { "channel", "channel", 0, 1 },
        FeedbackRow { "invert", "Invert", 1, 0 }, FeedbackRow { "on", "on", 1, 1 },
        FeedbackRow { "momentaryIgnoresTheChannel", "m", 0, 0 },
        FeedbackRow { "blinkWithoutPhaseStaysOff", "blink", 0, 0 },
        FeedbackRow { "focusIgnoresTheChannel", "focus", 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonFeedback, FeedbackWordsGoByTheirFirstLetter)
{
    Button button(nullptr);
    EXPECT_TRUE(button.parseFeedbackType("Momentary"));
    EXPECT_EQ(button.getFeedbackType(), Button::Momentary);
    EXPECT_TRUE(button.parseFeedbackType("i"));
    // An unknown word is refused and leaves the type as it was: Invert, from the "i" before it, is
    // still set afterwards.
    EXPECT_FALSE(button.parseFeedbackType("x"));
    EXPECT_EQ(button.getFeedbackType(), Button::Invert);
}

TEST_F(ButtonFeedback, BlinkShowsOnOnlyWhileTheChannelIsOnAndThePhaseIsNot0)
{
    auto button = realized("blink", 200);
    // The phase alone is not enough: with the channel off, a phase of 1 still shows state 0.
    button->setBlinkState(1);
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
    channel(200, 1);
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    button->setBlinkState(0);
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
    // A phase of 2 makes sure that every bit counts; a check for exactly 1, or for the lowest bit,
    // would fail here.
    button->setBlinkState(2);
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    channel(200, 0);
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
}

TEST_F(ButtonFeedback, ADisabledButtonStaysInState0)
{
    auto button = realized("on", 201);
    // Feedback "on" needs no channel traffic: the button is in state 1 as soon as it is realized.
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    // A number other than 0 disables, not just 1. The test calls checkFeedback() itself after each
    // change, so it does not show that the attribute alone moves the state.
    button->setParameterNoScale(Model::Disabled, "5", nullptr);
    button->checkFeedback();
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
    button->setParameterNoScale(Model::Disabled, "0", nullptr);
    button->checkFeedback();
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
}

TEST_F(ButtonFeedback, AChangeOfStateRefreshesTheViewAndPlaysTheStateSound)
{
    auto button = realized("channel", 202);
    // The view is attached after realize(), so the counters hold only what the channel change
    // causes.
    RecordingView* view = attachView(*button);
    channel(202, 1);
    EXPECT_EQ(view->refreshes.load(), 1);
    EXPECT_EQ(view->sounds.load(), 1);
    // The same state again changes nothing.
    button->setCurrentState(1);
    EXPECT_EQ(view->refreshes.load(), 1);
}

// Waits up to a deadline for the button to reach the state; the elapsed time.
std::chrono::milliseconds waitForState(const Button& button, int state)
{
    const auto start = std::chrono::steady_clock::now();
    // The loop also ends after five seconds without the state, so a caller has to check the state
    // itself afterwards.
    while (button.getCurrentStateIndex() != state && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// The minimum time on a timer manager that never runs: the test ends it.
class MomentaryFeedback : public ButtonFeedback {
protected:
    std::unique_ptr<Button> momentary(uint16_t number)
    {
        // The button is built by hand because the fixture's timer manager goes in through the
        // constructor. Size and the two states, off and on, must therefore be set here too.
        auto button = std::make_unique<Button>(nullptr, timers);
        button->setParameterNoScale(Model::Width, "50", nullptr);
        button->setParameterNoScale(Model::Height, "50", nullptr);
        for (int i = 0; i < 2; ++i)
            button->addState(std::make_unique<State>(button.get()), i);
        button->setParameterNoScale(Button::FeedbackType, "momentary", nullptr);
        button->setParameterNoScale(Model::ChannelCode, std::to_string(number).c_str(), nullptr);
        button->realize();
        return button;
    }
    // The one-shot timer fires, as the timer thread would after the time.
    static void minimumTimeEnds(Button& button)
    {
        // Stopping must succeed, which proves that the timer was pending. A failed ASSERT leaves
        // only this helper, and the calling test runs on.
        ASSERT_TRUE(button.timerStop(Button::c_momentaryTimerId));
        button.timerDone(Button::c_momentaryTimerId);
    }

    // As a fixture member it outlives the buttons, which are locals of the tests and hold on to
    // it.
    TimerManager timers;
};

TEST_F(MomentaryFeedback, AShortTapShowsTheMomentaryStateForTheMinimumTime)
{
    auto button = momentary(203);
    button->momentaryStateChange(true);
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    // The release comes before the timer has ended, so it must not switch the state off yet; the
    // end of the timer does that.
    button->momentaryStateChange(false);
    // Still on after the release: the minimum time runs.
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    EXPECT_TRUE(button->getMomentaryState());
    minimumTimeEnds(*button);
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
    EXPECT_FALSE(button->getMomentaryState());
}

TEST_F(MomentaryFeedback, ALongTouchShowsTheMomentaryStateUntilTheRelease)
{
    auto button = momentary(204);
    button->momentaryStateChange(true);
    // The minimum time ends while the finger is still down.
    minimumTimeEnds(*button);
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    // With the minimum time already over, nothing is left to wait for and the release switches the
    // state off at once.
    button->momentaryStateChange(false);
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
}

// On the real timers: the state shows for at least the minimum time.
TEST_F(ButtonFeedback, TheMinimumTimeRunsOnTheTimerThread)
{
    auto button = realized("momentary", 206);
    // Taken before the press, and the end after the wait, so a slow machine can only lengthen the
    // measured time and never break the lower bound.
    const auto pressed = std::chrono::steady_clock::now();
    button->momentaryStateChange(true);
    // Press and release follow each other directly, so the time the state shows comes from the
    // timer and not from the touch.
    button->momentaryStateChange(false);
    waitForState(*button, 0);
    const auto shown = std::chrono::steady_clock::now() - pressed;
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
    // The timer service ticks every 20 ms at the most.
    EXPECT_GE(shown, std::chrono::milliseconds(kvScaledMs(Button::c_momentaryMs) - 20));
    EXPECT_FALSE(button->getMomentaryState());
}

TEST_F(ButtonFeedback, ASecondMomentaryChangeInTheSameDirectionIsIgnored)
{
    auto button = realized("momentary", 205);
    // A release without a press repeats the initial false, so neither the momentary state nor the
    // shown state may move.
    button->momentaryStateChange(false);
    EXPECT_FALSE(button->getMomentaryState());
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
}

TEST_F(ButtonFeedback, TheNavigationFocusPutsTheButtonInState1WhateverItsFeedback)
{
    // Feedback "none" keeps state 0 whatever the channel does, so state 1 below can come only from
    // the focus.
    auto button = realized("none", 206);
    button->gotNavFocus();
    EXPECT_TRUE(button->hasNavFocus());
    EXPECT_EQ(button->getCurrentStateIndex(), 1);
    button->lostNavFocus(false);
    EXPECT_FALSE(button->hasNavFocus());
    EXPECT_EQ(button->getCurrentStateIndex(), 0);
    // The two focus events went to the event loop.
    for (uint32_t got : { 1u, 0u }) {
        // The events come out in the order they were sent, got (1) before lost (0), and the test
        // owns and deletes each one.
        std::unique_ptr<Event> event(App::getInstance()->getNextEvent());
        auto* focus = dynamic_cast<NavigationFocusEvent*>(event.get());
        // Stops here on a missing event or one of another type, before the pointer is used.
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->getElement(), button.get());
        EXPECT_EQ(focus->getGot(), got);
    }
}

// Another element of the same level sends: the button stops its own ramp.
TEST_F(ButtonFeedback, ALevelFromAnotherElementStopsTheRamp)
{
    auto button = makeButton(nullptr, 10, 10, 50, 50);
    button->setParameterNoScale(Button::LevelCode, "33", nullptr);
    button->setParameterNoScale(Button::LevelPort, "4", nullptr);
    RecordingView* view = attachView(*button);
    button->realize();
    EXPECT_EQ(button->getLevelPort(), 4);
    uint32_t params[9] = {};
    EXPECT_EQ(LevelDispatcher::getInstance()->getLevelParams(4, 33, params), 8u);
    // This button is never realized; it serves only as a sender that differs from the button under
    // test.
    Button other(nullptr);
    nVariant value;
    value.setUByte(17);
    LevelDispatcher::getInstance()->sendLevel(4, 33, &value, &other);
    EXPECT_EQ(view->rampStops, 1);
    // Its own sends do not.
    LevelDispatcher::getInstance()->sendLevel(4, 33, &value, button.get());
    // The count stays at 1: the same level and value, sent by the button itself, must not stop its
    // own ramp.
    EXPECT_EQ(view->rampStops, 1);
}

} // namespace
