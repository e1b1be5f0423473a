// The touch controllers: which events reach which operation, and what each
// controller sends.
#include "ViewTestSupport.h"

#include "event/SnapshotEvent.h"
#include "ui/controllers/ChannelController.h"
#include "ui/controllers/DragController.h"
#include "ui/controllers/PageFlipController.h"
#include "ui/controllers/StringOutputController.h"
#include "ui/controllers/VideoWindowInputController.h"

using namespace viewtest;

namespace {

class Counting : public Controller {
public:
    void press(MouseEvent*) override { seen += "p"; }
    void release(MouseEvent*) override { seen += "r"; }
    void move(MouseEvent*) override { seen += "m"; }
    void pointerEnter(MouseEvent*) override { seen += "e"; }
    void pointerLeave(MouseEvent*) override { seen += "l"; }
    std::string seen;
};

TEST(Controller, EventTypesReachTheirOperationsAndOthersAreDropped)
{
    Counting controller;
    // Nine types go in and eight letters come out. 0x2 and 0x40 both reach press, 0x4 and 0x80
    // release, 0x8 and 0x100 move, 0x10 pointerEnter and 0x20 pointerLeave; 0x200 reaches none of
    // them.
    for (uint32_t type : { 0x2u, 0x40u, 0x4u, 0x80u, 0x8u, 0x100u, 0x10u, 0x20u, 0x200u }) {
        MouseEvent ev = event(type, 0, 0);
        controller.handleMouseEvent(&ev);
    }
    EXPECT_EQ(controller.seen, "pprrmmel");
    controller.setIgnoreEvents(true);
    MouseEvent press = event(0x40, 0, 0);
    controller.handleMouseEvent(&press);
    EXPECT_EQ(controller.seen, "pprrmmel");
}

class Controllers : public ViewTest { };

TEST_F(Controllers, ChannelPushAndReleaseReadTheCodeAtEachEvent)
{
    auto button = makeButton(nullptr, 0, 0, 10, 10);
    button->setParameterNoScale(Model::ChannelCode, "12", nullptr);
    button->setParameterNoScale(Model::ChannelPort, "2", nullptr);
    ChannelController controller(button.get());
    MouseEvent press = event(0x40, 1, 1), release = event(0x80, 1, 1);
    controller.handleMouseEvent(&press);
    // The code changes while the button is held. The release then switches off 13, and 12 gets no
    // matching off, because the controller looks the code up again instead of keeping the one from
    // the press.
    button->setParameterNoScale(Model::ChannelCode, "13", nullptr);
    controller.handleMouseEvent(&release);
    // With code 0 the press sends nothing, so two entries and not three are expected.
    button->setParameterNoScale(Model::ChannelCode, "0", nullptr);
    controller.handleMouseEvent(&press);
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "ch 2,12=1", "ch 2,13=0" }));
}

TEST_F(Controllers, StringsNeedAPortWhileCommandsOfPort0RunOnThePanel)
{
    auto button = makeButton(nullptr, 0, 0, 10, 10);
    // Setting this token twice adds a second string instead of replacing the first; both go out on
    // one press, in the order they were set.
    button->setParameterNoScale(Model::StringOutput, "one", nullptr);
    button->setParameterNoScale(Model::StringOutput, "two", nullptr);
    button->setParameterNoScale(Model::StringOutputPort, "0", nullptr);
    button->setParameterNoScale(Model::CommandOutput, "PAGE-x", nullptr);
    button->setParameterNoScale(Model::CommandOutputPort, "0", nullptr);
    StringOutputController controller(button.get());
    MouseEvent press = event(0x40, 1, 1);
    controller.handleMouseEvent(&press);
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "run PAGE-x" }));

    // The same controller picks up the new ports, so they are read at the press and not when it is
    // built. Port 3 turns the command from a local run into a cmd message.
    button->setParameterNoScale(Model::StringOutputPort, "2", nullptr);
    button->setParameterNoScale(Model::CommandOutputPort, "3", nullptr);
    controller.handleMouseEvent(&press);
    MouseEvent release = event(0x80, 1, 1);
    controller.handleMouseEvent(&release);
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "str 2 one", "str 2 two", "cmd 3 PAGE-x" }));
}

TEST_F(Controllers, APageFlipListRunsWholeAndInOrderOnOnePress)
{
    auto button = makeButton(nullptr, 0, 0, 10, 10);
    for (const char* page : { "a", "b", "c" })
        button->addPageFlip(GfString(page), PageFlipCommand::Standard);
    PageFlipController controller(&button->getPageFlips());
    MouseEvent press = event(0x40, 1, 1), release = event(0x80, 1, 1);
    controller.handleMouseEvent(&press);
    controller.handleMouseEvent(&release);
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "flip a", "flip b", "flip c" }));
}

namespace {

    // Serves as the button's parent and logs the drag calls it receives in one string, so that
    // their order can be checked along with their x values.
    class DragTarget : public Button {
    public:
        DragTarget()
            : Button(nullptr)
        {
        }
        void dragStart(const EventPoint& p, const GfRect& r) override
        {
            log += "start " + std::to_string(p.x) + " " + std::to_string(r.left) + ";";
        }
        void dragMove(const EventPoint& p) override { log += "move " + std::to_string(p.x) + ";"; }
        void dragEnd(const EventPoint& p) override { log += "end " + std::to_string(p.x) + ";"; }
        void resumeDragStart(bool ok) override { log += "resume " + std::to_string(ok) + ";"; }
        std::string log;
    };

} // namespace

