/*
 * Draws fills, lines and spans into a buffer's pixels and defines how marked and unmarked pixels
 * blend. Fills and lines are cut to the clip first, then lock the buffer from their first row and
 * step through memory by its stride, while a span is checked against the buffer's size alone.
 * Opaque colours are stored as whole words; translucent ones go through the blend primitives, with
 * inline and vector shortcuts for unmarked pixels. blendPixel picks the rule for a pair of pixels
 * by their marks. Setting the clip must come before any fill or line, since it starts empty.
 */
#include "graphics/GfPainter.h"

#include "graphics/GfBuffer.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterPixel.h"
#include "graphics/GfPainterRowLock.h"
#include "graphics/GfPainterVector.h"

#include <algorithm>
#include <cstdlib>

using namespace gfpixel;

namespace {

constexpr GfRgb c_markBit = 0x1;

// d + (((s - d) x a) >> 8), signed.
int mix(int s, int d, int a)
{
    // The shift rounds down, also for negative differences: s 0, d 255, a 128 gives 255 - 128 =
    // 127. Even a = 255 stops short of s, as s 255 over d 0 gives 254, so opaque pixels have to be
    // stored rather than mixed.
    return d + (((s - d) * a) >> 8);
}

} // namespace

GfPainter::GfPainter(GfBuffer* buffer)
    : m_invalid(buffer == nullptr)
    , m_buffer(buffer)
{
    // Without a buffer the size stays 0 and m_invalid makes fillRect return early.
    if (buffer != nullptr) {
        m_width = buffer->getWidth();
        m_height = buffer->getHeight();
    }
}

void GfPainter::setClip(const GfRect& rect)
{
    m_clipRect = rect;
    m_clipX = rect.left;
    m_clipY = rect.top;
    // right and bottom are inclusive, so a rect from 10 to 19 is 10 wide.
    m_clipWidth = rect.right + 1 - rect.left;
    m_clipHeight = rect.bottom + 1 - rect.top;
    // On a painter 100 wide, a rect from 90 to 119 is cut to width 10 and right becomes 99. A
    // start past the edge gives width 0 and a right one below left, which is how an empty rect is
    // kept.
    if (m_clipX + m_clipWidth > m_width) {
        m_clipWidth = std::max(0, m_width - m_clipX);
        m_clipRect.right = m_clipX - 1 + m_clipWidth;
    }
    if (m_clipY + m_clipHeight > m_height) {
        m_clipHeight = std::max(0, m_height - m_clipY);
        m_clipRect.bottom = m_clipY - 1 + m_clipHeight;
    }
}

GfRgb GfPainter::greyOf(GfRgb colour)
{
    // The weights add up to 32, hence the shift by 5. Full red gives 11 x 255 >> 5 = 87, then 86,
    // because clearing bit 0 keeps the grey from counting as marked.
    const int g = ((11 * channel(colour, 16) + 16 * channel(colour, 8) + 5 * channel(colour, 0)) >> 5) & 0xFE;
    const int alpha = isMarked(colour) ? 0xFF : channel(colour, 24);
    return pack(alpha, g, g, g);
}

uint8_t GfPainter::pixelAlpha(const GfRgb* pixel)
{
    return isMarked(*pixel) ? 0xFF : uint8_t(*pixel >> 24);
}

void GfPainter::blendPixel(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    // The source is tested first, so a pair with both pixels marked goes to blendMarkedSource,
    // which deals with the destination's mark itself.
    if (isMarked(*src)) {
        blendMarkedSource(a, src, dst);
        return;
    }
    if (isMarked(*dst)) {
        blendOntoMarked(a, src, dst);
        return;
    }
    // The destination keeps its alpha, and clearing blue's bit 0 stops the mixed value from
    // turning into a mark by chance.
    const GfRgb s = *src;
    const GfRgb d = *dst;
    *dst = pack(channel(d, 24), mix(channel(s, 16), channel(d, 16), a), mix(channel(s, 8), channel(d, 8), a),
        mix(channel(s, 0), channel(d, 0), a) & 0xFE);
}

