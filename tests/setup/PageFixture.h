// A setup object for page tests: the pages a test gives it, a recording host,
// fresh settings, driven timers and a fake platform.
#pragma once

#include "base/TimerManager.h"
#include "core/App.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/RecordingSetupHost.h"
#include "setup/Setup.h"
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class PageSetup : public Setup {
public:
    PageSetup(SetupHost& host, LocalInfo* settings, TimerManager* timers)
        : Setup(host, *settings, *timers, SetupServices::of(*App::getInstance()))
    {
    }
    ~PageSetup() override { timerStopAll(); }
    SetupPageManager* getSetupPage(SetupPageId id) override { return pages[static_cast<size_t>(id)].get(); }

    std::array<std::unique_ptr<SetupPageManager>, static_cast<size_t>(SetupPageId::Count)> pages;
};

inline std::atomic<uint64_t> g_pageNow { 0 };

inline uint64_t pageClock()
{
    return g_pageNow.load();
}

class PageFixture : public SysRootTest {
protected:
    using Lines = std::vector<std::string>;

    void SetUp() override
    {
        g_pageNow = 0;
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<PageSetup>(host, &settings, &timers);
    }
    void TearDown() override
    {
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    void press(SetupPageManager& page, uint16_t channel)
    {
        page.checkChannelInput(0, channel, 1, nullptr);
        page.checkChannelInput(0, channel, 0, nullptr);
    }
    // The command lines recorded, without "cmd ".
    Lines commands() const { return record.with("cmd "); }
    bool has(const std::string& line) const { return record.count(line) != 0; }

    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    FakePhal phal;
    TimerManager timers { pageClock };
    std::unique_ptr<PageSetup> setup;
};
