// The panel's per-finger touch records: which view gets a touch, which
// container gets it as well, whether its press is held back for the hit
// delay, and the held press itself. The table has ten slots; the touch
// input's tracking ids are any non-negative numbers (multi-touch ids grow
// past 9), so a press maps its id onto a slot (the slot of the same number
// when that one is free) and the release gives the slot back. An id that
// is negative, or new while every slot is taken, or unknown on a move or a
// release, gets no slot: the event is refused, and nothing is ever written
// outside the table.
//
// Only the event-loop thread uses the table.
#pragma once

#include "event/MouseEvent.h"

#include <array>
#include <cstdint>
#include <memory>

class View;

class TouchTable {
public:
    static constexpr int c_slots = 10;
    static constexpr int c_hitDelayTimerBase = 3333;

    enum class TouchState : uint32_t { Idle = 0, Held = 1, Delivered = 2, Cancelled = 3 };

    struct Entry {
        View* target = nullptr;
        View* container = nullptr;
        // The target wants the press at once; the container gets nothing.
        bool immediate = false;
        TouchState state = TouchState::Idle;
        std::unique_ptr<MouseEvent> heldPress;
        int trackingId = -1;

        bool hasViews() const { return target != nullptr || container != nullptr || immediate; }
        void clearViews()
        {
            target = nullptr;
            container = nullptr;
            immediate = false;
        }
    };

    // The slot of a pressing touch: its own when the id is known already,
    // else a free one; -1 refuses the press.
    int slotForPress(int trackingId);
    // The slot of a known touch; -1 when none holds the id.
    int slotOf(int trackingId) const;
    // The touch has ended: its slot is free again (its state back to idle).
    void endTouch(int slot);

    // slot must be one of 0..9 (as slotForPress and slotOf return).
    Entry& entry(int slot) { return m_entries[slot]; }
    const Entry& entry(int slot) const { return m_entries[slot]; }

    // The one slot whose press is held back; -1 for none.
    int heldSlot() const { return m_heldSlot; }
    void setHeldSlot(int slot) { m_heldSlot = slot; }

    static int hitDelayTimerId(int slot) { return c_hitDelayTimerBase + slot; }
    // The slot of a hit-delay timer id; -1 for another timer.
    static int slotOfTimer(int timerId);

private:
    std::array<Entry, c_slots> m_entries;
    int m_heldSlot = -1;
};
