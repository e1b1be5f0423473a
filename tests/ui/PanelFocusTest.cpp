#include "PanelFocusSupport.h"

#include "event/ChannelDispatcher.h"

namespace {

using panelfocustest::FieldView;
using Strings = std::vector<std::string>;

class PanelFocusTest : public panelfocustest::PanelFixture { };

TEST_F(PanelFocusTest, FocusStaysInAModalPopupUntilAPageSwitch)
{
    Page* home = addPage("Home", { "Lights" });
    Page* other = addPage("Other", { "Blinds" });
    Popup* ask = addPopup("Ask", { "Yes" }, true);
    Model* lights = home->getButtons()[0];
    Model* yes = ask->getButtons()[0];
    ASSERT_TRUE(subject.flip("Home", true, false));
    ASSERT_TRUE(subject.showPopup("Ask", "", false));
    EXPECT_TRUE(yes->hasNavFocus());
    subject.focus().setNavFocusPage(ask); // the model's focus event

    EXPECT_FALSE(subject.focus().switchNavFocusToModel(lights, 2, false));
    EXPECT_TRUE(yes->hasNavFocus());
    EXPECT_FALSE(lights->hasNavFocus());

    // Leaving the page takes the modal popup down and the focus with it.
    ASSERT_TRUE(subject.flip("Other", true, false));
    EXPECT_FALSE(yes->hasNavFocus());
    EXPECT_TRUE(other->getButtons()[0]->hasNavFocus());
}

TEST_F(PanelFocusTest, APageNamedAsAModalPopupIsNoModalPopup)
{
    Page* home = addPage("Home", { "Lights" });
    Page* ask = addPage("Ask", { "Start" });
    addPopup("Ask", { "Yes" }, true);
    ASSERT_TRUE(subject.flip("Ask", true, false));
    subject.focus().setNavFocusPage(ask);
    EXPECT_TRUE(subject.focus().switchNavFocusToModel(home->getButtons()[0], 2, false));
    EXPECT_TRUE(home->getButtons()[0]->hasNavFocus());
}

TEST_F(PanelFocusTest, ADisabledTargetFallsBackToItsPagesDefault)
{
    Page* home = addPage("Home", { "First", "Second", "Third" });
    Model* first = home->getButtons()[0];
    Model* second = home->getButtons()[1];
    Model* third = home->getButtons()[2];
    ASSERT_TRUE(subject.flip("Home", true, false));
    subject.focus().setNavFocusPage(home);
    ASSERT_TRUE(subject.focus().switchNavFocusToModel(second, 2, false));
    third->setEnabled(false);
    EXPECT_TRUE(subject.focus().switchNavFocusToModel(third, 2, false));
    EXPECT_TRUE(first->hasNavFocus());
    EXPECT_FALSE(second->hasNavFocus());
    EXPECT_FALSE(third->hasNavFocus());
}

// A model's navigation event asks the panel through its model interface,
// which hands the move to the focus part.
TEST_F(PanelFocusTest, TheModelInterfaceMovesTheFocus)
{
    Page* home = addPage("Home", { "First", "Second" });
    ASSERT_TRUE(subject.flip("Home", true, false));
    subject.focus().setNavFocusPage(home);
    ModelPanelInterface& models = subject;
    models.switchNavFocusToModel(home->getButtons()[1], 0u, false);
    EXPECT_TRUE(home->getButtons()[1]->hasNavFocus());
}

TEST_F(PanelFocusTest, HidingAFocusablePopupHandsTheFocusBackToThePage)
{
    Page* home = addPage("Home", { "Lights", "Fans" });
    Popup* menu = addPopup("Menu", { "Close" });
    ASSERT_TRUE(subject.flip("Home", true, false));
    subject.focus().setNavFocusPage(home);
    ASSERT_TRUE(subject.focus().switchNavFocusToModel(home->getButtons()[1], 2, false));
    ASSERT_TRUE(subject.showPopup("Menu", "", false));
    EXPECT_TRUE(menu->getButtons()[0]->hasNavFocus());
    subject.focus().setNavFocusPage(menu);
    ASSERT_TRUE(subject.hidePopup("Menu", "", false));
    EXPECT_FALSE(menu->getButtons()[0]->hasNavFocus());
    EXPECT_TRUE(home->getButtons()[0]->hasNavFocus()); // the page's default
}

TEST_F(PanelFocusTest, APopupFadingOutGivesTheFocusBackAtOnce)
{
    Page* home = addPage("Home", { "Lights" });
    Popup* menu = addPopup("Menu", { "Close" });
    pagetest::setNumber(*menu, Page::HideEffect, 1);
    pagetest::setNumber(*menu, Page::HideTime, 5);
    ASSERT_TRUE(subject.flip("Home", true, false));
    ASSERT_TRUE(subject.showPopup("Menu", "", false));
    subject.focus().setNavFocusPage(menu);
    ASSERT_TRUE(subject.hidePopup("Menu", "", false));
    ASSERT_TRUE(home->hasPopup(menu)); // still fading
    EXPECT_TRUE(home->getButtons()[0]->hasNavFocus());
    EXPECT_FALSE(menu->getButtons()[0]->hasNavFocus());
    tick(menu, 20); // the fade ends
    EXPECT_FALSE(home->hasPopup(menu));
}

TEST_F(PanelFocusTest, APushBeforeAFlipHasItsReleaseOnTheFirstPageView)
{
    Page* home = addPage("Home", { "Name" });
    Page* other = addPage("Other", { "Street" });
    ASSERT_TRUE(subject.flip("Home", true, false));
    EXPECT_EQ(subject.focus().inputFocusHolder(), pageViewOf(home));
    subject.sendToFocus(15, 5, "a");
    ASSERT_TRUE(subject.flip("Other", true, false));
    EXPECT_EQ(subject.focus().inputFocusHolder(), pageViewOf(other));
    subject.sendToFocus(15, 0, "a");
    EXPECT_EQ(fieldOf(home->getButtons()[0])->inputs, (Strings { "15 1 a", "15 0 a" }));
    EXPECT_TRUE(fieldOf(other->getButtons()[0])->inputs.empty());
    EXPECT_FALSE(fieldOf(home->getButtons()[0])->focused);
    EXPECT_TRUE(fieldOf(other->getButtons()[0])->focused);
}

TEST_F(PanelFocusTest, AFlipTakesTheFocusFromAModalPopupLeftBehind)
{
    addPage("Home");
    addPage("Other");
    Popup* login = addPopup("Login", { "Password" }, true);
    ASSERT_TRUE(subject.flip("Home", true, false));
    ASSERT_TRUE(subject.showPopup("Login", "", false));
    ASSERT_EQ(subject.focus().inputFocusHolder(), pageViewOf(login));
    ASSERT_TRUE(subject.flip("Other", true, false));
    EXPECT_EQ(subject.focus().inputFocusHolder(), nullptr);
    subject.sendToFocus(201, 1, "x");
    EXPECT_TRUE(fieldOf(login->getButtons()[0])->inputs.empty());
}

TEST_F(PanelFocusTest, ABSFPicksTheButtonsOwnFieldAndKeyChannelsWalkIt)
{
    Page* home = addPage("Home", { "One", "Two" });
    ASSERT_TRUE(subject.flip("Home", true, false));
    FieldView* one = fieldOf(home->getButtons()[0]);
    FieldView* two = fieldOf(home->getButtons()[1]);
    ModelPanelInterface& models = subject;
    models.setInputFocus(home, home->getButtons()[1]);
    EXPECT_TRUE(two->focused);
    subject.sendToFocus(PageView::c_nextChannel, 1, "");
    EXPECT_TRUE(two->focused); // a push of the walk channels does nothing
    subject.sendToFocus(PageView::c_nextChannel, 0, "");
    EXPECT_TRUE(one->focused);
    EXPECT_FALSE(two->focused);
    EXPECT_TRUE(one->inputs.empty());
}

TEST_F(PanelFocusTest, AReleaseReachesTheFieldThatGotThePushAfterTheFocusMoved)
{
    Page* home = addPage("Home", { "Name", "Street" });
    ASSERT_TRUE(subject.flip("Home", true, false));
    Model* street = home->getButtons()[1];
    subject.sendToFocus(15, 1, "k");
    subject.setInputFocus(home, street);
    subject.sendToFocus(15, 0, "k");
    EXPECT_EQ(fieldOf(home->getButtons()[0])->inputs, (Strings { "15 1 k", "15 0 k" }));
    EXPECT_TRUE(fieldOf(street)->inputs.empty());
    EXPECT_TRUE(fieldOf(street)->focused);
}

class PanelPopupOpsTest : public panelfocustest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        addPage("Home");
        addPage("Other");
        lights = addPopup("Lights");
        ASSERT_TRUE(subject.flip("Home", true, false));
    }
    Page* home() { return subject.pageStore().getPage("Home"); }
    Page* other() { return subject.pageStore().getPage("Other"); }

    Popup* lights = nullptr;
};