TEST_F(Controllers, DragStepsGoToTheParentAndSnapshotsOnlyWhileDragging)
{
    DragTarget popup;
    auto button = makeButton(&popup, 30, 40, 10, 10);
    DragController controller(button.get());
    EXPECT_EQ(controller.getTarget(), &popup);
    SnapshotEvent snapshot(Event::Snapshot, 0, 7);
    // No press has come yet, so this event is dropped; the same event sent again after the press
    // produces "resume 1".
    controller.handleSnapshotEvent(&snapshot);
    // These x values are relative to the button, which sits at 30: the press at 1 is logged as 31,
    // the move to 5 as 35 and the release at 6 as 36. The 30 in the start entry is the left edge
    // of the rectangle passed along.
    MouseEvent press = event(0x40, 1, 1), move = event(0x100, 5, 1), release = event(0x80, 6, 1);
    controller.handleMouseEvent(&press);
    controller.handleSnapshotEvent(&snapshot);
    controller.handleMouseEvent(&move);
    controller.handleMouseEvent(&release);
    EXPECT_FALSE(controller.isDragging());
    EXPECT_EQ(popup.log, "start 31 30;resume 1;move 35;end 36;") << "screen points";
}

struct TouchRow {
    const char* name;
    int x;
    int y;
    int expectX;
    int expectY;
};

class VideoTouch : public ViewTest, public ::testing::WithParamInterface<TouchRow> { };

TEST_P(VideoTouch, RecordsScaleTheClampedPointTo32767)
{
    const TouchRow& row = GetParam();
    const auto record = VideoWindowInputController::makeRecord(1, EventPoint { row.x, row.y, 0 }, 100, 50);
    EXPECT_EQ(record[0], 1);
    // Bytes 1 and 2 hold x and bytes 3 and 4 hold y, low byte first.
    EXPECT_EQ(record[1] | record[2] << 8, row.expectX);
    EXPECT_EQ(record[3] | record[4] << 8, row.expectY);
}

// Coordinates are held within 0 and the size, then scaled and cut to an integer: x 1 of 100 gives
// 327.67, so 327, and y 1 of 50 gives 655.34, so 655. The middle gives 16383.5, so 16383.
INSTANTIATE_TEST_SUITE_P(Controllers, VideoTouch,
    ::testing::Values(TouchRow { "rightEdge", 100, 50, 32767, 32767 }, TouchRow { "leftOfTheButton", -5, -1, 0, 0 },
        TouchRow { "beyondTheButton", 500, 999, 32767, 32767 }, TouchRow { "middle", 50, 25, 16383, 16383 },
        TouchRow { "truncated", 1, 1, 327, 655 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controllers, VideoWindowTouchesFollowPressAndPassThrough)
{
    auto button = makeButton(nullptr, 0, 0, 100, 50);
    button->getState(0)->setParameterNoScale(State::VideoFill, "2", nullptr);
    VideoWindowInputController controller(button.get());
    MouseEvent press = event(0x40, 100, 0), move = event(0x100, -5, 10), release = event(0x80, 50, 25);
    controller.handleMouseEvent(&press);
    EXPECT_TRUE(viewPanel.video.records.empty()) << "no pass-through yet";
    button->getState(0)->setParameterNoScale(State::TouchPassThrough, "1", nullptr);
    // Pass-through is read at each event, so this release sends state 0 although its press sent
    // nothing.
    controller.handleMouseEvent(&release);
    controller.handleMouseEvent(&move);
    controller.handleMouseEvent(&press);
    controller.handleMouseEvent(&move);
    // A double click sends two full touches, 1 0 1 0. Together with the 0 of the release, the 1 of
    // the press and the 1 of the move, that makes seven records.
    controller.doubleClick(&release);
    const auto& records = viewPanel.video.records;
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].slot, 1) << "window 2 is slot 1";
    std::string states;
    for (const auto& r : records)
        states += std::to_string(r.bytes[0]);
    EXPECT_EQ(states, "0111010") << "a move after a release sends nothing";
    // The press at (100, 0) gives x 32767, which is 0x7FFF. The move to (-5, 10) has x held at 0
    // and y 10 * 32767 / 50 = 6553, which is 0x1999.
    EXPECT_EQ(records[1].bytes, (std::array<uint8_t, 5> { 1, 0xFF, 0x7F, 0, 0 }));
    EXPECT_EQ(records[2].bytes, (std::array<uint8_t, 5> { 1, 0, 0, 0x99, 0x19 }));
}

TEST_F(Controllers, AMoveBeforeAnyPressSendsNoVideoRecord)
{
    auto button = makeButton(nullptr, 0, 0, 100, 50);
    button->getState(0)->setParameterNoScale(State::VideoFill, "1", nullptr);
    // Both the fill and the pass-through are set, so the missing press is what keeps the move from
    // sending.
    button->getState(0)->setParameterNoScale(State::TouchPassThrough, "1", nullptr);
    VideoWindowInputController controller(button.get());
    MouseEvent move = event(0x100, 5, 5);
    controller.handleMouseEvent(&move);
    EXPECT_TRUE(viewPanel.video.records.empty());
}

} // namespace
