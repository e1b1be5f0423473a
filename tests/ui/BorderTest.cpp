// Border drawing: the nine-piece layout with tiled and cut edges, one-pixel
// edges drawn as lines, corners of a border larger than its rectangle, the
// tinted layer and its cache, and the insets of a style nobody knows.
#include "UiTestSupport.h"

#include "graphics/BorderBitmaps.h"
#include "graphics/BorderSource.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "support/GoldenImage.h"
#include "ui/widgets/Border.h"

#include <functional>
#include <memory>

using namespace uitest;

namespace {

// The tests here write small PNG pieces into a temporary sysroot, draw a border made of them into
// a clear image and compare single pixels. This source answers every style name with a base path
// under /opt/qel/borders, the same directory the fixture writes to, so a piece has to be written
// before the frame that uses it is drawn. Plain and alpha pieces take the same path through the
// fixture, and only their file suffix and the border colour differ.
class Pieces : public BorderSource {
public:
    bool findBorder(const GfString& name, BorderRecord& record) const override
    {
        record.baseFile = GfString(("/opt/qel/borders/" + std::string(name)).c_str());
        return true;
    }
};

class Borders : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        std::filesystem::create_directories(sysroot.path("/opt/qel/borders"));
    }
    // A piece file of the border base, pixel(x, y) as 0xAARRGGBB.
    void piece(const std::string& base, const char* suffix, int w, int h, const std::function<GfRgb(int, int)>& pixel)
    {
        // Pixels lie row by row without padding, so in a 10 x 10 piece pixel (3, 2) is entry 23
        // and the stride is 40 bytes.
        std::vector<GfRgb> pixels(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<size_t>(y * w + x)] = pixel(x, y);
        // A failing ASSERT leaves only this helper; the calling test runs on and then fails at its
        // pixel checks as well.
        ASSERT_TRUE(golden::writePng(sysroot.path("/opt/qel/borders/" + base + suffix), pixels.data(), w, h, w * 4));
    }
    void corners(const std::string& base, int size, GfRgb colour, const char* extension = ".png")
    {
        // The extension picks the layer: ".png" gives names such as "_tl.png" for the plain
        // pieces, "_alpha.png" gives "_tl_alpha.png" for the tinted ones.
        for (const char* c : { "_tl", "_tr", "_bl", "_br" })
            piece(base, (std::string(c) + extension).c_str(), size, size, [&](int, int) { return colour; });
    }
    // A frame drawn into a fresh transparent image of w x h.
    std::unique_ptr<GfImage> framed(const std::string& base, int w, int h, GfRgb colour = 0)
    {
        BorderBitmaps pieces { GfString(base.c_str()), source };
        std::unique_ptr<GfImage> image(GfImage::getFactory()->create(w, h, 32, false, GfString("t"), 0, 0, 0, 0));
        std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(image.get()));
        // Every pixel starts with alpha 0, so a pixel no piece covers can be told from a drawn
        // one.
        painter->fill(0);
        Border border;
        border.setStyle(GfString(base.c_str()));
        border.setColor(colour);
        // The rectangle's right and bottom are inclusive: an image of 100 x 37 is framed by 0, 0,
        // 99, 36.
        border.draw(*painter, GfRect { 0, 0, w - 1, h - 1 }, pieces);
        // Both layers are drawn in every test; a style with only plain or only alpha pieces gets
        // its pixels from one of the two calls.
        border.drawColored(*painter, GfRect { 0, 0, w - 1, h - 1 }, pieces);
        return image;
    }
    static GfRgb raw(const GfImage& image, int x, int y)
    {
        const auto* row = reinterpret_cast<const GfRgb*>(image.scanLine(y));
        // The pixel is copied out while the scan line is still locked; row must not be read after
        // the unlock.
        const GfRgb p = row[x];
        image.unlockMemBuf();
        return p;
    }
    // The colour without alpha and mark.
    static GfRgb at(const GfImage& image, int x, int y) { return raw(image, x, y) & 0x00FFFFFE; }

    Pieces source;
};

TEST_F(Borders, EdgesAreTiledBetweenTheirCornersAndTheLastTileIsCut)
{
    // 8 x 8 corners and 10 x 10 edges, every row of the left edge its own
    // shade: 37 - 16 = 21 pixels of edge are two whole tiles and one row.
    corners("tiles", 8, 0xFF0000FE);
    // Row 0 gives red 10 and row 9 gives red 190, so each of the ten rows can be recognised and a
    // shifted tile shows up.
    const auto shade = [](int row) { return static_cast<GfRgb>(row * 20 + 10) << 16; };
    piece("tiles", "_l.png", 10, 10, [&](int, int y) { return 0xFF000000u | shade(y); });
    for (const char* e : { "_r.png", "_t.png", "_b.png" })
        piece("tiles", e, 10, 10, [](int, int) { return 0xFF00FF00u; });
    const auto image = framed("tiles", 100, 37);
    // The first tile covers rows 8 to 17 and the second 18 to 27. Row 28 is all that is left
    // before the corner, which starts at 37 - 8 = 29.
    for (int y = 8; y < 18; ++y) {
        EXPECT_EQ(at(*image, 0, y), shade(y - 8)) << y;
        EXPECT_EQ(at(*image, 0, y + 10), shade(y - 8)) << y + 10;
    }
    EXPECT_EQ(at(*image, 0, 28), shade(0)) << "the cut tile's first row";
    EXPECT_EQ(at(*image, 0, 29), 0x0000FEu) << "the bottom-left corner";
    EXPECT_EQ(at(*image, 50, 0), 0x00FF00u) << "the top edge";
    EXPECT_EQ(at(*image, 99, 20), 0x00FF00u) << "the right edge against the far side";
    // This needs raw, since at masks the alpha away. The edges reach 10 pixels inward, so (50, 20)
    // lies clear of all four.
    EXPECT_EQ(raw(*image, 50, 20) >> 24, 0u) << "the middle stays clear";
}

