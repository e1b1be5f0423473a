#include "graphics/GfPainter.h"

#include "graphics/GfBuffer.h"

#include <algorithm>

namespace {

constexpr GfRgb c_markBit = 0x1; // bit 0 of blue: the painters' per-pixel mark

uint32_t channel(GfRgb colour, int shift)
{
    return (colour >> shift) & 0xFF;
}

// d + (a * (s - d)) >> 8, in the signed arithmetic the formula means.
uint32_t mix(uint32_t s, uint32_t d, uint32_t a)
{
    return static_cast<uint32_t>(static_cast<int>(d) + ((static_cast<int>(a) * (static_cast<int>(s) - static_cast<int>(d))) >> 8)) & 0xFF;
}

} // namespace

GfPainter::GfPainter(GfBuffer* buffer) : m_invalid(buffer == nullptr), m_buffer(buffer)
{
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
    m_clipWidth = rect.right + 1 - rect.left;
    m_clipHeight = rect.bottom + 1 - rect.top;
    if (m_clipX + m_clipWidth > m_width) {
        m_clipWidth = std::max(0, m_width - m_clipX);
        m_clipRect.right = m_clipX + m_clipWidth - 1;
    }
    if (m_clipY + m_clipHeight > m_height) {
        m_clipHeight = std::max(0, m_height - m_clipY);
        m_clipRect.bottom = m_clipY + m_clipHeight - 1;
    }
}

void GfPainter::fillRect(const GfRect& rect, GfRgb colour, uint8_t alpha)
{
    fillRect(rect.left, rect.top, rect.width(), rect.height(), colour, alpha);
}

void GfPainter::fillRect(int x, int y, int width, int height, GfRgb colour, uint8_t alpha)
{
    if (m_invalid || alpha == 0)
        return;
    const int left = std::max({x, m_clipX, 0});
    const int top = std::max({y, m_clipY, 0});
    const int right = std::min({x + width, m_clipX + m_clipWidth, m_width});
    const int bottom = std::min({y + height, m_clipY + m_clipHeight, m_height});
    if (left >= right || top >= bottom)
        return;
    if (m_grey)
        colour = greyOf(colour);
    GfRgb* base = m_buffer->lockMemBuf();
    if (base == nullptr) {
        m_buffer->unlockMemBuf();
        return;
    }
    const uint32_t a = (pixelAlpha(&colour) * (alpha + 1u)) >> 8;
    for (int row = top; row < bottom; ++row) {
        GfRgb* pixel = m_buffer->scanLine(base, row);
        for (int column = left; column < right; ++column)
            blendPixel(static_cast<uint8_t>(a), &colour, pixel + column);
    }
    m_buffer->unlockMemBuf();
}

GfRgb GfPainter::greyOf(GfRgb colour)
{
    const uint32_t g = ((11 * channel(colour, 16) + 16 * channel(colour, 8) + 5 * channel(colour, 0)) >> 5) & 0xFE;
    const uint32_t alpha = (colour & c_markBit) ? 0xFF : channel(colour, 24);
    return (alpha << 24) | (g << 16) | (g << 8) | g;
}

uint8_t GfPainter::pixelAlpha(const GfRgb* pixel)
{
    return (*pixel & c_markBit) ? 0xFF : static_cast<uint8_t>(*pixel >> 24);
}

void GfPainter::blendPixel(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    if (*src & c_markBit) {
        blendMarked(a, src, dst);
        return;
    }
    if (*dst & c_markBit) {
        blendTranslucent(a, src, dst);
        return;
    }
    if (a == 0xFF) {
        *dst = (*src & ~c_markBit) | (*dst & 0xFF000000);
        return;
    }
    const uint32_t r = mix(channel(*src, 16), channel(*dst, 16), a);
    const uint32_t g = mix(channel(*src, 8), channel(*dst, 8), a);
    const uint32_t b = mix(channel(*src, 0), channel(*dst, 0), a) & 0xFE;
    *dst = (*dst & 0xFF000000) | (r << 16) | (g << 8) | b;
}

void GfPainter::blendTranslucent(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    // The plain mix, the destination's alpha raised by the source's share.
    const uint32_t dA = channel(*dst, 24);
    const uint32_t alpha = dA + (((255 - dA) * a) >> 8);
    const uint32_t r = mix(channel(*src, 16), channel(*dst, 16), a);
    const uint32_t g = mix(channel(*src, 8), channel(*dst, 8), a);
    const uint32_t b = mix(channel(*src, 0), channel(*dst, 0), a) | c_markBit;
    *dst = (alpha << 24) | (r << 16) | (g << 8) | b;
}

void GfPainter::blendMarked(uint8_t a, const GfRgb* src, GfRgb* dst)
{
    if (a == 0xFF) {
        *dst = *src;
        return;
    }
    const uint32_t r = mix(channel(*src, 16), channel(*dst, 16), a);
    const uint32_t g = mix(channel(*src, 8), channel(*dst, 8), a);
    const uint32_t b = mix(channel(*src, 0), channel(*dst, 0), a) | c_markBit;
    *dst = (*dst & 0xFF000000) | (r << 16) | (g << 8) | b;
}
