// Multi-state buttons on a driven clock: the speed arithmetic, feedback
// animations up and down (invert included), jumps, "^ANI", auto-repeat with
// its end, the on-screen rule of fast auto-repeating buttons, the builder's
// element for "multiGeneral", and a picture of buttons caught mid-animation.
#include "ViewTestSupport.h"

#include "base/TimerManager.h"
#include "event/CommandData.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "loader/XmlPanelParser.h"
#include "resources/FontEntry.h"
#include "resources/FontList.h"
#include "support/DrawCanvas.h"
#include "ui/panel/PanelModelBuilder.h"
#include "ui/views/MultiStateButtonView.h"
#include "ui/widgets/MultiStateButton.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlMemorySource.h"

#include <filesystem>

using namespace viewtest;

namespace {

// The time the timers see. It only rises and no test sets it back, so tests may rely on elapsed
// time but not on its value.
std::atomic<uint64_t> g_now { 1000 };

// TimerManager takes a plain function as its clock, which is why the time is a global and not a
// member of the fixture.
uint64_t drivenClock()
{
    return g_now.load();
}

class MultiState : public ViewTest {
protected:
    void TearDown() override
    {
        // The buttons run on the fixture's timers and views, so they go before the base class
        // takes its part down.
        buttons.clear();
        ViewTest::TearDown();
    }
    // Fires every timer whose time has come, one millisecond at a time, so
    // each tick sees the clock at its own time.
    void advance(uint64_t ms)
    {
        for (uint64_t i = 0; i < ms; ++i) {
            ++g_now;
            // Keeps firing until neither queue has anything due, so a timer set again for the same
            // millisecond still fires in it. The slow queue gets its turn only when the fast one
            // has nothing to fire.
            while (clocked.fastThread().fireNext() || clocked.slowThread().fireNext()) { }
        }
    }
    // A realized button of n states; tokens by id before realize.
    MultiStateButton& make(
        int states, std::initializer_list<std::pair<int, const char*>> tokens, int left = 0, int width = 40)
    {
        auto button = std::make_unique<MultiStateButton>(nullptr, clocked);
        button->setParameterNoScale(Model::Left, std::to_string(left).c_str(), nullptr);
        button->setParameterNoScale(Model::Top, "4", nullptr);
        button->setParameterNoScale(Model::Width, std::to_string(width).c_str(), nullptr);
        button->setParameterNoScale(Model::Height, "92", nullptr);
        // Buttons get channels from 500 upwards, so several in one test never share one.
        button->setParameterNoScale(Model::ChannelCode, std::to_string(nextChannel++).c_str(), nullptr);
        for (int i = 0; i < states; ++i)
            button->addState(std::make_unique<State>(button.get()), i);
        // Applied after the defaults above, so a test can override them, and before realize(), so
        // that the animation is set up from them.
        for (const auto& [token, text] : tokens)
            button->setParameterNoScale(token, text, nullptr);
        button->realize();
        buttons.push_back(std::move(button));
        // The reference stays good when later calls make the vector grow, because the vector moves
        // only the owning pointers and not the buttons.
        return *buttons.back();
    }
    // Hands the feedback straight to the button as port 1, without a dispatcher, so its effect is
    // there when the call returns.
    static void channel(MultiStateButton& button, bool on) { button.channelState(1, button.getChannelCode(), on); }
    // The state shown after each of count periods of ms.
    std::vector<int> trace(MultiStateButton& button, int count, uint64_t ms)
    {
        std::vector<int> seen;
        for (int i = 0; i < count; ++i) {
            advance(ms);
            seen.push_back(button.getCurrentStateIndex());
        }
        return seen;
    }
    // Start and end count from 1, with 0 for the current state, while getCurrentStateIndex()
    // counts from 0. The time is in tenths of a second.
    static void animate(MultiStateButton& button, uint16_t start, uint16_t end, uint16_t tenths)
    {
        CommandData command;
        command.id = MultiStateButton::Animate;
        command.record<CmdWordsRecord>() = CmdWordsRecord { { start, end, tenths, 0 } };
        button.executeCommand(command);
    }

