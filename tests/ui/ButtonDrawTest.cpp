// Drawing of button states against reference pictures: the direct path
// (fills, bitmaps, draw orders, marked and transparent fills, the clip, the
// disabled grey) and the composed path (opacity, masks, borders, draw orders
// without the fill first), and hit tests through composed borders.
#include "ViewTestSupport.h"

#include "graphics/BorderBitmaps.h"
#include "graphics/BorderData.h"
#include "graphics/BorderSource.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfPainter.h"
#include "graphics/HeldImage.h"
#include "resources/FontEntry.h"
#include "resources/FontList.h"
#include "support/DrawCanvas.h"
#include "support/Eventually.h"
#include "support/GoldenImage.h"
#include "ui/views/DrawingLock.h"
#include "ui/widgets/BorderStyleSource.h"

#include <atomic>
#include <thread>

using namespace viewtest;

namespace {

GfRgb pixelOf(const GfImage& image, int x, int y)
{
    const auto* row = reinterpret_cast<const GfRgb*>(image.scanLine(y));
    const GfRgb p = row ? row[x] : 0xDEADBEEF;
    image.unlockMemBuf();
    return p;
}

class TestBorders : public BorderSource {
public:
    bool findBorder(const GfString& name, BorderRecord& record) const override
    {
        if (name != "frame")
            return false;
        record.baseFile = GfString("/opt/qel/borders/frame");
        return true;
    }
};

class ButtonDraw : public ViewTest, protected DrawCanvas {
protected:
    static constexpr int c_width = 160;
    static constexpr int c_height = 100;

    ButtonDraw()
        : DrawCanvas(c_width, c_height)
    {
    }

    void SetUp() override
    {
        ViewTest::SetUp();
        clear(0xFF404040);
        // Images load under the system root.
        std::filesystem::copy(uitest::c_data + "borders", sysroot.path("/opt/qel/borders"));
        GfImageCacheManager::getInstance()->insertBorderData(
            GfString("frame"), new BorderData(GfString("frame"), borders));
    }

    Button& add(int l, int t, int w, int h, GfRgb fill)
    {
        buttons.push_back(shown(l, t, w, h));
        buttons.back()->getState(0)->setFillColor(fill);
        return *buttons.back();
    }
    static State& state(Button& button) { return *button.getState(0); }
    void drawAll()
    {
        for (const auto& button : buttons)
            view(*button)->draw(painter);
    }

