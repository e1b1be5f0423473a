// The base of every touch controller: a button's view hands each of its
// controllers the same view-relative event, and the controller turns the kinds
// it cares about into one action (a channel, a level, a drag, page flips...).
// Controllers are owned by their view and run on the thread that delivers the
// event; they take no locks of their own.
#pragma once

#include "graphics/GfRect.h"

#include <atomic>

class MouseEvent;

class Controller {
public:
    Controller() = default;
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The body the level-thread pool runs for controllers that follow a
    // finger on a thread of their own.
    virtual void run() { }
    // By event type to press, release, move, enter or leave; nothing while
    // events are ignored.
    virtual void handleMouseEvent(MouseEvent* event);
    // The view's client rectangle, view-relative.
    virtual void setRect(const GfRect& rect) { m_rect = rect; }
    virtual void press(MouseEvent* event) { (void)event; }
    virtual void release(MouseEvent* event) { (void)event; }
    virtual void move(MouseEvent* event) { (void)event; }
    virtual void pointerEnter(MouseEvent* event) { (void)event; }
    virtual void pointerLeave(MouseEvent* event) { (void)event; }

    void setIgnoreEvents(bool ignore) { m_ignoreEvents.store(ignore); }
    const GfRect& getRect() const { return m_rect; }

protected:
    std::atomic<bool> m_ignoreEvents { false };
    GfRect m_rect { 0, 0, -1, -1 };
};
