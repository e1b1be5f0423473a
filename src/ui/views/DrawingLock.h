// Holds the graphics engine's drawing lock (its paint mutex) for one scope:
// while it is held no pass paints, so the view tree and the popups' effect
// state can change as one step. Recursive.
#pragma once

#include "graphics/GfGraphic.h"

#include <source_location>

class DrawingLock {
public:
    explicit DrawingLock(std::source_location where = std::source_location::current())
    {
        GfGraphic::getInstance()->takePaintMutex(
            where.file_name(), static_cast<int>(where.line()), where.function_name());
    }
    ~DrawingLock() { GfGraphic::getInstance()->givePaintMutex(); }
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;
};