TEST_F(PanelPopupOpsTest, AnAttachToAMissingPageLogsAndShowsNothing)
{
    CategoryLogLines lines("page");
    EXPECT_FALSE(subject.showPopup("Lights", "Nowhere", true));
    EXPECT_TRUE(lines.contains("Panel::attachPopup Lights @ Nowhere"));
    EXPECT_TRUE(lines.contains("Panel::attachPopup: target page Nowhere does not exist"));
    EXPECT_FALSE(home()->hasPopup(lights));
    EXPECT_FALSE(other()->hasPopup(lights));
    EXPECT_FALSE(subject.hasPopup("", ""));
    EXPECT_TRUE(subject.showPopup("Lights", "", true)); // the current page
    EXPECT_TRUE(home()->hasPopup(lights));
    EXPECT_TRUE(subject.hasPopup("", ""));
    EXPECT_FALSE(subject.hasPopup("Missing", "Nowhere"));
}

TEST_F(PanelPopupOpsTest, LockedFlipsStopShowsButNotHides)
{
    addPopup("Fans");
    ASSERT_TRUE(subject.showPopup("Lights", "Home", false));
    ASSERT_TRUE(subject.showPopup("Lights", "Other", false));
    ASSERT_TRUE(subject.showPopup("Fans", "Home", false));
    subject.flipper().setFlipsLocked(true);
    EXPECT_FALSE(subject.showPopup("Fans", "Other", false));
    subject.togglePopup("Fans", "Home", false);
    EXPECT_TRUE(subject.hasPopup("Fans", "Home"));

    EXPECT_TRUE(subject.hidePopup("Lights", "Home", false));
    subject.detachPopupAnywhere("Lights", false);
    EXPECT_FALSE(subject.hasPopup("Lights", "Other"));
    subject.clearAllPopups("", false);
    EXPECT_FALSE(subject.hasPopup("", "Home"));
    subject.flipper().setFlipsLocked(false);
}

