/*
 * Draws fills, copies and scaled copies with the blitter where it can, and in software otherwise.
 * Each of the three describes its draw in a C2dDraw and asks c2dDecline for a verdict; a refusal,
 * or an error from the blitter itself, is counted and the draw passes to the base class. The
 * second half holds the pixel arithmetic of the software path, which picks its formula by the
 * source's mark and the destination's alpha.
 */
#include "imx/C2dPainter.h"

#include "base/Logger.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterBoxFilter.h"
#include "graphics/GfPainterImageRow.h"
#include "graphics/GfPainterPixel.h"
#include "graphics/GfPainterVector.h"
#include "imx/C2dBuffer.h"
#include "imx/C2dFallbackCounter.h"
#include "imx/C2dImage.h"
#include "imx/C2dInterface.h"
#include "imx/C2dPainterTiling.h"

#include <algorithm>

using namespace gfpixel;

namespace {

bool hasAlpha(const GfImage* image)
{
    // The alpha state is worked out on first use, so the query is not const.
    return const_cast<GfImage*>(image)->hasAlpha();
}

C2D_ALPHA_BLEND_MODE blendFor(const GfImage* image)
{
    return hasAlpha(image) ? C2D_ALPHA_BLEND_SRCOVER : C2D_ALPHA_BLEND_NONE;
}

} // namespace

C2dPainter::C2dPainter(GfBuffer* buffer)
    : GfPainter(buffer)
{
    m_ownPrimitives = false; // premultiplied blends of its own
}

// Null when the buffer is of another kind or has no surface. The drawing methods dereference the
// result unchecked once c2dDecline returns None, so that verdict must never be given when
// blitterTarget is false.
C2dBuffer* C2dPainter::c2dBuffer() const
{
    auto* buffer = dynamic_cast<C2dBuffer*>(m_buffer);
    return buffer != nullptr && buffer->hasSurface() ? buffer : nullptr;
}

// A fill passes a null image and leaves the image fields at their defaults. The scales are not set
// here; drawScaleImage adds them before it asks for the verdict.
C2dDraw C2dPainter::drawOf(C2dDraw::Kind kind, const GfImage* image) const
{
    C2dDraw draw;
    draw.kind = kind;
    draw.blitterTarget = c2dBuffer() != nullptr;
    draw.grey = m_grey;
    if (image != nullptr) {
        draw.marked = image->getHasMarks();
        draw.blitterImage = dynamic_cast<const C2dImage*>(image) != nullptr;
        draw.prepared = image->isPrepared();
    }
    return draw;
}

void C2dPainter::countFallback(C2dDecline reason)
{
    if (C2dFallbackCounter* counter = C2dFallbackCounter::get())
        counter->count(reason);
}

