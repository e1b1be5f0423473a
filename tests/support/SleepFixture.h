// The sleep manager's surroundings for tests: a platform whose power manager
// answers the power source the test chooses, a host that counts the panel
// actions, timers of its own on a clock the test moves, all under a fresh
// system root.
#pragma once

#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "phal/SleepManager.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"
#include "support/TestHost.h"
#include "support/TestTimers.h"

#include <filesystem>

class ChosenPower : public PowerManager {
public:
    bool isOnExternalPower() override { return m_external; }
    bool m_external = true;
};

class SleepFixture : public SysRootTest {
protected:
    void SetUp() override
    {
        m_phal.m_power = &m_power;
        PHALKeeper::getInstance()->setPhal(&m_phal);
        std::filesystem::create_directories(sysroot.path("/proc/power"));
    }
    void TearDown() override { PHALKeeper::getInstance()->setPhal(nullptr); }
    static void ticks(SleepManager& s, int count)
    {
        for (int i = 0; i < count; ++i)
            s.runStateMachine();
    }
    // Past the 60 ticks of the start-up delay.
    static void started(SleepManager& s) { ticks(s, SleepManager::c_startupTicks); }
    void advance(uint64_t ms) { m_timers.advance(ms); }
    std::string powerState() { return sysroot.read(SleepManager::c_powerStatePath); }

    TestTimers m_timers;
    TestHost m_host;
    ChosenPower m_power;
    FakePhal m_phal;
};
