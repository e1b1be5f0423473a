/*
 * Ties touch ids to slots from press to release. slotForPress() claims an entry by storing the id
 * in it, slotOf() finds it again by a search, and endTouch() clears it for the next touch. A
 * negative stored id marks a free slot.
 */
#include "ui/panel/TouchTable.h"

#include "base/Logger.h"

int TouchTable::slotForPress(int trackingId)
{
    if (trackingId < 0) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "TouchTable::slotForPress: touch id %d refused", trackingId);
        return -1;
    }
    if (int known = slotOf(trackingId); known >= 0) {
        return known;
    }
    int slot = -1;
    // Id 3 takes slot 3 when that is free; id 12, or id 3 when its slot is taken, gets the lowest
    // free one.
    if (trackingId < c_slots && m_entries[trackingId].trackingId < 0) {
        slot = trackingId;
    } else {
        for (int i = 0; i < c_slots && slot < 0; ++i) {
            if (m_entries[i].trackingId < 0) {
                slot = i;
            }
        }
    }
    if (slot < 0) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "TouchTable::slotForPress: no free slot for touch id %d", trackingId);
        return -1;
    }
    m_entries[slot].trackingId = trackingId;
    return slot;
}

int TouchTable::slotOf(int trackingId) const
{
    if (trackingId < 0) {
        return -1;
    }
    for (int i = 0; i < c_slots; ++i) {
        if (m_entries[i].trackingId == trackingId) {
            return i;
        }
    }
    return -1;
}

void TouchTable::endTouch(int slot)
{
    if (slot < 0 || slot >= c_slots) {
        return;
    }
    Entry& entry = m_entries[slot];
    entry.clearViews();
    entry.state = TouchState::Idle;
    entry.heldPress.reset();
    entry.trackingId = -1;
    // Another slot may be the held one by now, so only this slot's own mark is cleared.
    if (m_heldSlot == slot) {
        m_heldSlot = -1;
    }
}

int TouchTable::slotOfTimer(int timerId)
{
    // Timer 3337 gives slot 4; 3343 gives 10, which is outside the table, so -1.
    const int slot = timerId - c_hitDelayTimerBase;
    return slot >= 0 && slot < c_slots ? slot : -1;
}