void C2dPainter::fillRect(int x, int y, int width, int height, GfRgb colour, uint8_t opacity)
{
    if (m_invalid)
        return;
    // Only the blitter gets the greyed colour; handing it to the software fill as well would grey
    // it twice.
    const GfRgb drawn = m_grey ? greyOf(colour) : colour;
    GfPainterArea area { x, y, 0, 0, width, height };
    if (!area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    C2dDecline decline = c2dDecline(drawOf(C2dDraw::Kind::Fill, nullptr));
    if (decline == C2dDecline::None) {
        C2dRect rect { area.x, area.y, area.width, area.height };
        // A marked colour replaces what is below it, while other colours are blended over it.
        const auto blend = isMarked(drawn) ? C2D_ALPHA_BLEND_NONE : C2D_ALPHA_BLEND_SRCOVER;
        if (C2dInterface::getInstance()->drawRect(
                c2dBuffer()->surface(), &rect, C2dBuffer::premultiplied(drawn), opacity, blend)
            == 0)
            return;
        decline = C2dDecline::BlitterError;
    }
    countFallback(decline);
    // The software fill greys the colour itself and applies the opacity once.
    GfPainter::fillRect(area.x, area.y, area.width, area.height, colour, opacity);
}

void C2dPainter::drawImage(
    int x, int y, const GfImage* image, uint8_t opacity, int srcX, int srcY, int width, int height)
{
    if (m_invalid || image == nullptr || !image->hasPixels())
        return;
    // This early fallback passes the caller's arguments unchanged, whereas the one after a blitter
    // error passes the area already fitted and clipped, with its source offset to match.
    if (const C2dDecline decline = c2dDecline(drawOf(C2dDraw::Kind::Copy, image)); decline != C2dDecline::None) {
        countFallback(decline);
        GfPainter::drawImage(x, y, image, opacity, srcX, srcY, width, height);
        return;
    }
    GfPainterArea area { x, y, srcX, srcY, width, height };
    if (!area.fitSource(image->getWidth(), image->getHeight())
        || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    // The interface takes a pointer to a handle, so the handle needs a local variable that lives
    // through the call.
    void* surface = image->getPixelHandle();
    C2dRect source { area.srcX, area.srcY, area.width, area.height };
    C2dRect destination { area.x, area.y, area.width, area.height };
    if (C2dInterface::getInstance()->drawBlit(&surface, &source, c2dBuffer()->surface(), &destination, &destination, 0,
            opacity, blendFor(image), nullptr, nullptr)
        != 0) {
        countFallback(C2dDecline::BlitterError);
        GfPainter::drawImage(area.x, area.y, image, opacity, area.srcX, area.srcY, area.width, area.height);
    }
}

void C2dPainter::drawScaleImage(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
    const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    if (m_invalid || image == nullptr || !image->hasPixels())
        return;
    C2dDraw draw = drawOf(C2dDraw::Kind::ScaledCopy, image);
    draw.scaleX = scaleX;
    draw.scaleY = scaleY;
    if (const C2dDecline decline = c2dDecline(draw); decline != C2dDecline::None) {
        countFallback(decline);
        GfPainter::drawScaleImage(x, y, image, opacity, scaleX, scaleY, srcX, srcY, width, height);
        return;
    }
    if (!image->isPrepared()) {
        // Only a draw the blitter takes converts its image. A conversion
        // already under way on a worker is not waited for: the surface is
        // blitted as it is.
        Logger::Instance()->Print("C2dPainter::drawScaleImage finalize start");
        // The static_cast relies on c2dDecline having refused images whose blitterImage is false.
        // The const_cast is needed because the conversion changes the image object.
        const_cast<C2dImage*>(static_cast<const C2dImage*>(image))->prepare(true);
        Logger::Instance()->Print("C2dPainter::drawScaleImage finalize end");
    }
    GfPainterArea area { x, y, srcX, srcY, width, height };
    // The source offset and size are measured in the scaled image, so they are fitted to its
    // scaled lengths; sourceRectOf then maps the clipped area back to pixels of the unscaled
    // source.
    if (!area.fitSource(GfPainterBoxFilter::scaledLength(image->getWidth(), scaleX),
            GfPainterBoxFilter::scaledLength(image->getHeight(), scaleY))
        || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    c2dtiling::ScaledBlit blit;
    blit.source = image->getPixelHandle();
    blit.sourceWidth = image->getWidth();
    blit.sourceHeight = image->getHeight();
    blit.sourceRect = c2dtiling::sourceRectOf(
        area.srcX, area.srcY, area.width, area.height, scaleX, scaleY, image->getWidth(), image->getHeight());
    blit.destination = c2dBuffer()->surface();
    blit.destinationRect = { area.x, area.y, area.width, area.height };
    blit.globalAlpha = opacity;
    blit.blend = blendFor(image);
    if (c2dtiling::draw(blit) != 0) {
        countFallback(C2dDecline::BlitterError);
        GfPainter::drawScaleImage(
            area.x, area.y, image, opacity, scaleX, scaleY, area.srcX, area.srcY, area.width, area.height);
    }
}

uint8_t C2dPainter::pixelAlpha(const GfRgb* pixel)
{
    return alphaOfPixel(*pixel);
}

// The callable form of blendOne, as pixelAlpha is of alphaOfPixel. The row loops use the inline
// forms directly, so both routes must go on sharing one body to give equal pixels.
void C2dPainter::blendPixel(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    blendOne(a, src, dst);
}

// A marked pixel reports full alpha because blendMarked reads its top byte itself; returning that
// byte here would apply it twice.
inline uint8_t C2dPainter::alphaOfPixel(GfRgb pixel)
{
    return isMarked(pixel) ? 0xFF : uint8_t(pixel >> 24);
}

// The mark is tested first, since a marked source has its own formula whatever the destination's
// alpha. Over an opaque pixel, a = 128 with source 200 and destination 100 gives 100 + (128 x 100
// >> 8) = 150. Clearing the lowest bit of blue keeps the result from reading as marked.
inline void C2dPainter::blendOne(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    if (isMarked(*src)) {
        blendMarked(a, src, dst);
        return;
    }
    const GfRgb d = *dst;
    if (channel(d, 24) != 255) {
        blendTranslucent(a, src, dst);
        return;
    }
    const GfRgb s = *src;
    const auto over = [a](int sc, int dc) { return dc + ((a * (sc - dc)) >> 8); };
    *dst = pack(255, over(channel(s, 16), channel(d, 16)), over(channel(s, 8), channel(d, 8)),
        over(channel(s, 0), channel(d, 0)) & 0xFE);
}

// The loops of the base class with this class's primitives inlined (the
// class is final): the same pixels, with no call a pixel. At full opacity an
// unmarked source over opaque unmarked pixels is the software painter's plain
// blend ((d x (256 - a) + s x a) >> 8 is d + ((s - d) x a >> 8), and the
// alpha stays 255), so runs of such groups of eight go to its row loop; the
// other groups are stored when all opaque, left when all clear and unmarked,
// else drawn pixel by pixel.
void C2dPainter::blendImageRow(const GfRgb* s, GfRgb* d, int n, uint8_t opacity, bool alpha)
{
    const auto ownAlpha = [](GfRgb p) { return alphaOfPixel(p); };
    const auto blendPixels = [this](uint8_t a, const GfRgb* src, GfRgb* dst) { blendOne(a, src, dst); };
    if (opacity == 255) {
        constexpr int group = gfvec::c_group;
        // ANDing the group leaves a top byte of 255 only if all its pixels have alpha 255, so one
        // comparison decides for the whole group.
        const auto opaque = [](const GfRgb* p) {
            GfRgb all = p[0];
            for (int j = 1; j < group; ++j)
                all &= p[j];
            return all >= 0xFF000000u;
        };
        for (int i = 0; i < n;) {
            int run = i;
            while (run + group <= n && opaque(d + run))
                run += group;
            if (run > i) {
                // The row loop may stop before the end of the run. The group it stopped at is then
                // handled below, so i advances on each pass even if it returned 0.
                i += gfvec::blendOverRow(s + i, d + i, run - i);
                if (i == run)
                    continue;
            }
            if (i + group <= n) {
                GfRgb any = 0;
                for (int j = 0; j < group; ++j)
                    any |= s[i + j];
                // Copying is right for marked pixels too: with a top byte of 255, blendMarked gets
                // t = 0 and stores the source as it is.
                if (opaque(s + i)) {
                    std::copy(s + i, s + i + group, d + i);
                    i += group;
                    continue;
                }
                // The mask tests alpha and mark together. A marked pixel with a top byte of 0 must
                // not be skipped, because blendMarked still changes the destination's alpha and
                // mark.
                if ((any & 0xFF000001u) == 0) {
                    i += group;
                    continue;
                }
            }
            // The last pixels may not fill a group: with n = 20 the final pass covers 16 to 19.
            const int end = std::min(i + group, n);
            gfimagerow::overPixels(s, d, i, end, ownAlpha, blendPixels);
            i = end;
        }
        return;
    }
    gfimagerow::fadedPixels(s, d, n, opacity, alpha, ownAlpha, blendPixels);
}

void C2dPainter::blendTranslucent(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    const GfRgb s = *src;
    const GfRgb d = *dst;
    const int dA = channel(d, 24);
    // A clear destination adds no colour, so the source is stored scaled by its alpha: 200 at a =
    // 128 becomes 100.
    if (dA == 0) {
        *dst = pack(a, (a * channel(s, 16)) >> 8, (a * channel(s, 8)) >> 8, (a * channel(s, 0)) >> 8);
        return;
    }
    if (dA == 255) {
        const auto over = [a](int sc, int dc) { return (dc & 0xFE) + ((a * (sc - (dc & 0xFE))) >> 8); };
        *dst = pack(255, over(channel(s, 16), channel(d, 16)), over(channel(s, 8), channel(d, 8)),
            over(channel(s, 0), channel(d, 0)) & 0xFE);
        return;
    }
    // The source's alpha plus what it lets through of the destination's: a = 128 over dA = 128
    // gives 128 + (127 x 128 >> 8) = 191.
    const int nA = a + (((255 - a) * dA) >> 8);
    if (nA == 0) {
        *dst = 0;
        return;
    }
    // The destination is weighted by its own alpha first. With a and dA both 128, source 200 over
    // 100 gives (25600 + 127 x 50) >> 8 = 124.
    const auto mixed = [a, dA](int sc, int dc) { return ((sc * a) + (255 - a) * ((dc * dA) >> 8)) >> 8; };
    *dst = pack(nA, mixed(channel(s, 16), channel(d, 16)), mixed(channel(s, 8), channel(d, 8)),
        mixed(channel(s, 0), channel(d, 0)));
}

void C2dPainter::blendMarked(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    const GfRgb s = *src;
    const GfRgb d = *dst;
    const int sA = channel(s, 24);
    // t is the share taken off full alpha, rounded by the 128. For a = 255 and a top byte of 128
    // it is 127, so the result's alpha is 128, and the colour weight w below is also 128.
    const int t = ((a * (255 - sA)) + 128) >> 8 & 0xFF;
    if (t == 0) {
        *dst = s;
        return;
    }
    const int w = ((a * sA) + 128) >> 8 & 0xFF;
    // The lowest bits are kept out of the blend and then taken from the source, with blue's forced
    // to 1 so that the result stays marked. With w = 128, red 201 over 100 blends to 150 and is
    // stored as 151.
    const auto over = [w](int sc, int dc) { return dc + ((((sc & 0xFE) - dc) * w) >> 8); };
    *dst = pack(255 - t, (over(channel(s, 16), channel(d, 16)) & 0xFE) | (channel(s, 16) & 1),
        (over(channel(s, 8), channel(d, 8)) & 0xFE) | (channel(s, 8) & 1), over(channel(s, 0), channel(d, 0)) | 1);
}
