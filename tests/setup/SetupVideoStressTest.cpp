// The video input page under the program's concurrent calls: bargraph levels
// and presses on the event loop, the held-button repeat and the commit timer
// on timer threads. Built once more under ThreadSanitizer.
#include "SetupVideoFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A video card whose state the card thread may change while the page reads it.
class SharedVideoInputs : public PHALVideoRGB {
public:
    static constexpr int c_count = c_rgbAdjustments + c_videoAdjustments;

    int getSlotCount() override { return 4; }
    int getSlotType(uint8_t slot) override { return slot == 0 ? 2 : 0; }
    GfString getSlotName(uint8_t) override { return "Card"; }
    int getAdjustment(uint8_t, int adjustment) override { return m_values.at(adjustment).load(); }
    int getAdjustmentMax(uint8_t, int) override { return 255; }
    void stepAdjustmentUp(uint8_t, int adjustment) override { ++m_values.at(adjustment); }
    void stepAdjustmentDown(uint8_t, int adjustment) override { --m_values.at(adjustment); }
    void setAdjustment(uint8_t, int adjustment, uint8_t value) override { m_values.at(adjustment) = value; }
    void commitSlot(uint8_t) override { ++commits; }
    GfString getModeName(uint8_t, int value) override { return value % 2 ? "Odd" : "Even"; }

    std::atomic<int> commits { 0 };

private:
    std::array<std::atomic<int>, c_count> m_values {};
};

TEST(SetupVideoStress, LevelsHeldButtonsAndTheCommitTimerRunTogether)
{
    VideoRecord record;
    SharedVideoInputs card;
    RecordingVideoOwner owner(record, &card);
    SetupVideo page(owner);
    owner.page = &page;

    page.checkChannelInput(0, 188, 1);
    std::atomic<bool> levelsDone { false };
    std::thread levels([&] {
        for (int i = 0; i < 500; ++i) {
            page.levelInput(0, static_cast<uint16_t>(41 + i % 6), static_cast<uint8_t>(i % 101));
            page.levelInput(0, 50, static_cast<uint8_t>(i % 101));
            if (i % 50 == 0)
                page.refreshSlot(0);
        }
        levelsDone = true;
    });
    std::thread repeat([&] {
        for (int i = 0; i < 500; ++i)
            owner.repeatTick();
    });
    std::thread timer([&] {
        while (!levelsDone.load())
            owner.commitTick();
    });
    levels.join();
    repeat.join();
    timer.join();
    page.checkChannelInput(0, 188, 0);

    // Once the bargraph rests the timer commits a last time and stops.
    for (int tick = 0; tick < 3 && owner.commitTimerRunning(); ++tick)
        owner.commitTick();
    EXPECT_FALSE(owner.commitTimerRunning());
    EXPECT_FALSE(page.commitPending());
    EXPECT_GT(card.commits.load(), 0);
}

}
