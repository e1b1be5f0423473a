// The button view: which controllers the attributes ask for, the order in
// which events reach them, and the password path of protected buttons.
#include "ViewTestSupport.h"

using namespace viewtest;

namespace {

// Each test sets attributes on a button, lets its view build controllers from them, and sends
// mouse events or passcodes to that view. What the controllers do lands as text in traffic, and
// taken() returns that record and empties it, so each check sees only what happened since the last
// one. After an attribute changes, the tests call createControllers() again before looking at the
// controllers.
class ButtonViews : public ViewTest {
protected:
    void press(Button& button, uint32_t type = 0x40)
    {
        MouseEvent ev = event(type, 1, 1);
        view(button)->handleMouseEvent(&ev);
    }
    void release(Button& button)
    {
        MouseEvent ev = event(0x80, 1, 1);
        view(button)->handleMouseEvent(&ev);
    }
    // A button with a page flip, a channel, a level and a string output.
    std::unique_ptr<Button> everything(const char* passwordLevel)
    {
        auto button = makeButton(nullptr, 0, 0, 10, 10);
        button->setParameterNoScale(Model::ChannelCode, "42", nullptr);
        button->setParameterNoScale(Model::StringOutput, "s", nullptr);
        button->setParameterNoScale(Model::StringOutputPort, "2", nullptr);
        button->setParameterNoScale(Button::PasswordLevel, passwordLevel, nullptr);
        button->levelRecord().code = 77;
        button->addPageFlip(GfString("a"), PageFlipCommand::Standard);
        // The view is created once all attributes are set, so its controllers are built from the
        // full set.
        button->createView(nullptr);
        view(*button)->setOnScreen(true);
        // Drops what the set-up recorded, so that the tests compare only the traffic of their own
        // events.
        traffic.taken();
        return button;
    }
    // What a protected button sends once it opens: the page flip first, then a whole press and
    // release in one go, with the channel going to 1 and back to 0. An unprotected button flips
    // last and sends the 0 only on the real release.
    static inline const std::vector<std::string> c_opened { "flip a", "ch 1,42=1", "lv 1,77=0", "str 2 s",
        "ch 1,42=0" };
};

TEST_F(ButtonViews, ControllersFollowTheAttributes)
{
    auto button = shown(0, 0, 10, 10);
    auto c = view(*button)->getControllers();
    EXPECT_FALSE(
        c.channel || c.directLevel || c.drag || c.feedback || c.stringOutput || c.videoWindowInput || c.pageFlip);
    EXPECT_FALSE(view(*button)->hasControllers());

    button->setParameterNoScale(Model::ChannelCode, "5", nullptr);
    button->setParameterNoScale(Button::FeedbackType, "momentary", nullptr);
    button->setParameterNoScale(Model::CommandOutput, "x", nullptr);
    button->levelRecord().code = 3;
    // Set on state 1 only, so a view that looked at state 0 alone would miss it.
    button->getState(1)->setParameterNoScale(State::VideoFill, "1", nullptr);
    button->addPageFlip(GfString("p"), PageFlipCommand::Standard);
    view(*button)->createControllers();
    c = view(*button)->getControllers();
    EXPECT_TRUE(c.channel && c.directLevel && c.feedback && c.stringOutput && c.videoWindowInput && c.pageFlip);
    // The channel is not on port 0, so there is no drag controller.
    EXPECT_FALSE(c.drag);

    // A code of 0 counts as no channel or level, and feedback "channel" needs no feedback
    // controller, unlike "momentary".
    button->setParameterNoScale(Model::ChannelCode, "0", nullptr);
    button->setParameterNoScale(Button::FeedbackType, "channel", nullptr);
    button->levelRecord().code = 0;
    button->clearPageFlips();
    view(*button)->createControllers();
    c = view(*button)->getControllers();
    EXPECT_FALSE(c.channel || c.directLevel || c.feedback || c.pageFlip);
    // Their attributes were not touched, so these two must survive the rebuild.
    EXPECT_TRUE(c.stringOutput && c.videoWindowInput);
}

namespace {

    // Stands in for the parent popup and records whether the button made it draggable.
    class Popup : public Button {
    public:
        Popup()
            : Button(nullptr)
        {
        }
        void setDraggable(bool on) override { draggable = on; }
        bool draggable = false;
    };

} // namespace

TEST_F(ButtonViews, Channel79OnPort0MakesThePopupDraggableAnd70DoesNot)
{
    for (const char* code : { "70", "79" }) {
        // A new popup for each code, so 79 cannot inherit a flag from 70. It is declared before
        // the button and so outlives it.
        Popup popup;
        auto button = makeButton(&popup, 0, 0, 10, 10);
        button->setParameterNoScale(Model::ChannelPort, "0", nullptr);
        button->setParameterNoScale(Model::ChannelCode, code, nullptr);
        button->createView(nullptr);
        EXPECT_TRUE(view(*button)->getControllers().drag) << code;
        EXPECT_EQ(popup.draggable, std::string(code) == "79") << code;
        button->setParameterNoScale(Model::ChannelCode, "71", nullptr);
        view(*button)->createControllers();
        EXPECT_TRUE(view(*button)->getControllers().drag) << "another code on port 0 keeps it";
        // Leaving port 0 is what removes the drag controller; the code stays 71.
        button->setParameterNoScale(Model::ChannelPort, "1", nullptr);
        view(*button)->createControllers();
        EXPECT_FALSE(view(*button)->getControllers().drag);
    }
}

TEST_F(ButtonViews, BlinkAndMarqueeRegistrationFollowTheAttributes)
{
    auto button = shown(0, 0, 10, 10, { { Button::FeedbackType, "blink" } });
    button->getState(0)->setMarqueeMode(1);
    view(*button)->createControllers();
    // The repeat with unchanged attributes must register nothing again: "marquee on" appears once
    // in the list below.
    view(*button)->createControllers();
    button->setParameterNoScale(Button::FeedbackType, "channel", nullptr);
    button->getState(0)->setMarqueeMode(0);
    view(*button)->createControllers();
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "marquee on", "blink off", "marquee off" }));
}

