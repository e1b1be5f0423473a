// A subpage viewer drawn against reference pictures: four subpages of 120 x
// 100 with a blue button each, a gap of 12 pixels, in a viewer of 300 x 140
// that shows its scroll bar 2 pixels above its bottom edge. At rest the row
// starts at the viewer's left edge and the bar's thumb (300 x 300 / 516 =
// 174 pixels) at the track's start; mid-scroll, 70 pixels to the left, the
// first subpage is cut by the viewer's edge, the third shows, and the thumb
// has moved 70 / 264 of the free track.
#include "SubpageTestSupport.h"

#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "settings/LocalInfo.h"
#include "support/DrawCanvas.h"

using namespace subpagetest;

namespace {

using T = SubpageViewerButton::ViewerToken;

class SubpageDraw : public SubpageTest, protected DrawCanvas {
protected:
    static constexpr int c_width = 320;
    static constexpr int c_height = 160;

    SubpageDraw()
        : DrawCanvas(c_width, c_height)
    {
    }

    void SetUp() override
    {
        SubpageTest::SetUp();
        addSet(1, 4, 120, 100);
        for (int i = 0; i < 4; ++i)
            addButtonTo(*subpages.subpageByName(GfString(("s" + std::to_string(i)).c_str())), 20, 60, 80, 30,
                static_cast<uint16_t>(20 + i));
    }
    void draw(SubpageViewerButton& viewer)
    {
        clear(0xFF404040);
        static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer.getView()))->draw(painter);
    }
    ::testing::AssertionResult picture(SubpageViewerButton& viewer, const char* name)
    {
        draw(viewer);
        return DrawCanvas::picture(name);
    }
    SubpageViewerButton& viewer()
    {
        return addViewer(10, 10, 300, 140,
            { { T::SetToken, "1" }, { T::SpacingToken, "10" }, { T::AnchorToken, "L/T" }, { T::BarToken, "1" },
                { T::BarOffsetToken, "2" } });
    }
};

TEST_F(SubpageDraw, AtRest)
{
    SubpageViewerButton& shown = viewer();
    // The first tick after coming on screen shows the bar.
    ticks(1);
    ASSERT_EQ(shown.getScrollIndicator()->alpha(), 255);
    EXPECT_EQ(shown.getScrollIndicator()->thumbLength(), 174);
    EXPECT_TRUE(picture(shown, "ui/subpage_rest.png"));
}

TEST_F(SubpageDraw, MidScroll)
{
    SubpageViewerButton& shown = viewer();
    touch(shown, Event::TouchPress, 200, 60);
    touch(shown, Event::TouchMove, 130, 60);
    ticks(1);
    EXPECT_EQ(leftOf("s0"), -60);
    EXPECT_FLOAT_EQ(shown.getScrollIndicator()->position(), 70.0f / 264.0f);
    EXPECT_TRUE(picture(shown, "ui/subpage_midscroll.png"));
    // The bar fades once the finger lifts and the row has come to rest.
    touch(shown, Event::TouchRelease, 130, 60);
    for (int i = 0; i < 200 && thread->needsTick(); ++i)
        ticks(1);
    EXPECT_EQ(shown.getScrollIndicator()->alpha(), 0);
}

// "^HSB" hides the scroll bar of every viewer, whatever "^SBE" says.
TEST_F(SubpageDraw, ThePanelSettingHidesTheBar)
{
    SubpageViewerButton& shown = viewer();
    ticks(1);
    ASSERT_EQ(shown.getScrollIndicator()->alpha(), 255);
    // A row of the bar's body: the thumb's grey, or the viewer's own fill.
    const auto barPixel = [&] {
        draw(shown);
        GfRgb* pixels = buffer.lockMemBuf();
        const GfRgb body = pixels[(149 - 7 - 2 + 3) * buffer.getStride() / 4 + 60];
        buffer.unlockMemBuf();
        return body & 0x00FFFFFFu;
    };
    EXPECT_EQ(barPixel(), 0x9E9E9Eu);
    LocalInfo::getInstance()->setHideScrollIndicators(true);
    const GfRgb hidden = barPixel();
    LocalInfo::getInstance()->setHideScrollIndicators(false);
    EXPECT_EQ(hidden, 0x202020u);
}

// The picture a dragged subpage is drawn from looks like the subpage drawn
// live: a disabled button grey in both, a hidden one in neither.
TEST_F(SubpageDraw, TheDraggedPictureLooksLikeTheSubpage)
{
    SubpageViewerButton& shown = viewer();
    Subpage& first = *subpages.subpageByName(GfString("s0"));
    // Buttons are placed on the screen: beside the one the subpage has.
    const GfRect at = first.getRect();
    Button& disabled = addButtonTo(first, at.left + 10, at.top + 10, 40, 30, 40, 0xFFC04020);
    Button& hidden = addButtonTo(first, at.left + 60, at.top + 10, 40, 30, 41, 0xFF20C040);
    disabled.createView(first.getView());
    hidden.createView(first.getView());
    static_cast<View*>(disabled.getView())->setOnScreen(true);
    static_cast<View*>(hidden.getView())->setOnScreen(true);
    disabled.setEnabled(false);
    hidden.setVisible(false);
    auto* view = dynamic_cast<SubpageView*>(first.getView());
    ASSERT_NE(view, nullptr);
    const auto drawn = [&] {
        clear(0xFF404040);
        view->draw(painter);
        GfRgb* pixels = buffer.lockMemBuf();
        std::vector<GfRgb> copy;
        for (int y = 0; y < c_height; ++y)
            for (int x = 0; x < c_width; ++x)
                copy.push_back(pixels[y * buffer.getStride() / 4 + x] & 0x00FFFFFFu);
        buffer.unlockMemBuf();
        return copy;
    };
    const std::vector<GfRgb> live = drawn();
    view->createImage(true);
    ASSERT_TRUE(view->hasImage());
    const std::vector<GfRgb> fromPicture = drawn();
    EXPECT_EQ(fromPicture, live);
    // The disabled button shows grey, the hidden one not at all.
    const GfRgb pixel = fromPicture[static_cast<std::size_t>((at.top + 20) * c_width + at.left + 20)];
    EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
    EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
    EXPECT_EQ(fromPicture[static_cast<std::size_t>((at.top + 20) * c_width + at.left + 70)],
        fromPicture[static_cast<std::size_t>((at.top + 45) * c_width + at.left + 70)]);
    view->clearImage();
    EXPECT_FALSE(view->hasImage());
    (void)shown;
}

} // namespace
