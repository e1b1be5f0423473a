// Views: rectangles, opacity, hit tests in every mode, the one finger a view
// follows, beeps and click reports.
#include "ViewTestSupport.h"

using namespace viewtest;

namespace {

// Both helpers go straight to the view, past any panel: hit asks whether a point would be taken,
// while deliver hands over one event and returns whether the view accepted it. A refused event
// returns false, which the finger tests rely on.
class Views : public ViewTest {
protected:
    bool hit(Button& button, int x, int y) { return view(button)->hitTest(GfPoint { x, y }); }
    bool deliver(Button& button, uint32_t type, int x, int y, int id = 0, uint32_t buttons = 1)
    {
        MouseEvent ev = event(type, x, y, id, buttons);
        return view(button)->handleMouseEvent(&ev);
    }
};

struct EdgeRow {
    const char* name;
    const char* mode;
    int x;
    int y;
    bool hit;
};

class HitEdges : public Views, public ::testing::WithParamInterface<EdgeRow> { };

TEST_P(HitEdges, TheRectangleIsInclusiveOnEverySide)
{
    const EdgeRow& row = GetParam();
    // With left 10 and width 30 the last column is 10 + 30 - 1 = 39, so 40 misses. With top 20 and
    // height 40 the last row is 59, so 60 misses. Mode "none" refuses even a point well inside.
    auto button = shown(10, 20, 30, 40, { { Model::HitMode, row.mode } });
    EXPECT_EQ(hit(*button, row.x, row.y), row.hit);
}

INSTANTIATE_TEST_SUITE_P(Views, HitEdges,
    ::testing::Values(EdgeRow { "topLeft", "bounding", 10, 20, true },
        EdgeRow { "rightEdge", "bounding", 39, 30, true }, EdgeRow { "pastRight", "bounding", 40, 30, false },
        EdgeRow { "bottomEdge", "activeTouch", 15, 59, true }, EdgeRow { "pastBottom", "activeTouch", 15, 60, false },
        EdgeRow { "leftOfLeft", "activeTouch", 9, 30, false }, EdgeRow { "mode0Inside", "none", 20, 30, false }),
    [](const auto& info) { return std::string(info.param.name); });

// Each property is put back before the next one is changed, so every miss has a single cause.
TEST_F(Views, HiddenDisabledAndOffScreenViewsAreNeverHit)
{
    auto button = shown(0, 0, 10, 10);
    EXPECT_TRUE(hit(*button, 5, 5));
    view(*button)->setOnScreen(false);
    EXPECT_FALSE(hit(*button, 5, 5));
    view(*button)->setOnScreen(true);
    button->setEnabled(false);
    EXPECT_FALSE(hit(*button, 5, 5));
    button->setEnabled(true);
    button->setVisible(false);
    EXPECT_FALSE(hit(*button, 5, 5));
}

TEST_F(Views, ATransparentStateIsHitOnlyThroughItsBitmapsOpaquePixels)
{
    auto button = shown(100, 100, 20, 20);
    State* state = button->getState(0);
    EXPECT_TRUE(hit(*button, 101, 101)) << "transparent without images: hit everywhere";
    state->setBitmap(GfString("hole.png"), false);
    // Stops here if the image did not load. Without a layer the state would still be hit
    // everywhere, and the miss below would tell nothing about pixels.
    ASSERT_NE(state->getLayerKey(State::BitmapLayer), 0);
    // The view starts at 100, 100, so this is pixel 9, 9 of the image and 101, 101 is pixel 1, 1,
    // which lies in the hole.
    EXPECT_TRUE(hit(*button, 109, 109));
    EXPECT_FALSE(hit(*button, 101, 101));
    // In bounding mode the rectangle alone decides, so the hole is hit as well.
    button->setParameterNoScale(Model::HitMode, "bounding", nullptr);
    EXPECT_TRUE(hit(*button, 101, 101));
    // Back to a mode that looks at the pixels; from here on it is the fill that makes the hole
    // hit.
    button->setParameterNoScale(Model::HitMode, "activeTouch", nullptr);
    state->setFillColor(0x00000001);
    EXPECT_TRUE(hit(*button, 101, 101)) << "a marked fill is opaque";
    state->setFillColor(0x01000000);
    EXPECT_TRUE(hit(*button, 101, 101));
}

TEST_F(Views, OpacityCombinesWithEveryParent)
{
    auto popup = shown(0, 0, 100, 100);
    popup->getState(0)->setOpacity(128);
    auto child = makeButton(popup.get(), 10, 10, 10, 10);
    child->getState(0)->setOpacity(128);
    // The child's view needs the popup's view as its parent, so the popup has to be shown first.
    child->createView(popup->getView());
    // 128 * 128 / 255 is 64. Once the popup is at 255 the child keeps its own 128, without its
    // view being made again, so a change of the parent must reach the views below it.
    EXPECT_EQ(view(*child)->getAlpha(), 64);
    popup->getState(0)->setOpacity(255);
    EXPECT_EQ(view(*child)->getAlpha(), 128);
}

TEST_F(Views, BorderInsetsShapeTheClientAndTextRectangles)
{
    // The insets run left, top, right, bottom. The frame turns the client rectangle 0, 0, 39, 79
    // into 3, 4, 39 - 5 = 34, 79 - 6 = 73.
    OneBorderStyle styles("thick", { 3, 4, 5, 6 }, { 30, 30, 30, 30 });
    BorderStyleSource::set(&styles);
    auto button = shown(50, 50, 40, 80);
    EXPECT_EQ(view(*button)->getClientRect(), (GfRect { 0, 0, 39, 79 }));
    button->getState(0)->setBorderStyle(GfString("thick"));
    view(*button)->updateGeometry();
    view(*button)->calcTextRect();
    // The style source is a local of this test, so the global pointer to it must be cleared before
    // it goes. The rectangles were worked out above, while it was still set.
    BorderStyleSource::set(nullptr);
    EXPECT_EQ(view(*button)->getClientRect(), (GfRect { 3, 4, 34, 73 }));
    const GfRect text = view(*button)->getTextRect();
    // The text insets take 30 from each side of the whole view: 40 - 60 is held at 0 for the
    // width, and 80 - 60 leaves 20 for the height.
    EXPECT_EQ(text.width(), 0) << "never negative";
    EXPECT_EQ(text.height(), 20);
    EXPECT_EQ(view(*button)->getScreenClientRect(), (GfRect { 53, 54, 84, 123 }));
}

TEST_F(Views, OneFingerAtATimeAndNoEventWithoutItsPress)
{
    auto button = shown(0, 0, 50, 50, { { Model::ChannelCode, "40" } });
    EXPECT_FALSE(deliver(*button, 0x100, 5, 5, 1)) << "a move without a press";
    EXPECT_FALSE(deliver(*button, 0x80, 5, 5, 1)) << "a release without a press";
    EXPECT_TRUE(deliver(*button, 0x40, 5, 5, 1));
    // While finger 1 is down, finger 2 gets neither its press nor its release through, and finger
    // 1 goes on undisturbed.
    EXPECT_FALSE(deliver(*button, 0x40, 6, 6, 2)) << "a second finger";
    EXPECT_FALSE(deliver(*button, 0x80, 6, 6, 2));
    EXPECT_TRUE(deliver(*button, 0x100, 7, 7, 1));
    EXPECT_TRUE(deliver(*button, 0x80, 7, 7, 1));
    // -1 means that no finger is followed, which lets the next press come from any id.
    EXPECT_EQ(view(*button)->getTouchId(), -1);
    EXPECT_TRUE(deliver(*button, 0x40, 8, 8, 2)) << "any finger after the release";
    EXPECT_TRUE(deliver(*button, 0x80, 8, 8, 2));
    // Two accepted press and release pairs give four lines. The move and the refused events leave
    // no trace, and without a port token the channel goes out on port 1.
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "ch 1,40=1", "ch 1,40=0", "ch 1,40=1", "ch 1,40=0" }));
    button->setEnabled(false);
    EXPECT_FALSE(deliver(*button, 0x40, 8, 8, 2));
}