TEST_F(ButtonViews, AnUnprotectedButtonHandsEveryEventToEveryControllerInFieldOrder)
{
    // Password level 0 means unprotected: the press acts without a prompt.
    auto button = everything("0");
    press(*button);
    release(*button);
    EXPECT_EQ(
        traffic.taken(), (std::vector<std::string> { "ch 1,42=1", "lv 1,77=0", "str 2 s", "flip a", "ch 1,42=0" }));
}

// The popup depends on the passcode: digits alone bring the keypad, and one letter among them
// brings the keyboard.
struct PromptRow {
    const char* name;
    const char* passcode;
    const char* popup;
};

class Prompts : public ButtonViews, public ::testing::WithParamInterface<PromptRow> { };

TEST_P(Prompts, ANumericPasscodeAsksWithTheKeypad)
{
    const PromptRow& row = GetParam();
    // Password levels count from 1 and passcode slots from 0, so level "2" below reads slot 1.
    settings()->setPagePass(1, GfString(row.passcode));
    auto button = everything("2");
    press(*button, 0x2);
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { std::string("prompt ") + row.popup }));
    release(*button);
    MouseEvent move = event(0x100, 2, 2);
    view(*button)->dispatchToControllers(&move);
    EXPECT_TRUE(traffic.taken().empty()) << "releases and moves do nothing";
    // A wrong entry sends nothing but does not end the attempt: the right one after it opens
    // without a new press.
    viewPanel.prompt(GfString("wrong"));
    EXPECT_TRUE(traffic.taken().empty());
    viewPanel.prompt(GfString(row.passcode));
    EXPECT_EQ(traffic.taken(), c_opened);
}

INSTANTIATE_TEST_SUITE_P(ButtonViews, Prompts,
    ::testing::Values(PromptRow { "digits", "4321", "__keypad" }, PromptRow { "letters", "abc1", "__keyboard" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonViews, AnEmptyPasscodeSlotOpensAtOnce)
{
    settings()->setPagePass(2, GfString("_"));
    // Checks the premise: a stored "_" reads back as an empty passcode.
    ASSERT_TRUE(settings()->getPagePass(2).empty());
    auto button = everything("3");
    press(*button);
    EXPECT_EQ(traffic.taken(), c_opened);
    // The opening already sent the channel's 0, so passing on the real release would send it
    // twice.
    release(*button);
    EXPECT_TRUE(traffic.taken().empty()) << "the real release is dropped";
}

TEST_F(ButtonViews, APasswordLevelAbove5ActsAtOnceAsAnEmptySlotDoes)
{
    // All five slots, for levels 1 to 5, hold a code, so an empty slot cannot be the reason that
    // levels 6 and 9 open.
    for (int slot = 0; slot < 5; ++slot)
        settings()->setPagePass(slot, GfString("1234"));
    for (const char* level : { "6", "9" }) {
        auto button = everything(level);
        press(*button);
        EXPECT_EQ(traffic.taken(), c_opened) << "level " << level;
        release(*button);
        EXPECT_TRUE(traffic.taken().empty()) << "the real release is dropped";
        // No slot belongs to this level, so even the code that every slot holds does not match.
        EXPECT_FALSE(view(*button)->checkPassword(GfString("1234")));
    }
}

TEST_F(ButtonViews, TheServiceAccessCodeOpensOnlyUnderSecurityProfile0)
{
    settings()->setPagePass(0, GfString("1111"));
    auto button = everything("1");
    EXPECT_FALSE(view(*button)->checkPassword(GfString("")));
    EXPECT_FALSE(view(*button)->checkPassword(GfString("24680"))) << "no built-in code";
    settings()->setServiceAccessCode(GfString("24680"));
    EXPECT_TRUE(view(*button)->checkPassword(GfString("24680")));
    // A check that succeeds also opens the button and records its traffic, which is cleared here
    // for the last comparison.
    traffic.taken();
    settings()->setSecurityProfile(1);
    EXPECT_FALSE(view(*button)->checkPassword(GfString("24680")));
    EXPECT_TRUE(view(*button)->checkPassword(GfString("1111")));
    // Exactly one opening: the page's own code still works under profile 1, and the refused
    // service code sent nothing.
    EXPECT_EQ(traffic.taken(), c_opened);
}

} // namespace