void GfPainter::blendOntoMarked(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    const GfRgb s = *src;
    const GfRgb d = *dst;
    const int dA = channel(d, 24);
    // Nothing to mix with yet: the source colour is taken over with a as its alpha. Red and green
    // keep the destination's low bits, and the pixel stays marked.
    if (dA == 0) {
        *dst = pack(a, (channel(s, 16) & 0xFE) | (channel(d, 16) & 1), (channel(s, 8) & 0xFE) | (channel(d, 8) & 1),
            channel(s, 0) | 1);
        return;
    }
    if (dA == 255) {
        // The pixel is no longer marked.
        const auto over = [a](int sc, int dc) { return (dc & 0xFE) + (((sc - (dc & 0xFE)) * a) >> 8); };
        *dst = pack(0, over(channel(s, 16), channel(d, 16)), over(channel(s, 8), channel(d, 8)),
            over(channel(s, 0), channel(d, 0)) & 0xFE);
        return;
    }
    // The alphas combine and the colours are weighted by them. With dA 128 and a 128, nA is 128 +
    // 64 = 192 and k is 64; a source channel of 200 over 100 gives (96 x 64 + 128 x 200) / 192 =
    // 165, cut to 160. dA is at least 1 here, so nA can't be 0 in the division.
    const int nA = (dA + ((a * (255 - dA) + 128) >> 8)) & 0xFF;
    const int k = std::abs(nA - a);
    const auto value
        = [a, k, nA](int sc, int dc) { return int(unsigned((dc & 0xF8) * k + a * sc) / unsigned(nA)) & ~7; };
    *dst = pack(nA, value(channel(s, 16), channel(d, 16)) | (channel(d, 16) & 1),
        value(channel(s, 8), channel(d, 8)) | (channel(d, 8) & 1), value(channel(s, 0), channel(d, 0)) | 1);
}

void GfPainter::blendMarkedSource(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    const GfRgb s = *src;
    GfRgb d = *dst;
    const int sA = channel(s, 24);
    // A marked destination is first weighted by its own alpha, as if laid over black, so that the
    // mix below can treat both kinds alike.
    if (isMarked(d)) {
        const int dA = channel(d, 24);
        const auto weigh = [dA](int dc) { return ((dc & 0xFE) * dA) >> 8; };
        d = pack(dA, weigh(channel(d, 16)), weigh(channel(d, 8)), weigh(channel(d, 0)));
    }
    // p is the part of a that the source's alpha leaves open, q the part it covers. With a 255 and
    // sA 128 they are 127 and 128, and the pixel stays marked with alpha 255 - 127 = 128. With sA
    // 255, p is 0 and the result is unmarked.
    const int p = ((a * (255 - sA) + 128) >> 8) & 0xFF;
    const int q = ((a * sA + 128) >> 8) & 0xFF;
    const auto over = [q](int sc, int dc) { return dc + ((((sc & 0xFE) - dc) * q) >> 8); };
    const int r = over(channel(s, 16), channel(d, 16));
    const int g = over(channel(s, 8), channel(d, 8));
    const int b = over(channel(s, 0), channel(d, 0));
    if (p != 0)
        *dst = pack(255 - p, (r & ~1) | (channel(s, 16) & 1), (g & ~1) | (channel(s, 8) & 1), b | 1);
    else
        *dst = pack(0, r, g, b & ~1);
}

void GfPainter::fillRect(const GfRect& rect, GfRgb colour, uint8_t opacity)
{
    fillRect(rect.left, rect.top, rect.width(), rect.height(), colour, opacity);
}

