/*
 * Draws into a GfImage by handing clipped pixel runs to small loops, which either store pixels
 * outright or mix them in through blendPixel. The target is checked once, in setTarget, and the
 * drawing methods return early while m_invalid is set. Operations that walk the target themselves
 * finish by setting its alpha state to pending, because drawImage later asks an image for that
 * state to choose between a plain copy and a blend. The class-wide factory is made or replaced
 * under a mutex.
 */
#include "graphics/GfOffscreenPainter.h"

#include "graphics/GfImage.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/GfOffscreenPainterRows.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterPixel.h"

#include <cstring>
#include <mutex>

using namespace gfpixel;

namespace {

// Guards sm_pClassFactory, so that two threads asking first at the same time make one factory, not
// two.
std::mutex s_factoryMutex;

bool hasAlpha(const GfImage* image)
{
    // The alpha state is worked out on first use, so the query is not const.
    return const_cast<GfImage*>(image)->hasAlpha();
}

} // namespace

GfOffscreenPainterFactory* GfOffscreenPainter::sm_pClassFactory = nullptr;

GfOffscreenPainter::GfOffscreenPainter(GfImage* target)
{
    setTarget(target);
}

// Defined here and not in the header because m_brush deletes a GfImage, a type the header only
// forward-declares.
GfOffscreenPainter::~GfOffscreenPainter() = default;

// The painter borrows the image and never deletes it. Whether it has pixels is read only now, so
// an image that gains or loses them later needs another call.
void GfOffscreenPainter::setTarget(GfImage* image)
{
    m_invalid = 0;
    m_target = image;
    if (image == nullptr || !image->hasPixels())
        m_invalid = 1;
}

GfOffscreenPainterFactory* GfOffscreenPainter::getFactory()
{
    std::lock_guard<std::mutex> lock(s_factoryMutex);
    if (sm_pClassFactory == nullptr)
        sm_pClassFactory = new GfOffscreenPainterFactory;
    return sm_pClassFactory;
}

void GfOffscreenPainter::setFactory(GfOffscreenPainterFactory* factory)
{
    std::lock_guard<std::mutex> lock(s_factoryMutex);
    // Installing the factory already in use must do nothing, or the delete below would destroy the
    // very object being installed. A null factory is allowed: the next getFactory makes a plain
    // one.
    if (factory == sm_pClassFactory)
        return;
    delete sm_pClassFactory;
    sm_pClassFactory = factory;
}

void GfOffscreenPainter::blendPixel(uint8_t alpha, const GfRgb* src, GfRgb* dst)
{
    const int a = alpha;
    const GfRgb s = *src;
    const GfRgb d = *dst;
    const int dA = channel(d, 24);
    const int sR = channel(s, 16), sG = channel(s, 8), sB = channel(s, 0);
    const int dR = channel(d, 16), dG = channel(d, 8), dB = channel(d, 0);
    if (dA == 255) {
        // An opaque destination loses its mark.
        const int m = marked(d) ? 0xFE : 0xFF;
        // Moves the destination towards the source by a/256: with a = 128, a source byte of 200
        // over 100 gives 100 + (12800 >> 8) = 150. The blue result then loses bit 0, so that
        // rounding cannot create a mark.
        const auto over = [a, m](int sc, int dc) { return (dc & m) + ((a * (sc - (dc & m))) >> 8); };
        *dst = pack(255, over(sR, dR), over(sG, dG), over(sB, dB) & 0xFE);
        return;
    }
    // Nothing shows through a transparent destination, so the source colour is taken whole at
    // alpha a. A marked one also keeps bit 0 of its red, green and blue bytes.
    if (dA == 0) {
        if (marked(d))
            *dst = pack(a, (dR & 1) | (sR & 0xFE), (dG & 1) | (sG & 0xFE), sB | 1);
        else
            *dst = (s & 0x00FFFFFF) | (GfRgb(a) << 24);
        return;
    }
    // Both partly transparent: the alphas combine and the colours are averaged by their share of
    // the new alpha. With dA = 128 and a = 128, nA is 128 + 64 = 192 and rest is 64, so 200 over
    // 100 gives (25600 + 6400) / 192 = 166. Here dA is at least 1, so nA is never 0, and it cannot
    // pass 255.
    const int nA = dA + ((a * (256 - dA)) >> 8);
    const int rest = nA - a;
    if (marked(d)) {
        const auto mixed
            = [a, nA, rest](int sc, int dc) { return int(unsigned(a * sc + rest * (dc & 0xFE)) / unsigned(nA)); };
        *dst = pack(nA, (mixed(sR, dR) & 0xFE) | (dR & 1), (mixed(sG, dG) & 0xFE) | (dG & 1), mixed(sB, dB) | 1);
    } else {
        const auto mixed = [a, nA, rest](int sc, int dc) { return int(unsigned(a * sc + rest * dc) / unsigned(nA)); };
        *dst = pack(nA, mixed(sR, dR), mixed(sG, dG), mixed(sB, dB) & 0xFE);
    }
}

void GfOffscreenPainter::fill(GfRgb colour)
{
    if (m_invalid)
        return;
    m_target->fill(colour);
    // The earlier answer of hasAlpha may no longer hold for the new pixels, so it has to be worked
    // out again.
    m_target->setAlphaState(GfImage::c_alphaPending);
}

