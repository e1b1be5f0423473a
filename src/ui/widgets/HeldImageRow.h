// A row of an image's pixels taken with scanLine for one scope, and the
// unlockMemBuf that goes with it when the row came (a null row locked
// nothing, so it gives nothing back).
#pragma once

#include "graphics/GfImage.h"

class HeldImageRow {
public:
    HeldImageRow(const GfImage& image, int y)
        : m_image(image)
        , m_row(image.scanLine(y))
        , m_held(m_row != nullptr)
    {
    }
    ~HeldImageRow() { release(); }
    HeldImageRow(const HeldImageRow&) = delete;
    HeldImageRow& operator=(const HeldImageRow&) = delete;

    // The row's first byte, or null.
    unsigned char* get() const { return m_row; }
    // Gives the pixels back before the scope ends.
    void release()
    {
        if (m_held) {
            m_held = false;
            m_image.unlockMemBuf();
        }
    }

private:
    const GfImage& m_image;
    unsigned char* m_row;
    bool m_held;
};
