/*
 * Draws one fixed page through whichever painter it is given. The work runs back to front: fills,
 * a frame cut from a small tile composed offscreen, a decoded picture in several forms, panels,
 * then text and labels on top. Grey mode, font and text colour are state kept on the painter and
 * set just before the steps that use them, so steps cannot be moved freely. A picture that cannot
 * be decoded ends the scene early with false.
 */
#include "support/PainterScene.h"

#include "graphics/GfFont.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfPainter.h"
#include "graphics/GfPainterArea.h"
#include "support/PainterTestSupport.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace painterscene {

namespace {

    using namespace paintertest;

    constexpr int c_whole = GfPainterArea::c_wholeSource;

    constexpr char c_latinFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    constexpr char c_monoFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

    // A file that cannot be opened gives an empty byte vector, not an error here; draw() finds out
    // by testing the image for null and for pixels.
    std::unique_ptr<GfImage> decoded(const char* name)
    {
        std::ifstream in(std::string(PAINTER_SCENE_DATA) + "/" + name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::unique_ptr<GfImage>(
            GfImage::getFactory()->create(int(bytes.size()), bytes.data(), true, GfString(name), false, 0, 0));
    }

    std::shared_ptr<GfFont> openFont(const char* path, std::int32_t size)
    {
        auto font = std::make_shared<GfFont>(1);
        font->setFontFile(GfString(path), 0);
        font->setSize(size);
        return font;
    }

    // A 24 x 24 border tile: a rounded frame 3 pixels thick with a soft inner
    // shadow, transparent elsewhere.
    std::unique_ptr<GfImage> borderTile()
    {
        std::unique_ptr<GfImage> tile = makeImage(24, 24, 0);
        GfOffscreenPainter painter(tile.get());
        painter.drawThickLine(4, 2, 20, 2, 3, 0xFFE0C080);
        painter.drawThickLine(4, 21, 20, 21, 3, 0xFFE0C080);
        painter.drawThickLine(2, 4, 2, 20, 3, 0xFFE0C080);
        painter.drawThickLine(21, 4, 21, 20, 3, 0xFFE0C080);
        // A line from a point to itself leaves a dot, here 5 thick, which fills out the corner
        // between two 3-pixel edges.
        for (const auto& [x, y] : { std::pair { 4, 4 }, { 19, 4 }, { 4, 19 }, { 19, 19 } })
            painter.drawThickLine(x, y, x, y, 5, 0xFFE0C080);
        painter.drawLine(4, 5, 19, 5, 0x60000000);
        painter.drawLine(5, 6, 5, 18, 0x40000000);
        return tile;
    }

    // The tile as a frame around rect: 8-pixel corners as they are, the middle
    // 8 pixels of each edge stretched along it.
    void drawBorder(GfPainter& painter, const GfImage* tile, const GfRect& rect)
    {
        // Right and bottom belong to the rect, so right - 7 starts its last 8 columns. The { 8,
        // 32, 231, 151 } of draw() is 224 by 120.
        const int w = rect.width(), h = rect.height();
        painter.drawImage(rect.left, rect.top, tile, 255, 0, 0, 8, 8);
        painter.drawImage(rect.right - 7, rect.top, tile, 255, 16, 0, 8, 8);
        painter.drawImage(rect.left, rect.bottom - 7, tile, 255, 0, 16, 8, 8);
        painter.drawImage(rect.right - 7, rect.bottom - 7, tile, 255, 16, 16, 8, 8);
        // Edges: scale the tile so its middle third covers the span, then draw
        // that third.
        const GfFixed alongX = GfFixed((w - 16) * 256 / 8);
        // 256 is a scale of one. At height 120 this is 104 * 256 / 8 = 3328, or 13 times, so 8
        // tile pixels cover 104.
        const GfFixed alongY = GfFixed((h - 16) * 256 / 8);
        // The source offset counts scaled pixels: at width 224 the tile grows to 624 wide, and its
        // middle third begins at 208, which is w - 16.
        painter.drawScaleImage(rect.left + 8, rect.top, tile, 255, alongX, 256, (w - 16), 0, w - 16, 8);
        painter.drawScaleImage(rect.left + 8, rect.bottom - 7, tile, 255, alongX, 256, (w - 16), 16, w - 16, 8);
        painter.drawScaleImage(rect.left, rect.top + 8, tile, 255, 256, alongY, 0, (h - 16), 8, h - 16);
        painter.drawScaleImage(rect.right - 7, rect.top + 8, tile, 255, 256, alongY, 16, (h - 16), 8, h - 16);
    }

} // namespace

bool draw(GfPainter& painter)
{
    constexpr int width = c_width;
    constexpr int height = c_height;
    painter.fillRect(0, 0, width, height, 0xFF2A4060, 255);
    painter.fillRect(0, 0, width, 24, 0xFF16283C, 255);
    std::unique_ptr<GfImage> tile = borderTile();
    drawBorder(painter, tile.get(), { 8, 32, 231, 151 });

    std::unique_ptr<GfImage> photo = decoded("rgba64.png");
    // Background and border are already in the buffer here, so false leaves a partly drawn scene.
    if (!photo || !photo->hasPixels())
        return false;
    painter.drawImage(20, 44, photo.get(), 255, 0, 0, c_whole, c_whole);
    painter.drawScaleImage(92, 44, photo.get(), 255, 128, 128, 0, 0, c_whole, c_whole);
    painter.drawScaleImage(92, 80, photo.get(), 160, 192, 128, GfRect { 8, 0, 39, 31 });
    // Grey stays on until switched off; without the reset below, it would still be set for the
    // panels and text.
    painter.setGrey(true);
    painter.drawImage(132, 44, photo.get(), 255, 16, 16, 48, 48);
    painter.setGrey(false);
    painter.fillRect(20, 116, 100, 24, 0xC0101010, 255);
    painter.fillRect(132, 100, 80, 40, 0xFFF0F0F0, 96);

    painter.m_font = openFont(c_latinFont, 14);
    painter.setTextColor(0xFFFFFFFF, 255);
    painter.layout({ 0, 0, width - 1, 23 }, 0x44, {}, false, GfWideString(L"Living Room 21\u00B0"), nullptr);
    painter.setTextColor(0xFFE0C080, 255);
    painter.layout({ 20, 116, 119, 139 }, 0x11, {}, false, GfWideString(L"Lights on"), nullptr);

    // Has to be a named local: its destructor puts the previous font source back, so it must
    // outlive both label calls.
    ScopedLabelFont labelFont(openFont(c_monoFont, 9));
    painter.drawCornerLabel({ 132, 100, 211, 139 }, 3, 4, 17, 2);
    painter.drawCornerLabel({ 132, 100, 211, 139 }, 0, 1, 9, 0);
    return true;
}

} // namespace painterscene