TEST_F(Views, ControllersGetViewRelativePoints)
{
    auto button = shown(100, 200, 100, 50);
    button->getState(0)->setParameterNoScale(State::VideoFill, "1", nullptr);
    button->getState(0)->setParameterNoScale(State::TouchPassThrough, "1", nullptr);
    // The video settings were made after shown() had built the view, so the controllers are made
    // again to take them in.
    view(*button)->createControllers();
    // Relative to the view this is 200 - 100 = 100 and 250 - 200 = 50, the full width and height.
    // Both come out as 0x7FFF, sent low byte first.
    deliver(*button, 0x40, 200, 250, 3);
    ASSERT_EQ(viewPanel.video.records.size(), 1u);
    EXPECT_EQ(viewPanel.video.records[0].bytes, (std::array<uint8_t, 5> { 1, 0xFF, 0x7F, 0xFF, 0x7F }));
}

struct BeepRow {
    const char* name;
    bool withChannel;
    int single;
    int twice;
    std::vector<std::string> expect;
};

class Beeps : public Views, public ::testing::WithParamInterface<BeepRow> { };

// A channel makes the element active and selects the single beep; without one the double beep is
// used. A beep that is switched off is not replaced by the other, as activeSingleOff shows with
// single 0 and twice 1.
TEST_P(Beeps, OneBeepForAnActiveElementTwoForAnInertOne)
{
    const BeepRow& row = GetParam();
    settings()->setSingleBeep(static_cast<uint16_t>(row.single));
    settings()->setDoubleBeep(static_cast<uint16_t>(row.twice));
    auto button = row.withChannel ? shown(0, 0, 10, 10, { { Model::ChannelCode, "41" }, { Model::ChannelPort, "3" } })
                                  : shown(0, 0, 10, 10);
    deliver(*button, 0x40, 1, 1);
    deliver(*button, 0x80, 1, 1);
    // The press also logs channel lines, so the beeps are picked out; the search finds "double
    // beep" too.
    std::vector<std::string> beeps;
    for (const std::string& line : traffic.taken())
        if (line.find("beep") != std::string::npos)
            beeps.push_back(line);
    EXPECT_EQ(beeps, row.expect);
}

