/*
 * Follows a touch from press to release and decides which views get its events. A press takes a
 * table slot and finds its views by a hit test; it is then delivered, or stored and timed where
 * the touch could still become a scroll. The stored press leaves by the timer, by an early
 * request, by the release, or is dropped by a long enough move. The slot's entry carries the state
 * between these calls, and the table's held slot also decides whose events the gesture recogniser
 * sees.
 */
#include "ui/panel/TouchRouter.h"

#include "base/Logger.h"

#include <cmath>

using TouchState = TouchTable::TouchState;

void TouchRouter::deliverBoth(const TouchTable::Entry& entry, const MouseEvent& event)
{
    // Either pointer may be null, so a cancelled touch or one that woke the display reaches no
    // view here.
    if (entry.target != nullptr) {
        m_host.deliver(entry.target, event);
    }
    if (entry.container != nullptr) {
        m_host.userActivity(entry.container, event);
    }
}

void TouchRouter::feedGestureFor(int slot, const MouseEvent& event)
{
    const int held = m_table.heldSlot();
    // With no press held, every slot's events pass; while slot 2 is held, those of slot 0 are kept
    // from the recogniser.
    if (held == slot || held == -1) {
        m_host.feedGesture(event);
    }
}

void TouchRouter::press(const MouseEvent& event)
{
    const int slot = m_table.slotForPress(event.getPoint().z);
    if (slot < 0) {
        return;
    }
    TouchTable::Entry& entry = m_table.entry(slot);
    // The touch that wakes the display keeps its slot but gets no views, so its later moves and
    // its release reach none.
    if (m_host.displayInactive()) {
        m_host.noteUserActivity();
        entry.clearViews();
        entry.state = TouchState::Idle;
        m_table.setHeldSlot(-1);
    } else if (!entry.hasViews()) {
        m_host.noteUserActivity();
        const TouchRouterHost::Hit hit = m_host.hitTest(event.getPoint());
        if (hit.takesTouch) {
            // This only posts an event: by the time deliverHeldNow() handles it, the press has
            // been stored below and can go out without waiting for the delay.
            m_host.abortGesture(event.getPoint().z);
        }
        entry.target = hit.target;
        entry.container = hit.immediate ? nullptr : hit.container;
        entry.immediate = hit.immediate && hit.target != nullptr;
        auto hold = [&] {
            entry.state = TouchState::Held;
            m_table.setHeldSlot(slot);
            // A copy, as the press has to outlive this call until the delay ends.
            entry.heldPress = std::make_unique<MouseEvent>(event);
            m_host.startHitDelay(slot);
        };
        if (entry.target == nullptr && entry.container == nullptr) {
            entry.state = TouchState::Delivered;
        } else if (entry.target == entry.container) {
            // Target and container are the same view, so there is no choice between a click and a
            // scroll to wait for.
            entry.state = TouchState::Delivered;
            deliverBoth(entry, event);
        } else if (entry.immediate) {
            // The container is null here, so no drag can turn into a scroll; the first move ends
            // this hold whatever its distance.
            hold();
            m_host.deliver(entry.target, event);
        } else if (entry.state == TouchState::Idle) {
            hold();
        } else {
            // Reached when an id presses again without a release, for example after a first press
            // that hit no view and was left Delivered.
            deliverBoth(entry, event);
        }
    }
    m_touchDown = true;
    m_host.sendToTransition(event);
    feedGestureFor(slot, event);
}