    TestBorders borders;
    std::vector<std::unique_ptr<Button>> buttons;
};

TEST_F(ButtonDraw, PlainStatesArePaintedStraightOntoTheScreen)
{
    add(4, 4, 30, 30, 0xFFC03030);
    state(add(38, 4, 30, 30, 0xFF30A030)).setBitmap(GfString("hole.png"), false);
    Button& fillOver = add(72, 4, 30, 30, 0xFF30A030);
    state(fillOver).setBitmap(GfString("hole.png"), false);
    state(fillOver).setDrawOrder({ 2, 1, 3, 4, 5 });
    Button& disabled = add(106, 4, 30, 30, 0xFF3060C0);
    state(disabled).setBitmap(GfString("hole.png"), false);
    disabled.setEnabled(false);
    add(4, 40, 30, 30, 0x00000001);
    add(38, 40, 30, 30, 0x00FF0000);
    add(72, 40, 30, 30, 0x80FFFFFE);
    drawAll();
    Button& clipped = add(106, 40, 40, 40, 0xFFE0E020);
    const GfRect clip { 110, 44, 125, 59 };
    painter.setClip(clip);
    view(clipped)->draw(painter);
    GfRect after;
    painter.getClip(after);
    EXPECT_EQ(after, clip) << "the clip is restored";
    EXPECT_TRUE(picture("ui/state_direct.png"));
}

TEST_F(ButtonDraw, OtherStatesAreComposedAndDrawnWithTheViewsOpacity)
{
    Button& translucent = add(4, 4, 30, 30, 0xFFC03030);
    state(translucent).setBitmap(GfString("hole.png"), false);
    state(translucent).setFillColor(0xFF3060C0);
    state(translucent).setOpacity(128);
    Button& masked = add(38, 4, 50, 20, 0xFF30A030);
    state(masked).setMask(GfString("oval.png"));
    state(masked).setBorderColor(0x60FFFF00);
    Button& framed = add(92, 4, 40, 30, 0xFF3060C0);
    state(framed).setBorderStyle(GfString("frame"));
    state(framed).setBorderColor(0xFFE0E0E0);
    Button& greyFrame = add(4, 40, 40, 30, 0xFFC03030);
    state(greyFrame).setBorderStyle(GfString("frame"));
    state(greyFrame).setBorderColor(0xFFE0E0E0);
    greyFrame.setEnabled(false);
    Button& fillLast = add(48, 40, 30, 30, 0x80FFFFFE);
    state(fillLast).setBitmap(GfString("hole.png"), false);
    state(fillLast).setDrawOrder({ 2, 1, 3, 4, 5 });
    state(fillLast).setOpacity(200);
    // A marked fill (the video key colours) is opaque whatever its alpha.
    add(82, 40, 30, 30, 0x00000101).getState(0)->setOpacity(160);
    drawAll();
    EXPECT_TRUE(picture("ui/state_composed.png"));
    {
        // The marked fill shows in the screen's mark, which the picture
        // (colours only) leaves out.
        const GfRgb* row = buffer.scanLine(55);
        const GfRgb keyed = row[95];
        buffer.unlockMemBuf();
        EXPECT_EQ(keyed & 1u, 1u) << std::hex << keyed;
    }

    // A clean state comes from the cache as it is; a dirty one is composed
    // again.
    GfImage* image = view(framed)->drawCurrentState();
    ASSERT_NE(image, nullptr);
    image->setPixel(20, 15, 0xFF000000);
    EXPECT_EQ(view(framed)->drawCurrentState(), image);
    EXPECT_EQ(pixelOf(*image, 20, 15), 0xFF000000u);
    state(framed).setFillColor(0xFF3060C0);
    view(framed)->drawCurrentState();
    EXPECT_NE(pixelOf(*image, 20, 15), 0xFF000000u);
}

TEST_F(ButtonDraw, ABorderedStateIsHitWhereItsComposedImageIsOpaque)
{
    Button& framed = add(20, 20, 40, 30, 0xFF3060C0);
    state(framed).setBorderStyle(GfString("frame"));
    EXPECT_FALSE(view(framed)->hitTest(GfPoint { 20, 20 })) << "outside the rounded corner";
    EXPECT_TRUE(view(framed)->hitTest(GfPoint { 40, 35 }));
    EXPECT_TRUE(view(framed)->hitTest(GfPoint { 59, 35 }));
}

// The composed picture of a hit test comes from the caches the drawing
// thread paints from: the test draws it only once it holds the drawing lock.
TEST_F(ButtonDraw, ABorderedHitTestDrawsUnderTheDrawingLock)
{
    Button& framed = add(20, 20, 40, 30, 0xFF3060C0);
    state(framed).setBorderStyle(GfString("frame"));
    std::atomic<bool> done { false };
    std::thread tester;
    {
        DrawingLock drawing;
        tester = std::thread([&] {
            view(framed)->hitTest(GfPoint { 40, 35 });
            done = true;
        });
        EXPECT_TRUE(eventually([&] { return done || GfGraphic::getInstance()->paintMutexWaiters() == 1; }));
        EXPECT_FALSE(done) << "the hit test drew while the drawing lock was held elsewhere";
    }
    tester.join();
    EXPECT_TRUE(done);
}

TEST_F(ButtonDraw, AMaskShapesTheComposedImage)
{
    Button& masked = add(0, 0, 50, 20, 0xFF30A030);
    state(masked).setMask(GfString("oval.png"));
    GfImage* image = view(masked)->drawCurrentState();
    ASSERT_NE(image, nullptr);
    int clear = 0, solid = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ((pixelOf(*image, x, y) >> 24) == 0 ? clear : solid)++;
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, 0);
}

// A mask carries three shapes, one per byte: its red byte takes the fill,
// its green byte the border colour, its alpha byte cuts the outline. The
// 20x10 mask is green with a red middle and one clear corner.
TEST_F(ButtonDraw, AMasksBytesShapeTheFillTheBorderColourAndTheOutline)
{
    Button& masked = add(0, 0, 20, 10, 0xFF3060C0);
    state(masked).setMask(GfString("regions.png"));
    state(masked).setBorderColor(0xFFE0E000);
    GfImage* image = view(masked)->drawCurrentState();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelOf(*image, 9, 4), 0xFF3060C0u);
    EXPECT_EQ(pixelOf(*image, 1, 1), 0xFFE0E000u);
    EXPECT_EQ(pixelOf(*image, 0, 0) >> 24, 0u);
}