TEST_F(Borders, OnePixelEdgesAreDrawnAsLinesForAnyLength)
{
    corners("lines", 4, 0xFF202020);
    const GfRgb shades[] = { 0xFFC00000, 0xFF00C000, 0xFF0000C0 };
    piece("lines", "_l.png", 3, 1, [&](int x, int) { return shades[x]; });
    // The right and bottom pieces are mirrored, so shades[0] is the outermost line on every side
    // and x and 49 - x can be checked against the same shade.
    piece("lines", "_r.png", 3, 1, [&](int x, int) { return shades[2 - x]; });
    piece("lines", "_t.png", 1, 3, [&](int, int y) { return shades[y]; });
    piece("lines", "_b.png", 1, 3, [&](int, int y) { return shades[2 - y]; });
    const auto image = framed("lines", 50, 300);
    // With corners of 4 pixels the side edges run from row 4 to row 295, which is 292 repeats of a
    // piece one pixel high.
    for (int y = 4; y < 296; ++y)
        for (int x = 0; x < 3; ++x) {
            ASSERT_EQ(at(*image, x, y), shades[x] & 0x00FFFFFE) << x << "," << y;
            ASSERT_EQ(at(*image, 49 - x, y), shades[x] & 0x00FFFFFE) << x << "," << y;
        }
    EXPECT_EQ(at(*image, 25, 1), shades[1] & 0x00FFFFFE);
    EXPECT_EQ(at(*image, 25, 297), shades[2] & 0x00FFFFFE) << "the bottom edge mirrors the top";
    EXPECT_EQ(at(*image, 25, 299), shades[0] & 0x00FFFFFE);
}

TEST_F(Borders, CornersLargerThanTheRectangleOverlap)
{
    piece("big", "_tl.png", 8, 8, [](int, int) { return 0xFF100000u; });
    piece("big", "_tr.png", 8, 8, [](int, int) { return 0xFF200000u; });
    piece("big", "_bl.png", 8, 8, [](int, int) { return 0xFF300000u; });
    piece("big", "_br.png", 8, 8, [](int, int) { return 0xFF400000u; });
    for (const char* e : { "_l.png", "_r.png", "_t.png", "_b.png" })
        piece("big", e, 2, 2, [](int, int) { return 0xFF00FF00u; });
    // Two corners need 16 pixels and only 10 are there, so no length is left for the edges. The
    // right corners start at x = 2 and the bottom ones at y = 2, which puts (5, 5) inside all
    // four, while each of the other checked points lies in one corner only.
    const auto image = framed("big", 10, 10);
    EXPECT_EQ(at(*image, 0, 0), 0x100000u);
    EXPECT_EQ(at(*image, 9, 0), 0x200000u);
    EXPECT_EQ(at(*image, 0, 9), 0x300000u);
    EXPECT_EQ(at(*image, 5, 5), 0x400000u) << "the last corner lies over the others";
}

TEST_F(Borders, AlphaPiecesAreTintedInTheColourAndCachedByStyleColourAndPiece)
{
    // Full coverage in grey: the tint is the border colour itself.
    corners("tint", 6, 0xFFFFFFFF, "_alpha.png");
    for (const char* e : { "_l_alpha.png", "_r_alpha.png", "_t_alpha.png", "_b_alpha.png" })
        piece("tint", e, 2, 2, [](int, int) { return 0xFFFFFFFFu; });
    // Only alpha pieces exist for this style, so whatever is drawn comes from the tinted layer.
    const auto image = framed("tint", 40, 30, 0xFFE0A020);
    EXPECT_EQ(at(*image, 0, 0), 0xE0A020u);
    EXPECT_EQ(at(*image, 0, 15), 0xE0A020u);
    EXPECT_EQ(at(*image, 20, 29), 0xE0A020u);
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    // The lookups come after the drawing because drawing is what fills the cache. The casts keep
    // the colour's bits, though the key is a signed number.
    EXPECT_NE(
        cache->getBorderImage(GfString("tint"), static_cast<int32_t>(0xFFE0A020), Border::c_firstCorner), nullptr);
    EXPECT_NE(
        cache->getBorderImage(GfString("tint"), static_cast<int32_t>(0xFFE0A020), Border::c_firstEdge + 3), nullptr);
    // Same style and piece in a colour never drawn: a hit here would mean that the colour is not
    // part of the key.
    EXPECT_EQ(
        cache->getBorderImage(GfString("tint"), static_cast<int32_t>(0xFF102030), Border::c_firstCorner), nullptr);
}

TEST_F(Borders, AStyleNobodyKnowsHasNoInsets)
{
    Border border;
    border.setStyle(GfString("Nowhere"));
    EXPECT_EQ(border.getFrameInsets(), BorderStyleSource::Insets {});
    EXPECT_EQ(border.getTextInsets(), BorderStyleSource::Insets {});
    // Loading gives null both for an unknown name and for a border with no style set, so a caller
    // has to check the result.
    EXPECT_EQ(border.loadBorderData(), nullptr);
    Border none;
    EXPECT_EQ(none.loadBorderData(), nullptr) << "no style, no border";
}

} // namespace
