// The mouse pointer's position: an event handler for pointer moves that moves
// its rectangle and invalidates the area it leaves and the area it enters,
// so that the next flip paints the pointer at its new place. Moves arrive on
// the event-loop thread; the frame buffer reads the rectangle on the drawing
// thread, so the rectangle is kept under a small lock of its own.
#pragma once

#include "event/EventHandler.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"

#include <mutex>

class IMXCursor : public EventHandler {
public:
    static constexpr int c_width = 16;
    static constexpr int c_height = 25;

    IMXCursor();
    ~IMXCursor() override;

    void event(Event* event) override { handleEvent(event); }
    virtual void handleEvent(Event* event);
    // The pointer picture, c_width x the cursor's height words; null here.
    virtual const GfRgb* getImage() { return nullptr; }

    // Moves the top-left corner to (x, y) and invalidates the bounding box of
    // the old and the new place.
    void moveTo(int x, int y);
    GfRect getRect() const;

protected:
    // For the blitter cursor, whose picture is a row taller.
    explicit IMXCursor(int height);

    int m_width = c_width;
    int m_height;
    int m_hotSpotX = 0;
    int m_hotSpotY = 0;

private:
    mutable std::mutex m_rectMutex;
    GfRect m_rect;
};
