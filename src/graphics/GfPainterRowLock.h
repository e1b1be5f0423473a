// A buffer row taken with scanLine and the unlock that goes with it, given
// whatever scanLine returned (the blitter buffer holds its mutex from the
// lock on, even when the lock failed).
#pragma once

#include "graphics/GfBuffer.h"

class GfPainterRowLock {
public:
    GfPainterRowLock(GfBuffer* buffer, int y)
        : m_buffer(buffer)
        , m_row(buffer->scanLine(y))
    {
    }
    ~GfPainterRowLock() { m_buffer->unlockMemBuf(); }
    GfPainterRowLock(const GfPainterRowLock&) = delete;
    GfPainterRowLock& operator=(const GfPainterRowLock&) = delete;

    GfRgb* row() const { return m_row; }

    static GfRgb* next(GfRgb* row, int strideBytes)
    {
        return reinterpret_cast<GfRgb*>(reinterpret_cast<unsigned char*>(row) + strideBytes);
    }
    static const GfRgb* next(const GfRgb* row, int strideBytes)
    {
        return reinterpret_cast<const GfRgb*>(reinterpret_cast<const unsigned char*>(row) + strideBytes);
    }

private:
    GfBuffer* m_buffer;
    GfRgb* m_row;
};