INSTANTIATE_TEST_SUITE_P(Views, Beeps,
    ::testing::Values(BeepRow { "activeSingle", true, 1, 1, { "beep" } }, BeepRow { "activeSingleOff", true, 0, 1, {} },
        BeepRow { "inertDouble", false, 1, 1, { "double beep" } }, BeepRow { "inertDoubleOff", false, 1, 0, {} },
        BeepRow { "allOff", true, 0, 0, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Views, ADragOnlyButtonCountsAsInert)
{
    settings()->setDoubleBeep(1);
    auto button = shown(0, 0, 10, 10, { { Model::ChannelPort, "0" }, { Model::ChannelCode, "70" } });
    // Another code on port 0 keeps the drag controller; code 0 drops the
    // channel controller.
    button->setParameterNoScale(Model::ChannelCode, "0", nullptr);
    view(*button)->createControllers();
    EXPECT_TRUE(view(*button)->getControllers().drag);
    // The drag controller exists but is not counted here, and that is why the press below gives
    // the double beep.
    EXPECT_FALSE(view(*button)->hasControllers());
    deliver(*button, 0x40, 1, 1);
    EXPECT_EQ(traffic.taken(), (std::vector<std::string> { "double beep" }));
}

struct ClickRow {
    const char* name;
    uint32_t type;
    uint32_t buttons;
    uint32_t mask;
    const char* expect;
};

class ClickReports : public Views, public ::testing::WithParamInterface<ClickRow> { };

// A report reads button number, 1 for a press, channel code. It goes out on port 1 although the
// button's channel is on port 2.
TEST_P(ClickReports, PointerClicksOfTheMaskedButtonsAreReportedOnPort1)
{
    const ClickRow& row = GetParam();
    viewPanel.clickMask = row.mask;
    auto button = shown(0, 0, 10, 10, { { Model::ChannelCode, "12" }, { Model::ChannelPort, "2" } });
    // A pointer press 0x2 is ended by 0x4, a touch press 0x40 by 0x80.
    const uint32_t release = row.type == 0x2 ? 0x4 : 0x80;
    EXPECT_TRUE(deliver(*button, row.type, 1, 1, 0, row.buttons));
    std::vector<std::string> reports;
    for (const std::string& line : traffic.taken())
        if (line.rfind("str", 0) == 0)
            reports.push_back(line);
    EXPECT_EQ(reports, *row.expect ? std::vector<std::string> { row.expect } : std::vector<std::string> {});
    deliver(*button, release, 1, 1, 0, row.buttons);
}

// Button bits 1, 4 and 2 are reported as 0, 1 and 2. Two bits at once, as in 3, match no button
// and report nothing even under mask 7.
INSTANTIATE_TEST_SUITE_P(Views, ClickReports,
    ::testing::Values(ClickRow { "leftPress", 0x2, 1, 7, "str 1 MCR-0,1,12" },
        ClickRow { "middlePress", 0x2, 4, 4, "str 1 MCR-1,1,12" },
        ClickRow { "rightPress", 0x2, 2, 2, "str 1 MCR-2,1,12" }, ClickRow { "notInTheMask", 0x2, 1, 2, "" },
        ClickRow { "unknownButtons", 0x2, 3, 7, "" }, ClickRow { "touchNeverReports", 0x40, 1, 7, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Views, APointerReleaseReportsWith0)
{
    viewPanel.clickMask = 1;
    auto button = shown(0, 0, 10, 10, { { Model::ChannelCode, "12" } });
    deliver(*button, 0x2, 1, 1);
    // Drops the lines of the press, so that what is found below comes from the release.
    traffic.taken();
    deliver(*button, 0x4, 1, 1);
    const auto lines = traffic.taken();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "str 1 MCR-0,0,12"), lines.end());
}

TEST_F(Views, VideoWindowsArePlacedOncePerNumber)
{
    auto first = shown(10, 20, 100, 50);
    auto second = shown(200, 20, 100, 50);
    for (Button* b : { first.get(), second.get() })
        b->getState(0)->setParameterNoScale(State::VideoFill, "2", nullptr);
    // The array is shared by both calls: the first marks number 2 as used, so the second still
    // returns 2 but places nothing.
    bool used[View::c_videoWindowCount] = {};
    EXPECT_EQ(view(*first)->placeVideoWindow(used), 2);
    EXPECT_EQ(view(*second)->placeVideoWindow(used), 2);
    ASSERT_EQ(viewPanel.video.placed.size(), 1u);
    // Window numbers count from 1 and the video interface from 0, so number 2 is placed as slot 1.
    EXPECT_EQ(viewPanel.video.placed[0], (std::array<int, 5> { 1, 10, 20, 100, 50 }));
}

TEST_F(Views, AVideoWindowGetsItsInputBeforeItIsPlaced)
{
    auto button = shown(10, 20, 100, 50);
    button->getState(0)->setParameterNoScale(State::VideoFill, "3", nullptr);
    button->getState(0)->setParameterNoScale(State::VideoInput, "7", nullptr);
    bool used[View::c_videoWindowCount] = {};
    EXPECT_EQ(view(*button)->placeVideoWindow(used), 3);
    EXPECT_EQ(viewPanel.video.calls, (std::vector<std::string> { "input 2 7", "rect 2" }));
}

TEST_F(Views, AnOpaqueFillCoversItsClientRectangle)
{
    auto button = shown(0, 0, 10, 10);
    button->getState(0)->setFillColor(0xFF102030);
    EXPECT_TRUE(view(*button)->coversRect(GfRect { 1, 1, 9, 9 }));
    // A width of 10 ends at column 9, so a right edge of 10 sticks out by one.
    EXPECT_FALSE(view(*button)->coversRect(GfRect { 1, 1, 10, 9 }));
}

} // namespace