TEST_F(PanelPopupOpsTest, PopupGroupsChangeByName)
{
    Popup* fans = addPopup("Fans");
    ASSERT_TRUE(subject.showPopup("Lights", "", false));
    ASSERT_TRUE(subject.showPopup("Fans", "", false));

    EXPECT_TRUE(subject.setPopupGroup("Lights", ""));
    EXPECT_TRUE(home()->hasPopup(lights)); // an empty group closes nothing
    EXPECT_FALSE(subject.setPopupGroup("Missing", "Rooms"));

    fans->setGroup("Rooms");
    EXPECT_TRUE(subject.setPopupGroup("Lights", "Rooms"));
    EXPECT_TRUE(home()->hasPopup(lights));
    EXPECT_FALSE(home()->hasPopup(fans));

    subject.clearPopupGroup("Rooms");
    EXPECT_EQ(lights->getGroup(), "");
    EXPECT_EQ(fans->getGroup(), "");
}

struct ChannelRow {
    const char* name;
    uint16_t channel;
    int state;
    const char* opened; // null: nothing
};

class PanelKeyboardChannelTest : public panelfocustest::PanelFixture,
                                 public ::testing::WithParamInterface<ChannelRow> { };

TEST_P(PanelKeyboardChannelTest, PushesOnPortZeroOpenTheSystemPopups)
{
    addPage("Home");
    std::vector<Popup*> shown;
    for (const char* name : { "__keyboard", "__keypad", "_keypad", "__keyboardVirtual" }) {
        shown.push_back(addPopup(name));
    }
    ASSERT_TRUE(subject.flip("Home", true, false));
    subject.connectDispatchers();
    ChannelDispatcher::getInstance()->sendChannel(0, GetParam().channel, GetParam().state, nullptr);
    Popup* top = subject.pageStore().getPage("Home")->getTopPopup();
    if (GetParam().opened == nullptr) {
        EXPECT_EQ(top, nullptr);
    } else {
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->getName(), GetParam().opened);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelKeyboardChannelTest,
    ::testing::Values(ChannelRow { "KeyboardPush", 74, 1, "__keyboard" },
        ChannelRow { "KeyboardRelease", 74, 0, nullptr },
        ChannelRow { "KeypadUsesTheProjectsOverride", 75, 1, "_keypad" },
        ChannelRow { "VirtualKeyboard", 78, 1, "__keyboardVirtual" }, ChannelRow { "OtherChannel", 76, 1, nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelPopupOpsTest, AKeyboardPushWhileItIsShownStillReachesThePage)
{
    Popup* keyboard = addPopup("__keyboard");
    PanelDispatchLinks(subject.pageStore(), subject, subject.services())
        .channelInput(0, PanelDispatchLinks::c_keyboardChannel, 1, nullptr);
    ASSERT_TRUE(subject.showPopup("Lights", "", false));
    ASSERT_FALSE(home()->isTopPopup(keyboard));
    PanelDispatchLinks(subject.pageStore(), subject, subject.services())
        .channelInput(0, PanelDispatchLinks::c_keyboardChannel, 1, nullptr);
    EXPECT_TRUE(home()->isTopPopup(keyboard)); // raised again
    EXPECT_EQ(home()->shownPopups().size(), 2u);
}

} // namespace
