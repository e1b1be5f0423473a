// The canvas of a draw test: a buffer of the test's size with the software
// painter on it, and picture(name), the golden comparison of what was drawn
// there (see GoldenImage.h for the references and the files a mismatch
// leaves). A fixture that draws views holds one, or derives from it.
#pragma once

#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"
#include "support/GoldenImage.h"

#include <string>

class DrawCanvas {
public:
    DrawCanvas(int width, int height)
        : buffer(width, height)
    {
    }
    DrawCanvas(const DrawCanvas&) = delete;
    DrawCanvas& operator=(const DrawCanvas&) = delete;

    // The whole buffer in one colour, and the painter's clip over all of it.
    void clear(GfRgb ground)
    {
        buffer.fill(ground);
        painter.setClip({ 0, 0, buffer.getWidth() - 1, buffer.getHeight() - 1 });
    }
    ::testing::AssertionResult picture(const std::string& name, int tolerance = 0)
    {
        return golden::matches(name, buffer, tolerance);
    }

    GfBuffer buffer;
    GfPainter painter { &buffer };
};
