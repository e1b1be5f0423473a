/*
 * Checks how TouchTable gives a touch id one of its ten slots and takes it back. A press claims a
 * slot, the same id finds it again until endTouch, and an id without one is answered with -1. The
 * slot also numbers the hit-delay timer.
 */
#include "ui/panel/TouchTable.h"

#include <gtest/gtest.h>

namespace {

TEST(TouchTableTest, SingleTouchIdsKeepTheirOwnSlot)
{
    TouchTable table;
    EXPECT_EQ(table.slotForPress(0), 0);
    EXPECT_EQ(table.slotForPress(3), 3);
    EXPECT_EQ(table.slotForPress(0), 0); // a repeated press of a known touch
    EXPECT_EQ(table.slotOf(3), 3);
}

TEST(TouchTableTest, MultiTouchTrackingIdsAboveNineMapToFreeSlots)
{
    TouchTable table;
    EXPECT_EQ(table.slotForPress(0), 0);
    // 57 is no slot number, so it gets the lowest free slot: 0 is in use, which leaves 1.
    const int slot = table.slotForPress(57);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(table.slotOf(57), 1);
    EXPECT_EQ(table.slotForPress(1), 2); // slot 1 is taken by 57
    table.endTouch(slot);
    EXPECT_EQ(table.slotOf(57), -1);
    EXPECT_EQ(table.slotForPress(1000), 1);
}

TEST(TouchTableTest, RefusedIdsGetNoSlot)
{
    TouchTable table;
    EXPECT_EQ(table.slotForPress(-1), -1);
    EXPECT_EQ(table.slotOf(-5), -1);
    EXPECT_EQ(table.slotOf(4), -1); // a release of a touch that never pressed
    for (int id = 100; id < 100 + TouchTable::c_slots; ++id) {
        EXPECT_GE(table.slotForPress(id), 0);
    }
    EXPECT_EQ(table.slotForPress(200), -1); // an eleventh finger
    // One below the first slot and one past the last: both are ignored.
    table.endTouch(-1);
    table.endTouch(TouchTable::c_slots);
}

TEST(TouchTableTest, EndingATouchClearsItsHoldAndHeldPress)
{
    TouchTable table;
    const int slot = table.slotForPress(12);
    TouchTable::Entry& entry = table.entry(slot);
    entry.state = TouchTable::TouchState::Held;
    entry.immediate = true;
    entry.heldPress = std::make_unique<MouseEvent>(MouseEvent::TouchPress, EventPoint { 1, 2, 12 }, 1u);
    table.setHeldSlot(slot);
    // The entry is reset in place, so the reference taken above still shows its new state.
    table.endTouch(slot);
    EXPECT_EQ(table.heldSlot(), -1);
    EXPECT_EQ(entry.state, TouchTable::TouchState::Idle);
    EXPECT_FALSE(entry.hasViews());
    EXPECT_EQ(entry.heldPress, nullptr);
}

TEST(TouchTableTest, HitDelayTimersNameTheirSlot)
{
    EXPECT_EQ(TouchTable::hitDelayTimerId(0), 3333);
    // 3342 - 3333 = 9, the last slot; 3343 is already outside.
    EXPECT_EQ(TouchTable::slotOfTimer(3342), 9);
    EXPECT_EQ(TouchTable::slotOfTimer(3343), -1);
    EXPECT_EQ(TouchTable::slotOfTimer(1111), -1);
}

} // namespace
