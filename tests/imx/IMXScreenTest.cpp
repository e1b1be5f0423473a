// The screen path end to end: the drawing engine on the i.MX frame buffer on
// the emulated device, the pointer, and the picture tools/fbshot takes.
#include "support/FrameBufferFixture.h"

#include "event/MouseEvent.h"
#include "graphics/GfDrawView.h"
#include "graphics/GfPainter.h"
#include "imx/IMXC2dCursor.h"
#include "support/GoldenImage.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace fbtest;

class SceneView : public GfDrawView {
public:
    void draw(GfPainter* painter) override
    {
        painter->fillRect(0, 0, 320, 200, 0xFF102040, 255);
        painter->fillRect(20, 20, 120, 80, 0xFFE0A020, 255);
        painter->fillRect(100, 60, 180, 100, 0xFF20A0E0, 255);
    }
};

class IMXScreen : public fbtest::FrameBufferFixture {
protected:
    void SetUp() override
    {
        FrameBufferFixture::SetUp();
        ::setenv("P7_FB_SIZE", "320x200", 1);
        m_graphic->init();
        ASSERT_NE(m_phal.m_frameBuffer, nullptr);
        ASSERT_TRUE(fb().isActive());
    }
    IMXC2dFrameBuffer& fb() { return *m_phal.m_frameBuffer; }
    // Nothing queued or being painted, and no flip waiting or under way
    // (a pass holds the frame-buffer mutex while it flips).
    bool settled()
    {
        return eventually([this] {
            m_graphic->takePaintMutex(__FILE__, __LINE__, __func__);
            const bool empty = m_graphic->getInvalidCount() == 0 || !m_graphic->isUpdateEnabled();
            m_graphic->givePaintMutex();
            if (!empty || fb().takeFrameBufferMutex(-1) != 0)
                return false;
            const bool flipped = !fb().isPassPending();
            fb().giveFrameBufferMutex(false);
            return flipped;
        });
    }
    std::string shoot(const char* name)
    {
        const std::string out = sysroot.path(std::string("/tmp/") + name);
        const std::string command = std::string(ZEV_BIN_DIR) + "/fbshot '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    GfGraphic* m_graphic = GfGraphic::getInstance();
    SceneView m_view;
};

TEST_F(IMXScreen, DrawingThreadPaintsThePageOntoBothPages)
{
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    EXPECT_GE(fb().getFlipCount(), 1u);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(pagePixel(fb(), page, 20, 20), 0xFFE0A020u) << page;
        EXPECT_EQ(pagePixel(fb(), page, 279, 159), 0xFF20A0E0u) << page;
        EXPECT_EQ(pagePixel(fb(), page, 5, 5), 0xFF102040u) << page;
    }
}

TEST_F(IMXScreen, TheShownPageSavedAsAPngMatchesItsGoldenImage)
{
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(golden::fileMatches("graphics/fb_scene.png", shoot("scene.png")));
}

TEST_F(IMXScreen, TheCursorIsDrawnOnTopIntoBothPagesAndLeavesNoTrace)
{
    m_graphic->setPageView(&m_view);
    ASSERT_TRUE(settled());
    IMXC2dCursor* cursor = fb().getCursor();
    ASSERT_NE(cursor, nullptr);
    cursor->moveTo(30, 30);
    m_graphic->showCursor();
    ASSERT_TRUE(settled());
    // Row 2 of the arrow is edge, inside, edge; its inside is light grey.
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(pagePixel(fb(), page, 30, 30), 0xFF202020u) << page;
        EXPECT_EQ(pagePixel(fb(), page, 31, 32), 0xFFF9F9F9u) << page;
        EXPECT_EQ(pagePixel(fb(), page, 45, 30), 0xFFE0A020u) << page; // clear part of the picture
    }
    EXPECT_TRUE(golden::fileMatches("graphics/fb_cursor.png", shoot("cursor.png")));

    cursor->moveTo(200, 150);
    ASSERT_TRUE(settled());
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(pagePixel(fb(), page, 31, 32), 0xFFE0A020u) << page;
        EXPECT_EQ(pagePixel(fb(), page, 200, 150), 0xFF202020u) << page;
    }
    m_graphic->hideCursor();
    ASSERT_TRUE(settled());
    for (int page = 0; page < 2; ++page)
        EXPECT_EQ(pagePixel(fb(), page, 200, 150), 0xFF20A0E0u) << page;
}

TEST_F(IMXScreen, ThePointerFollowsMoveEventsAndInvalidatesWhereItWasAndIs)
{
    IMXC2dCursor* cursor = fb().getCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getRect(), (GfRect { 0, 0, 15, 25 }));
    cursor->moveTo(100, 100);
    ASSERT_TRUE(settled());
    m_graphic->holdUpdate();

    MouseEvent press(Event::MousePress, { 5, 5, 0 }, 1);
    cursor->dispatch(&press);
    EXPECT_EQ(m_graphic->getInvalidCount(), 0);
    MouseEvent move(Event::MouseMove, { 110, 105, 0 }, 0);
    cursor->dispatch(&move);
    EXPECT_EQ(cursor->getRect(), (GfRect { 110, 105, 125, 130 }));
    ASSERT_EQ(m_graphic->getInvalidCount(), 1);
    EXPECT_EQ(m_graphic->invalidRects().rects().front(), (GfRect { 100, 100, 125, 130 }));

    // At the corner only the part on the screen is queued.
    m_graphic->releaseUpdate();
    ASSERT_TRUE(settled());
    m_graphic->holdUpdate();
    cursor->moveTo(319, 199);
    ASSERT_EQ(m_graphic->getInvalidCount(), 1);
    EXPECT_EQ(m_graphic->invalidRects().rects().front(), (GfRect { 110, 105, 319, 199 }));
    m_graphic->releaseUpdate();
}

TEST(IMXCursor, ThePlainPointerIsSixteenByTwentyFive)
{
    IMXCursor cursor;
    EXPECT_EQ(cursor.getRect(), (GfRect { 0, 0, 15, 24 }));
    EXPECT_EQ(cursor.getEventMask(), static_cast<uint32_t>(Event::MouseMove));
    EXPECT_EQ(cursor.getImage(), nullptr);
}

} // namespace
