// Touch routing of the panel: each touch is hit-tested once, at its press; a
// press on a button is held back for the hit delay (150 ms) so that a drag
// can still become a scroll of the container, and is dropped when the finger
// moves 60 pixels or more first; every later move and the release go to the
// views of the press. A touch on a sleeping display only wakes it.
//
// The touch id of an event is the third word of its point; TouchTable maps
// it onto one of ten slots, and an id it refuses is dropped here. A hit
// delay names its slot: the timer's event (HitDelay) carries the slot in
// its point, the early-delivery event (DragStep) the touch id.
//
// Only the event-loop thread runs the router.
#pragma once

#include "event/MouseEvent.h"
#include "ui/panel/TouchTable.h"

#include <atomic>

class View;

// What routing needs of the panel and the page on screen.
class TouchRouterHost {
public:
    struct Hit {
        View* target = nullptr;
        View* container = nullptr;
        // The target takes the press at once (a subpage viewer); no container.
        bool immediate = false;
        // The target takes the touch for itself (a bar being dragged).
        bool takesTouch = false;
    };

    virtual ~TouchRouterHost() = default;

    virtual bool displayInactive() = 0;
    // Wakes the display and restarts the countdowns.
    virtual void noteUserActivity() = 0;
    // The views under a point of the current page view; none without one.
    virtual Hit hitTest(const EventPoint& point) = 0;
    virtual void deliver(View* target, const MouseEvent& event) = 0;
    // The container hook of a page view.
    virtual void userActivity(View* container, const MouseEvent& event) = 0;
    virtual void startHitDelay(int slot) = 0;
    virtual void stopHitDelay(int slot) = 0;
    // A sleep asked for while a finger was down: true once, at the release.
    virtual bool takeSleepPending() { return false; }
    virtual void displaySleep() { }
    // The page-transition thread and the gesture recogniser.
    virtual void sendToTransition(const MouseEvent& event) { (void)event; }
    virtual void feedGesture(const MouseEvent& event) { (void)event; }
    virtual void resetGesture() { }
    // Posts the gesture-abort event of a touch: handled on the event loop
    // after the press, as deliverHeldNow.
    virtual void abortGesture(int touchId) { (void)touchId; }
};

class TouchRouter {
public:
    static constexpr uint32_t c_hitDelayMs = 150;
    static constexpr double c_cancelDistance = 60.0;

    explicit TouchRouter(TouchRouterHost& host)
        : m_host(host)
    {
    }

    void press(const MouseEvent& event);
    void move(const MouseEvent& event);
    void release(const MouseEvent& event);
    // The hit delay of the slot is over (HitDelay).
    void hitDelayOver(int slot);
    // Deliver a held press now (DragStep): a popup drag or a subpage view
    // decided.
    void deliverHeldNow(int touchId);

    const TouchTable& table() const { return m_table; }
    // A finger or button is down; read from other threads too.
    bool touchDown() const { return m_touchDown.load(); }

private:
    void deliverBoth(const TouchTable::Entry& entry, const MouseEvent& event);
    void deliverHeld(int slot);
    // The gesture recogniser sees a touch only when no other one is held.
    void feedGestureFor(int slot, const MouseEvent& event);

    TouchRouterHost& m_host;
    TouchTable m_table;
    std::atomic<bool> m_touchDown { false };
    View* m_hoverView = nullptr;
};
