#include "graphics/GfFrameBuffer.h"

#include "base/Logger.h"
#include "graphics/GfPainterRowLock.h"

namespace {

constexpr GfRgb c_markBit = 0x1; // bit 0 of blue: the painters' per-pixel mark

} // namespace

void GfFrameBuffer::connect(int width, int height)
{
    connectScreen(width, height);
}

GfRgb GfFrameBuffer::screenPixel(GfRgb pixel)
{
    if ((pixel & c_markBit) == 0)
        return pixel & 0xFFFFFF;
    // A marked pixel keeps two bits of its alpha in bits 2-1 of each channel,
    // so the screen still carries it without an alpha byte.
    return (pixel & 0xF9F9F9) | ((pixel >> 13) & 0x60000) | ((pixel >> 19) & 0x600) | ((pixel >> 25) & 0x6);
}

void GfFrameBuffer::copyToScreen(const GfRect& rect, const GfBuffer* source)
{
    // Both buffers must hold the whole rectangle: the rows are read and
    // written directly.
    auto inside = [&rect](const GfBuffer& buffer) {
        return rect.right < buffer.getWidth() && rect.bottom < buffer.getHeight();
    };
    const bool negative = !rect.isEmpty() && (rect.left < 0 || rect.top < 0);
    if (source == nullptr || negative || !inside(*this) || !inside(*source)) {
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Info, "GfFrameBuffer::copyToScreen Invalid");
        return;
    }
    // An empty rectangle inside the screen is no fault: there is nothing to copy.
    if (rect.isEmpty())
        return;
    // scanLine of the source locks its memory; the source is not changed.
    auto* from = const_cast<GfBuffer*>(source);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        GfPainterRowLock in(from, y);
        GfPainterRowLock out(this, y);
        if (in.row() != nullptr && out.row() != nullptr)
            for (int x = rect.left; x <= rect.right; ++x)
                out.row()[x] = screenPixel(in.row()[x]);
    }
}

int GfFrameBuffer::takeFrameBufferMutex(int)
{
    return 0;
}

void GfFrameBuffer::giveFrameBufferMutex(bool) { }