void TouchRouter::move(const MouseEvent& event)
{
    const int touchId = event.getPoint().z;
    const int slot = m_table.slotOf(touchId);
    if (slot >= 0 && !m_host.displayInactive()) {
        TouchTable::Entry& entry = m_table.entry(slot);
        switch (entry.state) {
        case TouchState::Idle:
        case TouchState::Delivered:
            // Moves go to the target alone; the container hears of the press and the release.
            if (entry.target != nullptr) {
                m_host.deliver(entry.target, event);
            }
            break;
        case TouchState::Held:
            // A later press on another slot has taken over the hold; moves of this touch are
            // ignored while it stays Held.
            if (slot != m_table.heldSlot()) {
                break;
            }
            if (entry.immediate) {
                m_host.stopHitDelay(slot);
                entry.state = TouchState::Delivered;
                m_host.deliver(entry.target, event);
                if (entry.heldPress) {
                    m_host.deliver(entry.target, *entry.heldPress);
                }
                entry.immediate = false;
                entry.container = nullptr;
                entry.heldPress.reset();
                m_table.setHeldSlot(-1);
                m_host.resetGesture();
            } else if (entry.heldPress) {
                const EventPoint& from = entry.heldPress->getPoint();
                const double dx = static_cast<double>(event.getPoint().x) - from.x;
                const double dy = static_cast<double>(event.getPoint().y) - from.y;
                // 36 pixels across and 48 down make exactly 60 and cancel; 36 and 47 make about
                // 59.1 and stay held. With the views cleared, the release cannot reach the button
                // either.
                if (std::sqrt(dx * dx + dy * dy) >= c_cancelDistance) {
                    m_host.stopHitDelay(slot);
                    entry.state = TouchState::Cancelled;
                    entry.clearViews();
                    entry.heldPress.reset();
                    m_table.setHeldSlot(-1);
                }
            }
            break;
        case TouchState::Cancelled:
            break;
        }
    } else if (slot < 0 && !m_host.displayInactive() && touchId >= 0 && touchId < TouchTable::c_slots) {
        // A pointer moving with no press: enter and leave follow it.
        View* under = m_host.hitTest(event.getPoint()).target;
        if (under != m_hoverView) {
            // The old view gets its leave before the new one gets its enter, and the move itself
            // follows to the new one.
            if (m_hoverView != nullptr) {
                m_host.deliver(m_hoverView, MouseEvent(Event::MouseLeave, event.getPoint(), event.getButtons()));
            }
            if (under != nullptr) {
                m_host.deliver(under, MouseEvent(Event::MouseEnter, event.getPoint(), event.getButtons()));
            }
            m_hoverView = under;
        }
        if (m_hoverView != nullptr) {
            m_host.deliver(m_hoverView, event);
        }
    }
    if (!m_touchDown) {
        m_host.noteUserActivity();
    }
    m_host.sendToTransition(event);
    if (slot >= 0) {
        feedGestureFor(slot, event);
    }
}

void TouchRouter::release(const MouseEvent& event)
{
    const int slot = m_table.slotOf(event.getPoint().z);
    if (slot < 0) {
        // A release of a touch that never pressed, or one refused at its press.
        m_touchDown = false;
        return;
    }
    TouchTable::Entry& entry = m_table.entry(slot);
    if (!m_host.displayInactive()) {
        // A tap shorter than the delay: the stored press goes out first, so that the button sees
        // press before release.
        if (entry.state == TouchState::Held && slot == m_table.heldSlot()) {
            m_host.stopHitDelay(slot);
            entry.state = TouchState::Idle;
            m_table.setHeldSlot(-1);
            if (entry.heldPress) {
                deliverBoth(entry, *entry.heldPress);
                entry.heldPress.reset();
            }
            m_host.resetGesture();
        }
        deliverBoth(entry, event);
    }
    // Cleared before a postponed sleep, so touchDown() no longer reports the finger when
    // displaySleep() runs.
    m_touchDown = false;
    if (m_host.takeSleepPending()) {
        m_host.displaySleep();
    }
    m_host.sendToTransition(event);
    feedGestureFor(slot, event);
    // Last, because the steps above still need the entry's views and the held slot.
    m_table.endTouch(slot);
}

void TouchRouter::deliverHeld(int slot)
{
    TouchTable::Entry& entry = m_table.entry(slot);
    entry.state = TouchState::Delivered;
    if (entry.heldPress) {
        deliverBoth(entry, *entry.heldPress);
    } else {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
            "Panel::timerDone()  c_hitDelayTimerId -- Awww snap... delayedEvent is NULL");
    }
    entry.heldPress.reset();
    // A newer press may have become the held one; its mark must stay.
    if (m_table.heldSlot() == slot) {
        m_table.setHeldSlot(-1);
    }
    m_host.resetGesture();
}

void TouchRouter::hitDelayOver(int slot)
{
    // The timer's event can arrive after the touch was released or cancelled; the state is then no
    // longer Held and the event is ignored.
    if (slot >= 0 && slot < TouchTable::c_slots && m_table.entry(slot).state == TouchState::Held) {
        deliverHeld(slot);
    }
}

void TouchRouter::deliverHeldNow(int touchId)
{
    const int slot = m_table.slotOf(touchId);
    if (slot < 0) {
        return;
    }
    // An idle or cancelled touch has nothing to deliver; for a delivered one only the gesture is
    // reset.
    const TouchState state = m_table.entry(slot).state;
    if (state == TouchState::Held) {
        m_host.stopHitDelay(slot);
        deliverHeld(slot);
    } else if (state == TouchState::Delivered) {
        m_host.resetGesture();
    }
}
