// Helpers of the painter tests: images made from pixel lists through the
// current image factory, and pixel reads of buffers and images.
#pragma once

#include "graphics/GfBuffer.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPainter.h"
#include "graphics/GfPainterFontSource.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace paintertest {

// A row of the blend tables: blendPixel (alpha, src, dst) gives expected.
struct BlendRow {
    const char* name;
    uint8_t alpha;
    GfRgb src;
    GfRgb dst;
    GfRgb expected;
};

inline std::unique_ptr<GfImage> makeImage(int width, int height, GfRgb colour = 0)
{
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create(width, height, 32, false, GfString("t"), 0, 0, 0, 0));
    image->fill(colour);
    image->setAlphaState(GfImage::c_alphaPending);
    return image;
}

// Rows top to bottom, width pixels each.
inline std::unique_ptr<GfImage> makeImage(int width, std::initializer_list<GfRgb> pixels)
{
    const int height = int(pixels.size()) / width;
    std::unique_ptr<GfImage> image = makeImage(width, height);
    int i = 0;
    for (GfRgb p : pixels) {
        image->setPixel(i % width, i / width, p);
        ++i;
    }
    image->setAlphaState(GfImage::c_alphaPending);
    return image;
}

inline GfRgb pixelAt(GfBuffer& buffer, int x, int y)
{
    GfRgb* row = buffer.scanLine(y);
    const GfRgb p = row != nullptr ? row[x] : 0xDEADBEEF;
    buffer.unlockMemBuf();
    return p;
}

inline std::vector<GfRgb> pixelsOf(GfBuffer& buffer)
{
    std::vector<GfRgb> out;
    for (int y = 0; y < buffer.getHeight(); ++y)
        for (int x = 0; x < buffer.getWidth(); ++x)
            out.push_back(pixelAt(buffer, x, y));
    return out;
}

inline std::vector<GfRgb> pixelsOf(const GfImage& image)
{
    std::vector<GfRgb> out;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            out.push_back(image.pixel(x, y));
    return out;
}

// The pixels of a width-wide picture that differ from colour, as "x,y " words.
inline std::string changedPixels(const std::vector<GfRgb>& pixels, int width, GfRgb colour)
{
    std::string out;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != colour)
            out += std::to_string(i % size_t(width)) + "," + std::to_string(i / size_t(width)) + " ";
    return out;
}

// Installs a font source that answers the corner label's font number with
// font, for the life of the object.
class ScopedLabelFont : public GfPainterFontSource {
public:
    explicit ScopedLabelFont(std::shared_ptr<GfFont> font)
        : m_font(std::move(font))
        , m_previous(installed())
    {
        install(this);
    }
    ~ScopedLabelFont() override { install(m_previous); }
    ScopedLabelFont(const ScopedLabelFont&) = delete;
    ScopedLabelFont& operator=(const ScopedLabelFont&) = delete;
    std::shared_ptr<GfFont> getFont(std::uint32_t number) const override
    {
        return number == GfPainter::c_labelFont ? m_font : nullptr;
    }

private:
    std::shared_ptr<GfFont> m_font;
    const GfPainterFontSource* m_previous;
};

} // namespace paintertest
