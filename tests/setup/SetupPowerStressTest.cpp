// The power page under concurrent calls, as the program makes them: the
// periodic check on the timer thread, presses on the event loop and refreshes
// from the settings commands. Built once more under ThreadSanitizer.
#include "SetupPowerFakes.h"

#include <thread>

namespace {

TEST_F(PowerPage, ConcurrentChecksPressesAndRefreshesStayConsistent)
{
    std::atomic<bool> stop { false };
    std::thread battery([&] {
        for (int i = 0; !stop && i < 400; ++i) {
            power.level = 10 + i % 40;
            power.docked = i % 7 == 0;
            page->periodicCheck();
        }
    });
    std::thread presses([&] {
        for (int i = 0; !stop && i < 400; ++i) {
            press(*page, i % 2 ? 290 : 293);
            page->updateScreen(0);
        }
    });
    battery.join();
    presses.join();
    stop = true;
    const SetupPower::State state = page->state();
    EXPECT_GE(state, SetupPower::Normal);
    EXPECT_LE(state, SetupPower::JustDocked);
}

} // namespace
