// The element model: geometry tokens and their scaling, resizes checked
// against the screen and the parent, the commands every element takes, and
// navigation.
#include "UiTestSupport.h"

#include "event/AddressDispatcher.h"
#include "event/CommandData.h"
#include "event/NavigationEvent.h"

using namespace uitest;

namespace {

struct GeometryRow {
    const char* name;
    GfFixed scale;
    const char* left;
    const char* width;
    int expectLeft;
    int expectRight;
};

class Geometry : public UiTest, public ::testing::WithParamInterface<GeometryRow> { };

// Sets the same two tokens on both axes, so each row is checked twice. The edges are inclusive: at
// scale 256, which is 1.0, left 10 and width 100 give right 10 + 100 - 1 = 109.
TEST_P(Geometry, EdgesAndSizesScaleWithTheirCarry)
{
    const GeometryRow& row = GetParam();
    Button button(nullptr);
    // Left is set before Width and Top before Height, because the fraction an edge loses is
    // carried into the size that follows. In "carryWidens" left becomes 1 and carries 0.5, so the
    // width is 4.5 + 0.5 = 5 and right is 1 + 5 - 1 = 5; without the carry it would be 4.
    button.setParameter(Model::Left, row.left, nullptr, row.scale, row.scale);
    button.setParameter(Model::Width, row.width, nullptr, row.scale, row.scale);
    button.setParameter(Model::Top, row.left, nullptr, row.scale, row.scale);
    button.setParameter(Model::Height, row.width, nullptr, row.scale, row.scale);
    const GfRect r = button.getRect();
    EXPECT_EQ(r.left, row.expectLeft);
    EXPECT_EQ(r.right, row.expectRight);
    EXPECT_EQ(r.top, row.expectLeft);
    EXPECT_EQ(r.bottom, row.expectRight);
}

INSTANTIATE_TEST_SUITE_P(Model, Geometry,
    ::testing::Values(GeometryRow { "unscaled", 256, "10", "100", 10, 109 },
        // 1 x 1.5 = 1.5: the half pixel sets the carry, 3 x 1.5 = 4.5.
        GeometryRow { "carryWidens", 384, "1", "3", 1, 5 }, GeometryRow { "noFractionNoCarry", 384, "2", "4", 3, 8 },
        GeometryRow { "halvedWithCarry", 128, "3", "5", 1, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

// One resize request in screen coordinates. A row with accepted false expects the old rectangle
// untouched, not one cut down to fit.
struct ResizeRow {
    const char* name;
    int left, top, width, height;
    bool accepted;
};

class Resize : public UiTest, public ::testing::WithParamInterface<ResizeRow> { };

// A page of 400 x 300 at (100, 100) on an 800 x 480 screen.
TEST_P(Resize, StaysInsideTheScreenAndTheParent)
{
    const ResizeRow& row = GetParam();
    // The page covers columns 100 to 499 and rows 100 to 399, both ends included.
    auto page = makeButton(nullptr, 100, 100, 400, 300, 1);
    auto button = makeButton(page.get(), 110, 110, 50, 50);
    button->resize(row.left, row.top, row.width, row.height);
    const GfRect expected = row.accepted
        ? GfRect { row.left, row.top, row.left + row.width - 1, row.top + row.height - 1 }
        : GfRect { 110, 110, 159, 159 };
    EXPECT_EQ(button->getRect(), expected);
}

// The parent's last column is out of reach: left 400 with width 100 ends at 499 and is refused,
// while width 99 ends at 498 and is taken. The rows for the screen and for the negative edge also
// lie outside the parent.
INSTANTIATE_TEST_SUITE_P(Model, Resize,
    ::testing::Values(ResizeRow { "inside", 120, 130, 60, 40, true },
        ResizeRow { "lastParentColumnRefused", 400, 130, 100, 40, false },
        ResizeRow { "oneColumnInsideAccepted", 400, 130, 99, 40, true },
        ResizeRow { "threePixelsHighRefused", 120, 130, 60, 3, false },
        ResizeRow { "leftOfTheParentRefused", 90, 130, 60, 40, false },
        ResizeRow { "pastTheScreenRefused", 120, 130, 700, 40, false },
        ResizeRow { "negativeRefused", -1, 130, 60, 40, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, AnElementWithoutAParentIsResizedWithinTheScreen)
{
    auto page = makeButton(nullptr, 0, 0, 400, 300, 1);
    page->resize(10, 20, 300, 200);
    EXPECT_EQ(page->getRect(), (GfRect { 10, 20, 309, 219 }));
    // Left 10 with width 800 would end at column 809, past the last screen column 799, so the
    // rectangle of the first resize stays.
    page->resize(10, 20, 800, 200);
    EXPECT_EQ(page->getRect(), (GfRect { 10, 20, 309, 219 }));
}

TEST_F(UiTest, AResizeMovesTheViewAndRescalesTheStates)
{
    auto page = makeButton(nullptr, 0, 0, 800, 480, 1);
    auto button = makeButton(page.get(), 10, 10, 50, 50);
    RecordingView* view = attachView(*button);
    CommandData command;
    command.clear();
    command.id = 44;
    // The words of command 44 are left, top, right and bottom, with right and bottom one past the
    // last pixel: 120 and 80 become 119 and 79. resize() takes a width and a height instead, so
    // the two forms must not be mixed.
    command.record<CmdWordsRecord>() = { { 20, 30, 120, 80 } };
    button->executeCommand(command);
    EXPECT_EQ(button->getRect(), (GfRect { 20, 30, 119, 79 }));
    EXPECT_EQ(view->rect, (GfRect { 20, 30, 119, 79 }));
    // The size changed: the states were refreshed.
    EXPECT_GT(view->invalidates.load(), 0);
}

TEST_F(UiTest, ShowEnableAndViewCommandsReachTheElement)
{
    auto button = makeButton(nullptr, 10, 10, 50, 50);
    RecordingView* view = attachView(*button);
    CommandData command;
    command.clear();
    // No word is written before this command, so 45 runs on what clear() left and hides the
    // button. The same id with 1 in the first word shows it again at the end of the test.
    command.id = 45;
    button->executeCommand(command);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(view->visibilityChanges, 1);
    command.id = 46;
    command.record<CmdWordsRecord>().values[0] = 0;
    button->executeCommand(command);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(view->enabledChanges, 1);
    // Command 111 is passed on to the view, which counts it.
    command.id = 111;
    button->executeCommand(command);
    EXPECT_EQ(view->viewCommands, 1);
    command.record<CmdWordsRecord>().values[0] = 1;
    command.id = 45;
    button->executeCommand(command);
    EXPECT_TRUE(button->isVisible());
}

TEST_F(UiTest, StateCommandsReachOneStateOrAll)
{
    auto button = makeButton(nullptr, 10, 10, 50, 50, 3);
    CommandData command;
    command.clear();
    command.id = 2;
    command.record<CmdU32Record>().value = 0xFF102030;
    // The state index counts from 0, so 1 is the second state. The first one is checked too, to
    // show that the colour did not spread.
    button->executeStateCommand(1, command);
    EXPECT_EQ(button->getState(0)->getFillColor(), 0u);
    EXPECT_EQ(button->getState(1)->getFillColor(), 0xFF102030u);
    command.record<CmdU32Record>().value = 0xFF405060;
    button->executeStateCommand(Model::c_allStates, command);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button->getState(i)->getFillColor(), 0xFF405060u);
    // A state that does not exist is left alone.
    button->executeStateCommand(3, command);
    // Index 3 is one past the three states: getState() answers null and setCurrentState() answers
    // false, so callers have to check for both.
    EXPECT_EQ(button->getState(3), nullptr);
    EXPECT_FALSE(button->setCurrentState(3));
}

TEST_F(UiTest, NavigationMovesTheFocusToTheNeighbour)
{
    auto page = makeButton(nullptr, 0, 0, 800, 480, 1);
    auto left = makeButton(page.get(), 10, 10, 50, 50);
    left->setParameterNoScale(Model::AddressCode, "301", nullptr);
    // The address has to be set before realize(), and the neighbour has to be realized before the
    // event, because the button knows it only by port 1 and address 301.
    left->realize();
    auto button = makeButton(page.get(), 100, 10, 50, 50);
    button->setParameterNoScale(Model::LeftPort, "1", nullptr);
    button->setParameterNoScale(Model::LeftAddress, "301", nullptr);
    NavigationEvent leftward(0x40000, NavigationEvent::Left);
    button->handleNavigation(&leftward);
    EXPECT_EQ(panel.navTarget, left.get());
    // Code 5 is not a move to a neighbour; it ends in a switch that the panel counts.
    NavigationEvent far(0x40000, 5);
    button->handleNavigation(&far);
    EXPECT_EQ(panel.navSwitches, 1);
    // Select presses the button through its view.
    RecordingView* view = attachView(*button);
    // The view is attached only now, since the moves above go through the panel and need none.
    NavigationEvent select(0x40000, NavigationEvent::Select);
    button->handleNavigation(&select);
    EXPECT_EQ(view->mouseEvents, 1);
}

TEST_F(UiTest, AModelLeavesTheDispatchersWhenItGoes)
{
    auto button = makeButton(nullptr, 10, 10, 50, 50);
    button->setParameterNoScale(Model::AddressCode, "302", nullptr);
    button->realize();
    // Found first, so that the null after reset() proves the removal and not a registration that
    // never happened. A model that stayed listed would leave the dispatcher with a dangling
    // pointer.
    EXPECT_EQ(AddressDispatcher::getInstance()->getElement(1, 302, false), button.get());
    button.reset();
    EXPECT_EQ(AddressDispatcher::getInstance()->getElement(1, 302, false), nullptr);
}

} // namespace