void GfOffscreenPainter::fillBlend(GfRgb colour)
{
    if (m_invalid)
        return;
    const int alpha = channel(colour, 24);
    // A marked colour is stored as it is, whatever its alpha byte; so is an opaque one, which
    // leaves nothing of the old pixels. This test precedes the one for alpha 0, which would
    // otherwise swallow marked colours with a zero alpha byte.
    if (marked(colour) || alpha == 255) {
        fill(colour);
        return;
    }
    if (alpha == 0)
        return;
    GfOffscreenPainterRows target(m_target);
    if (!target.valid())
        return;
    for (int y = 0; y < m_target->getHeight(); ++y) {
        GfRgb* d = target.row(y);
        for (int x = 0; x < m_target->getWidth(); ++x)
            blendPixel(uint8_t(alpha), &colour, d + x);
    }
    m_target->setAlphaState(GfImage::c_alphaPending);
}

void GfOffscreenPainter::copyAlpha(int x, int y, const GfImage* src, int srcX, int srcY, int width, int height)
{
    if (m_invalid || src == nullptr || !src->hasPixels())
        return;
    gfEachPixel(m_target, src, x, y, srcX, srcY, width, height, [](const GfRgb* s, GfRgb* d, int n) {
        for (int i = 0; i < n; ++i)
            d[i] = (d[i] & 0x00FFFFFF) | (s[i] & 0xFF000000);
    });
}

void GfOffscreenPainter::eraseByMask(int x, int y, const GfImage* src, int srcX, int srcY, int width, int height)
{
    if (m_invalid || src == nullptr || !src->hasPixels())
        return;
    gfEachPixel(m_target, src, x, y, srcX, srcY, width, height, [](const GfRgb* s, GfRgb* d, int n) {
        for (int i = 0; i < n; ++i)
            if ((s[i] & 0x00FF0000) != 0)
                d[i] = 0;
    });
}

void GfOffscreenPainter::drawImage(int x, int y, const GfImage* src, const GfRect& srcRect)
{
    drawImage(x, y, src, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::drawImage(int x, int y, const GfImage* src, int srcX, int srcY, int width, int height)
{
    if (m_invalid || src == nullptr || !src->hasPixels())
        return;
    // An image without alpha needs no blending, so its runs are copied byte for byte.
    if (!hasAlpha(src)) {
        gfEachPixel(m_target, src, x, y, srcX, srcY, width, height,
            [](const GfRgb* s, GfRgb* d, int n) { std::memcpy(d, s, size_t(n) * sizeof(GfRgb)); });
        return;
    }
    drawImage(x, y, src, uint8_t(255), srcX, srcY, width, height);
}

void GfOffscreenPainter::drawImage(int x, int y, const GfImage* src, uint8_t opacity, const GfRect& srcRect)
{
    drawImage(x, y, src, opacity, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::drawImage(
    int x, int y, const GfImage* src, uint8_t opacity, int srcX, int srcY, int width, int height)
{
    if (m_invalid || src == nullptr || !src->hasPixels())
        return;
    gfEachPixel(m_target, src, x, y, srcX, srcY, width, height, [this, opacity](const GfRgb* s, GfRgb* d, int n) {
        for (int i = 0; i < n; ++i) {
            const int sA = channel(s[i], 24);
            // Full opacity is singled out because (255 * 255) >> 8 is 254: opaque pixels would
            // miss the direct store below. At opacity 128 an opaque pixel gets 127.
            const int a = opacity == 255 ? sA : (sA * opacity) >> 8;
            if (a == 255)
                d[i] = s[i];
            else if (a != 0)
                blendPixel(uint8_t(a), s + i, d + i);
        }
    });
}

void GfOffscreenPainter::drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    std::int32_t pitch, const std::uint8_t* coverage, GfRgb colour)
{
    if (m_invalid || coverage == nullptr || width == 0 || height == 0 || pitch == 0)
        return;
    // From here on the colour has blue bit 0 clear, so text stored directly on empty pixels never
    // marks them.
    if (marked(colour))
        colour = (colour & 0x00FEFEFE) | 0xFF000000;
    GfPainterArea area { x, y, 0, 0, width, height };
    if (!area.fitSource(width, height) || !area.clip(0, 0, m_target->getWidth(), m_target->getHeight()))
        return;
    GfOffscreenPainterRows target(m_target);
    if (!target.valid())
        return;
    const int colourAlpha = channel(colour, 24);
    const GfRgb rgb = colour & 0x00FFFFFF;
    for (int j = 0; j < area.height; ++j) {
        // The row offset is computed in 64 bits so that row times pitch cannot overflow an int; a
        // negative pitch walks backwards from coverage.
        const std::uint8_t* c = coverage + int64_t(area.srcY + j) * pitch + area.srcX;
        GfRgb* d = target.row(area.y + j) + area.x;
        // Text mostly lands on the cleared pixels of a field's image: there
        // the blend is the colour at the coverage, as blendPixel has it for a
        // transparent unmarked destination, and a row of them takes one
        // branch-free pass.
        GfRgb used = 0;
        for (int i = 0; i < area.width; ++i)
            used |= d[i];
        if (used == 0) {
            for (int i = 0; i < area.width; ++i) {
                // Coverage 128 with an opaque colour gives (128 * 255) >> 8 = 127. Where the
                // product rounds to 0 the pixel stays wholly 0, without leftover colour bytes.
                const GfRgb a = (GfRgb(c[i]) * GfRgb(colourAlpha)) >> 8;
                d[i] = a == 0 ? 0 : rgb | (a << 24);
            }
            continue;
        }
        for (int i = 0; i < area.width; ++i) {
            const int a = (c[i] * colourAlpha) >> 8;
            if (a == 0)
                continue;
            // The same shortcut for single empty pixels in a row that already holds something.
            if (d[i] == 0)
                d[i] = rgb | (GfRgb(a) << 24);
            else
                blendPixel(uint8_t(a), &colour, d + i);
        }
    }
    m_target->setAlphaState(GfImage::c_alphaPending);
}
