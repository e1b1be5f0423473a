// A frame buffer for tests: the screen is heap memory filled by the software
// copyToScreen, the drawing buffer a plain GfBuffer with a GfPainter, and
// every rectangle handed to the screen is recorded.
#pragma once

#include "graphics/GfFrameBuffer.h"
#include "graphics/GfGraphic.h"
#include "graphics/GfPainter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Stands in for a real display by keeping two pixel buffers, the inherited one as the screen and
// m_drawing as the target of the painter. Copies to the screen go through the base class and are
// then noted, so a test can compare pixels and rectangles.
class MemoryFrameBuffer : public GfFrameBuffer {
public:
    MemoryFrameBuffer(int width, int height)
        : m_drawing(width, height)
        , m_painter(&m_drawing)
    {
        connect(width, height);
    }
    ~MemoryFrameBuffer() override
    {
        // The thread is stopped before the detach and before the members go, since it could still
        // be using the buffer and the painter.
        GfGraphic::getInstance()->stopThread();
        GfGraphic::getInstance()->detachFrameBuffer(this);
    }

    void connectScreen(int width, int height) override { GfBuffer::connect(width, height); }
    void disconnect() override { GfBuffer::disconnect(); }
    void copyToScreen(const GfRect& rect, const GfBuffer* source) override
    {
        // Copy first, record second: a rectangle found in copies() is already on the screen.
        GfFrameBuffer::copyToScreen(rect, source);
        std::lock_guard lock(m_mutex);
        m_copies.push_back(rect);
    }
    GfPainter* getPainter() override { return &m_painter; }
    GfBuffer* getBuffer() override { return &m_drawing; }
    void createTextureBuffer(int, const EglImageDescription*) override { }
    void copyTextureBuffer(int, const TextureRect*) override { }
    void deleteTextureBuffer(int) override { }
    int drawThreadStarted() override { return ++m_started; }
    int drawThreadStopped() override { return ++m_stopped; }

    std::vector<GfRect> copies() const
    {
        std::lock_guard lock(m_mutex);
        return m_copies;
    }
    std::size_t copyCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_copies.size();
    }
    // No bounds check: x and y must lie inside the screen. With a width of 800, pixel (3, 2) is at
    // index 1603.
    GfRgb screenPixel(int x, int y) { return m_pixels[y * m_width + x]; }
    GfRgb drawingPixel(int x, int y) { return drawingAt(x, y); }
    GfBuffer& drawing() { return m_drawing; }

    std::atomic<int> m_started { 0 };
    std::atomic<int> m_stopped { 0 };

private:
    GfRgb drawingAt(int x, int y)
    {
        GfRgb* row = m_drawing.scanLine(y);
        // The pixel is copied out before the buffer is unlocked; a null row reads as 0.
        GfRgb pixel = row ? row[x] : 0;
        m_drawing.unlockMemBuf();
        return pixel;
    }

    // Must stay ahead of m_painter, which is constructed with its address.
    GfBuffer m_drawing;
    GfPainter m_painter;
    mutable std::mutex m_mutex;
    std::vector<GfRect> m_copies;
};