void GfPainter::fillRect(int x, int y, int width, int height, GfRgb colour, uint8_t opacity)
{
    if (m_invalid)
        return;
    if (m_grey)
        colour = greyOf(colour);
    GfPainterArea area { x, y, 0, 0, width, height };
    if (!area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    // Full opacity skips the product, which would turn 255 x 255 >> 8 into 254 and lose the opaque
    // path below.
    const int alpha = opacity == 255 ? pixelAlpha(&colour) : (opacity * pixelAlpha(&colour)) >> 8;
    GfPainterRowLock lock(m_buffer, area.y);
    GfRgb* row = lock.row();
    if (row == nullptr || alpha == 0)
        return;
    const int stride = m_buffer->getStride();
    for (int j = 0; j < area.height; ++j, row = GfPainterRowLock::next(row, stride)) {
        GfRgb* pixel = row + area.x;
        if (alpha == 255) {
            gfvec::fillRow(pixel, area.width, colour);
        } else if (m_ownPrimitives && !isMarked(colour)) {
            for (int i = 0; i < area.width;) {
                // Groups at a time, and pixel by pixel where a group holds a marked one.
                i += gfvec::blendFillRow(pixel + i, area.width - i, colour, uint32_t(alpha));
                // This loop takes at least one pixel while any are left, so the outer loop moves
                // on even when blendFillRow does none. It stops after one group to give the vector
                // loop another try.
                for (const int end = std::min(i + gfvec::c_group, area.width); i < end; ++i) {
                    const GfRgb d = pixel[i];
                    if (isMarked(d))
                        blendOntoMarked(uint8_t(alpha), &colour, pixel + i);
                    else
                        pixel[i] = blendPlain(uint32_t(alpha), colour, d);
                }
            }
        } else {
            // Marked colours and replaced primitives come here, where each pixel passes through
            // the virtual blendPixel.
            for (int i = 0; i < area.width; ++i)
                blendPixel(uint8_t(alpha), &colour, pixel + i);
        }
    }
}

// step counts pixels, not bytes: 1 along a row, a whole row's worth down a column. A marked colour
// is stored as it is, whatever its alpha byte says.
void GfPainter::drawRun(GfRgb* pixel, int count, int step, GfRgb colour)
{
    const int alpha = channel(colour, 24);
    if (isMarked(colour) || alpha == 255) {
        for (int i = 0; i < count; ++i, pixel += step)
            *pixel = colour;
    } else if (alpha != 0) {
        for (int i = 0; i < count; ++i, pixel += step)
            blend(uint8_t(alpha), &colour, pixel);
    }
}

void GfPainter::drawHLine(int x, int y, int width, GfRgb colour)
{
    GfPainterArea area { x, y, 0, 0, width, 1 };
    if (m_buffer == nullptr || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    GfPainterRowLock lock(m_buffer, area.y);
    if (lock.row() != nullptr)
        drawRun(lock.row() + area.x, area.width, 1, colour);
}

void GfPainter::drawVLine(int x, int y, int height, GfRgb colour)
{
    GfPainterArea area { x, y, 0, 0, 1, height };
    if (m_buffer == nullptr || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    GfPainterRowLock lock(m_buffer, area.y);
    if (lock.row() != nullptr)
        drawRun(lock.row() + area.x, area.height, m_buffer->getStride() / int(sizeof(GfRgb)), colour);
}

void GfPainter::fillSpan(int start, int count, GfRgb colour)
{
    // start indexes the memory row after row, with any padding at the row ends counted. At a
    // stride of 2560 bytes and 480 rows there are 307200 pixels, so 10 from 307190 still fit and
    // 11 do not.
    if (m_buffer == nullptr || count <= 0 || start < 0)
        return;
    // The caller keeps the run inside the buffer; a run that is not is dropped
    // rather than written past the memory.
    const int64_t pixels = int64_t(m_buffer->getStride() / int(sizeof(GfRgb))) * m_buffer->getHeight();
    if (int64_t(start) + count > pixels)
        return;
    GfBuffer::PixelLock memory(*m_buffer);
    if (GfRgb* base = memory.get())
        drawRun(base + start, count, 1, colour);
}