    // Declared before the buttons, so it also outlives them if they are destroyed with the
    // fixture.
    TimerManager clocked { drivenClock };
    uint16_t nextChannel = 500;
    std::vector<std::unique_ptr<MultiStateButton>> buttons;
};

using V = std::vector<int>;

struct SpeedRow {
    const char* name;
    uint32_t timeMs;
    int span;
    int period;
    float size;
};

class MultiStateSpeed : public MultiState, public ::testing::WithParamInterface<SpeedRow> { };

TEST_P(MultiStateSpeed, PeriodAndStepFollowTheTimeAndSpan)
{
    const SpeedRow& row = GetParam();
    MultiStateButton& button = make(2, {});
    button.setAnimationSpeed(row.timeMs, row.span);
    EXPECT_EQ(button.getAnimation().stepPeriod, row.period);
    EXPECT_FLOAT_EQ(button.getAnimation().stepSize, row.size);
}

// The time is divided by the span, and a period never goes below 30 ms unless it is 0. For 200 ms
// over 20 states that would be 10 ms, so the period becomes 30 and the step 30 / 10 = 3 states.
// Period 0 means no timer: the step is the whole span, taken at once.
INSTANTIATE_TEST_SUITE_P(MultiStateButton, MultiStateSpeed,
    ::testing::Values(SpeedRow { "oneSecondOverFourStatesSteps250ms", 1000, 4, 250, 1.0f },
        SpeedRow { "twentyStatesIn200msStepThreeEvery30ms", 200, 20, 30, 3.0f },
        SpeedRow { "aTimeBelow30msCountsAs30", 10, 1, 30, 1.0f }, SpeedRow { "noTimeJumpsTheWholeSpan", 0, 4, 0, 4.0f },
        SpeedRow { "noSpanJumps", 500, 0, 0, 0.0f }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiState, FeedbackOnStepsUpOneStateEvery250msAndOffStepsBack)
{
    // Up is 10 tenths, 1000 ms over the four steps between five states, or 250 ms a step.
    MultiStateButton& button = make(5, { { Button::AnimationUp, "10" }, { Button::AnimationDown, "5" } });
    EXPECT_EQ(button.getAnimation().lastState, 4);
    channel(button, true);
    EXPECT_EQ(button.getCurrentStateIndex(), 0);
    // Stops one millisecond before the first step. The trace below therefore reads at 499, 749,
    // 999 and 1249 ms, each time just before the next step is due.
    advance(249);
    EXPECT_EQ(button.getCurrentStateIndex(), 0);
    EXPECT_EQ(trace(button, 4, 250), (V { 1, 2, 3, 4 }));
    // Reaching the last state doesn't by itself count as the end, so one more period passes before
    // the button is checked for rest.
    advance(250);
    EXPECT_FALSE(button.isAnimating());
    // Down over 500 ms: 125 ms a state.
    channel(button, false);
    EXPECT_EQ(trace(button, 4, 125), (V { 3, 2, 1, 0 }));
    advance(125);
    EXPECT_FALSE(button.isAnimating());
}

TEST_F(MultiState, TwentyOneStatesIn200msAdvanceThreeStatesEvery30ms)
{
    // Twenty steps in 200 ms would need one every 10 ms, so the button takes three at a time every
    // 30 ms. The seventh step would reach 21 and is held at 20, which makes the run 210 ms long.
    MultiStateButton& button = make(21, { { Button::AnimationUp, "2" } });
    channel(button, true);
    EXPECT_EQ(trace(button, 7, 30), (V { 3, 6, 9, 12, 15, 18, 20 }));
}

TEST_F(MultiState, NoUpTimeJumpsStraightToTheLastState)
{
    MultiStateButton& button = make(4, { { Button::AnimationUp, "0" } });
    channel(button, true);
    // No time has passed since the channel came on: the jump happens inside the channel call.
    EXPECT_EQ(button.getCurrentStateIndex(), 3);
    EXPECT_FALSE(button.isAnimating());
}

TEST_F(MultiState, TheLastStateTokenBoundsTheFeedbackAnimation)
{
    // The token counts states from 1 and lastState from 0, so "3" ends at index 2 although the
    // button has six states.
    MultiStateButton& button = make(6, { { MultiStateButton::LastState, "3" }, { Button::AnimationUp, "0" } });
    channel(button, true);
    EXPECT_EQ(button.getCurrentStateIndex(), 2);
    // One past the states, or none: the last state.
    EXPECT_EQ(make(3, { { MultiStateButton::LastState, "9" } }).getAnimation().lastState, 2);
    EXPECT_EQ(make(3, { { MultiStateButton::LastState, "0" } }).getAnimation().lastState, 2);
}

TEST_F(MultiState, InvertFeedbackStartsHighAndRunsDownWhenTheChannelComesOn)
{
    // Inverted, the button rests in its last state while the channel is off. The up time goes with
    // the channel coming on, not with the direction of the states: 1000 ms over two steps is 500
    // ms each, downwards.
    MultiStateButton& button = make(3, { { Button::FeedbackType, "invert" }, { Button::AnimationUp, "10" } });
    EXPECT_EQ(button.getCurrentStateIndex(), 2);
    channel(button, true);
    EXPECT_EQ(trace(button, 2, 500), (V { 1, 0 }));
    channel(button, false);
    // No down time was given, and the way back takes 100 ms a state.
    EXPECT_EQ(trace(button, 2, 100), (V { 1, 2 }));
}

TEST_F(MultiState, AnimateCommandPlaysStatesThreeToOneDownwardOverASecond)
{
    MultiStateButton& button = make(4, { { Button::FeedbackType, "none" } });
    // States 3 to 1 are indexes 2 to 0. The first is shown at once, and the two steps share 1000
    // ms.
    animate(button, 3, 1, 10);
    EXPECT_EQ(button.getCurrentStateIndex(), 2);
    EXPECT_EQ(trace(button, 2, 500), (V { 1, 0 }));
    advance(500);
    EXPECT_FALSE(button.isAnimating());
}

TEST_F(MultiState, AnimateCommandTakesZeroAsTheCurrentStateAndBoundsOthers)
{
    MultiStateButton& button = make(4, { { Button::FeedbackType, "none" } });
    // A time of 0 jumps straight to the end state, index 2.
    animate(button, 1, 3, 0);
    EXPECT_EQ(button.getCurrentStateIndex(), 2);
    // From the current state (3) to a state past the last (the last, 4).
    animate(button, 0, 40, 2);
    EXPECT_EQ(button.getCurrentStateIndex(), 2);
    // The end 40 is cut to the last state, so the span is one step and takes the whole 200 ms.
    EXPECT_EQ(trace(button, 1, 200), (V { 3 }));
    advance(200);
    EXPECT_FALSE(button.isAnimating());
}

TEST_F(MultiState, AutoRepeatCyclesWhileTheChannelIsOnAndStopsAtTheNextEnd)
{
    // 3 s over 3 steps: a second a state, slow enough to run off screen.
    MultiStateButton& button = make(4, { { MultiStateButton::AutoRepeat, "1" }, { Button::AnimationUp, "30" } });
    channel(button, true);
    // The wrap from 3 to 0 takes a period like any other step, so a full cycle lasts 4 s although
    // the up time is 3 s.
    EXPECT_EQ(trace(button, 8, 1000), (V { 1, 2, 3, 0, 1, 2, 3, 0 }));
    // The channel goes off halfway through a period. The button is not cut short: it plays on
    // through 1, 2 and 3 and rests only when it is back at 0.
    advance(500);
    channel(button, false);
    EXPECT_TRUE(button.isAnimating());
    EXPECT_EQ(trace(button, 4, 1000), (V { 1, 2, 3, 0 }));
    EXPECT_FALSE(button.isAnimating());
    advance(3000);
    EXPECT_EQ(button.getCurrentStateIndex(), 0);
}

TEST_F(MultiState, AutoRepeatFromAHighStateToALowOneCountsDownAndEnds)
{
    MultiStateButton& button = make(4, { { MultiStateButton::AutoRepeat, "1" }, { Button::FeedbackType, "none" } });
    // Indexes 3 down to 0 are three steps in 3 s, one a second. The return to the start takes a
    // fourth.
    animate(button, 4, 1, 30);
    EXPECT_EQ(button.getCurrentStateIndex(), 3);
    // Without feedback it plays once and returns to its start.
    EXPECT_EQ(trace(button, 4, 1000), (V { 2, 1, 0, 3 }));
    EXPECT_FALSE(button.isAnimating());
}

TEST_F(MultiState, AFastAutoRepeatingButtonRunsOnlyWhileItsViewIsOnScreen)
{
    // 400 ms over 4 steps: 100 ms a state.
    MultiStateButton& button = make(5, { { MultiStateButton::AutoRepeat, "1" }, { Button::AnimationUp, "4" } });
    channel(button, true);
    // The channel is on and remembered, but at 100 ms a state this button waits for a visible
    // view. The one that takes a second a state, in the test above, runs without a view.
    EXPECT_FALSE(button.isAnimating()) << "no view: not visible";
    button.createView(nullptr);
    auto* view = dynamic_cast<MultiStateButtonView*>(button.getView());
    ASSERT_NE(view, nullptr);
    view->setOnScreen(true);
    EXPECT_TRUE(button.isAnimating());
    EXPECT_EQ(trace(button, 5, 100), (V { 1, 2, 3, 4, 0 }));
    view->setOnScreen(false);
    // Going off screen drops the feedback at once, but the run may still play to its end. The 1000
    // ms below are longer than a whole cycle of 5 x 100 ms, so it has time to stop.
    EXPECT_FALSE(button.getAnimation().feedbackOn);
    advance(1000);
    EXPECT_FALSE(button.isAnimating());
}

TEST_F(MultiState, TheBuilderMakesAMultiStateButtonFromItsType)
{
    // Catches the models the builder hands over. It takes ownership in addPage(), so the button
    // checked below lives as long as the sink.
    struct Sink : PageModelSink {
        Model* beginPage(PanelPageKind) override { return nullptr; }
        void addPage(const PanelPageRecord&, std::vector<std::unique_ptr<Model>> first,
            std::vector<std::unique_ptr<Model>>) override
        {
            made = std::move(first);
        }
        void dropPage() override { }
        std::vector<std::unique_ptr<Model>> made;
    } sink;
    const std::string text = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>Anim</name>\n"
                             "<button type=\"multiGeneral\"><na>fan</na><lt>1</lt><wt>100</wt><ht>30</ht>"
                             "<rm>2</rm><ar>1</ar><nu>15</nu><nd>5</nd>"
                             "<sr number=\"1\"><te>a</te></sr><sr number=\"2\"><te>b</te></sr>"
                             "<sr number=\"3\"><te>c</te></sr></button>\n</page>\n</root>\n";
    PanelModelBuilder builder(sink);
    XmlPanelParser parser(c_FixedOne, c_FixedOne, 0, 0, &builder);
    XmlMemorySource source(text);
    parser.setSource(&source);
    // parseFile() answers false when it succeeds.
    ASSERT_FALSE(parser.parseFile());
    ASSERT_EQ(sink.made.size(), 1u);
    auto* button = dynamic_cast<MultiStateButton*>(sink.made[0].get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getStateCount(), 3);
    // The 2 in <rm> counts from 1, so index 1 is the last state played although the button has
    // three. The 15 in <nu> and 5 in <nd> are tenths of a second and come back in milliseconds.
    EXPECT_EQ(button->getAnimation().lastState, 1);
    EXPECT_TRUE(button->getAnimation().autoRepeat);
    EXPECT_EQ(button->getAnimationUpTime(), 1500u);
    EXPECT_EQ(button->getAnimationDownTime(), 500u);
}

// Four buttons of states 0 to 3 (grey, blue, green, yellow, each with its
// number), channels on at once with up times of 1, 0.5 and 0.1 s a state, one
// left off: after a second they show 0, 1, 2 and 3 from left to right.
TEST_F(MultiState, ButtonsCaughtMidAnimationShowTheirStates)
{
    const std::string fonts = sysroot.path("/opt/qel/user/project/fonts");
    std::filesystem::create_directories(fonts);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts + "/sans.ttf");
    // The data directory points into the test's own tree only while the font entry is realized, so
    // that it finds the copied sans.ttf; afterwards it is set back.
    XmlDataPaths::getInstance()->setDataDirectory(GfString(sysroot.path("/opt/qel/user/").c_str()));
    auto* entry = new FontEntry(42, GfString("sans.ttf"), GfString("Sans"), 16, 0, 0);
    entry->realize();
    XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
    FontList::getInstance()->addFont(entry);

    const GfRgb fills[] = { 0xFF505050, 0xFF3060C0, 0xFF30A030, 0xFFE0C020 };
    // Each time is spread over three steps: 30 tenths give 1 s a state, 15 give 0.5 s and 3 give
    // 0.1 s. The last button is done after 300 ms and then stays on state 3.
    const char* upTimes[] = { "30", "30", "15", "3" };
    std::vector<MultiStateButton*> row;
    for (int i = 0; i < 4; ++i) {
        // Lefts are 4, 43, 82 and 121 with 3 pixels between the buttons. The last one ends at 156,
        // inside the canvas of 160.
        MultiStateButton& button = make(4, { { Button::AnimationUp, upTimes[i] } }, 4 + i * 39, 36);
        for (int s = 0; s < 4; ++s) {
            State& state = *button.getState(s);
            state.setFillColor(fills[s]);
            state.setFont(42);
            state.setTextColor(s == 3 ? 0xFF101010 : 0xFFFFFFFE);
            state.setText(GfWideString(1, static_cast<wchar_t>(L'0' + s)));
        }
        button.createView(nullptr);
        static_cast<ButtonView*>(button.getView())->setOnScreen(true);
        row.push_back(&button);
    }
    // Time moves only in advance(), so all three animations start in the same millisecond.
    for (int i = 1; i < 4; ++i)
        channel(*row[i], true);
    advance(1000);
    // Checked before drawing, so that a wrong state can be told from a wrong picture.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row[i]->getCurrentStateIndex(), i);

    DrawCanvas canvas { 160, 100 };
    canvas.clear(0xFF202020);
    for (MultiStateButton* button : row)
        static_cast<ButtonView*>(button->getView())->draw(canvas.painter);
    EXPECT_TRUE(canvas.picture("ui/multistate_midanimation.png"));
}

} // namespace