// The state is composed again in its own image: a mask that loads after a
// drawing without it (its name came first, its image later) leaves nothing
// of the unmasked fill beside its shape (the 20x10 mask on a 40x20 button).
TEST_F(ButtonDraw, AMaskComposedAfterADrawingWithoutItLeavesNothingOfThatBesideIt)
{
    Button& masked = add(0, 0, 40, 20, 0xFF3060C0);
    state(masked).setMask(GfString("missing.png"));
    GfImage* image = view(masked)->drawCurrentState();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(pixelOf(*image, 39, 19), 0xFF3060C0u) << "a mask that does not load is no mask";
    state(masked).setMask(GfString("regions.png"));
    image = view(masked)->drawCurrentState();
    ASSERT_NE(image, nullptr);
    const State::Point at = state(masked).getLayerPosition(State::MaskLayer);
    EXPECT_EQ(pixelOf(*image, at.x + 9, at.y + 4), 0xFF3060C0u) << at.x << "," << at.y;
    EXPECT_EQ(pixelOf(*image, 39, 19) >> 24, 0u) << "the earlier fill stayed beside the mask";
}

} // namespace

namespace {

// A mask to be scaled ("sb") shapes its button whole: the 50x20 oval on a
// 25x10 button is shrunk to it, once, and the shrunk mask replaces the loaded
// one in the image cache; a scaled bitmap likewise (the 400x300 one on a
// 40x30 button). A mask that does not load is no mask: the fill shows as on a
// button without one.
TEST_F(ButtonDraw, AScaledMaskIsShrunkOnceToItsButtonAndAMissingOneSkipsItsLayer)
{
    Button& scaled = add(4, 4, 25, 10, 0xFF30A030);
    state(scaled).setMask(GfString("oval.png"));
    state(scaled).setScaleMask(true);
    Button& missing = add(34, 4, 25, 10, 0xFF30A030);
    state(missing).setMask(GfString("missing.png"));
    Button& bitmap = add(64, 4, 40, 30, 0xFF3060C0);
    state(bitmap).setBitmap(GfString("wide.png"), false);
    state(bitmap).setScaleBitmap(true);
    drawAll();
    EXPECT_TRUE(picture("ui/state_scaled_mask.png"));

    const auto cachedSize = [](int32_t key) {
        const HeldImage held(key);
        return held.image() ? std::make_pair(held.image()->getWidth(), held.image()->getHeight())
                            : std::make_pair(0, 0);
    };
    // 400 x 300 at the scale 40 / 400 in 8.8 fixed point (25 / 256).
    EXPECT_EQ(cachedSize(state(bitmap).getLayerKey(State::BitmapLayer)), std::make_pair(39, 29));
    const int32_t key = state(scaled).getLayerKey(State::MaskLayer);
    EXPECT_EQ(cachedSize(key), std::make_pair(25, 10));
    const GfImage* shrunk = HeldImage(key).image();
    ASSERT_NE(shrunk, nullptr);
    // Composed again, the button finds the shrunk mask and keeps it.
    state(scaled).setFillColor(0xFFC03030);
    ASSERT_NE(view(scaled)->drawCurrentState(), nullptr);
    EXPECT_EQ(HeldImage(key).image(), shrunk);
}

TEST_F(ButtonDraw, TextIsLaidOutOverTheViewOrInsideItsBorder)
{
    const std::string fonts = sysroot.path("/opt/qel/user/project/fonts");
    std::filesystem::create_directories(fonts);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts + "/sans.ttf");
    // Font files open by their path as it is: the entry finds the font
    // through the data directory under the system root.
    XmlDataPaths::getInstance()->setDataDirectory(GfString(sysroot.path("/opt/qel/user/").c_str()));
    auto* entry = new FontEntry(41, GfString("sans.ttf"), GfString("Sans"), 12, 0, 0);
    entry->realize();
    XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
    FontList::getInstance()->addFont(entry);
    OneBorderStyle styles("frame", { 3, 3, 3, 3 }, { 6, 5, 6, 5 });
    BorderStyleSource::set(&styles);

    Button& plain = add(4, 4, 70, 30, 0xFF3060C0);
    state(plain).setFont(41);
    state(plain).setTextColor(0xFFFFFFFE);
    state(plain).setText(GfWideString(L"Plain"));
    Button& framed = add(80, 4, 76, 44, 0xFF30A030);
    state(framed).setBorderStyle(GfString("frame"));
    state(framed).setBorderColor(0xFFE0E0E0);
    state(framed).setFont(41);
    state(framed).setTextColor(0xFF101010);
    state(framed).setTextJustification(1);
    state(framed).setText(GfWideString(L"Top left"));
    view(framed)->calcTextRect();
    drawAll();
    BorderStyleSource::set(nullptr);
    EXPECT_EQ(view(framed)->getTextRect(), (GfRect { 6, 5, 69, 38 }));
    EXPECT_TRUE(picture("ui/state_text.png"));
}

} // namespace
