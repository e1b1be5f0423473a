// The setup base with the page managers a test gives it, on a recording host,
// the test's settings and a driven clock.
#pragma once

#include "base/TimerManager.h"
#include "core/App.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/RecordingSetupHost.h"
#include "setup/Setup.h"
#include "support/TempSysRoot.h"

#include <array>
#include <atomic>
#include <memory>

class PagedSetup : public Setup {
public:
    PagedSetup(SetupHost& host, LocalInfo* settings, TimerManager* timers)
        : Setup(host, *settings, *timers, SetupServices::of(*App::getInstance()))
    {
    }
    ~PagedSetup() override
    {
        timerStopAll();
        stopPeriodicSystemCheck();
    }
    SetupPageManager* getSetupPage(SetupPageId id) override { return pages[static_cast<size_t>(id)].get(); }
    template <class Page> Page& page(SetupPageId id) { return static_cast<Page&>(*pages[static_cast<size_t>(id)]); }

    std::array<std::unique_ptr<SetupPageManager>, static_cast<size_t>(SetupPageId::Count)> pages;
};

inline std::atomic<uint64_t> g_pagedSetupNow { 0 };

// The fixture: the platform a test installs (phal), the setup object, and a
// clock that only the test moves.
template <class Platform> class PagedSetupTest : public SysRootTest {
protected:
    void SetUp() override
    {
        g_pagedSetupNow.store(0);
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<PagedSetup>(host, &settings, &timers);
    }
    void TearDown() override
    {
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    // Runs the driven clock on by ms in 25 ms steps, firing what is due.
    void run(uint64_t ms)
    {
        const uint64_t end = g_pagedSetupNow.load() + ms;
        while (g_pagedSetupNow.load() < end) {
            g_pagedSetupNow.fetch_add(25);
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }

    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    Platform phal;
    TimerManager timers { [] { return g_pagedSetupNow.load(); } };
    std::unique_ptr<PagedSetup> setup;
};
