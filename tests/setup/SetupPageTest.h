// A fixture for one page manager: the base setup object over a recording
// host, fresh settings, a fake platform and timers on a driven clock, under
// a system root of the test's own. The page under test sits in the setup
// object's page table, so the framework's calls (rules, warnings, repeat)
// reach it as in the program.
#pragma once

#include "base/TimerManager.h"
#include "core/App.h"
#include "kv/kvSysRoot.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/RecordingSetupHost.h"
#include "setup/Setup.h"
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class PageTestPhal : public FakePhal {
public:
    bool supportsSip() override { return m_sip; }
    bool isTaveloS() override { return m_taveloS; }

    bool m_sip = true;
    bool m_taveloS = false;
};

class PageTestSetup : public Setup {
public:
    PageTestSetup(SetupHost& host, LocalInfo* settings, TimerManager* timers)
        : Setup(host, *settings, *timers, SetupServices::of(*App::getInstance()))
    {
    }
    ~PageTestSetup() override
    {
        timerStopAll();
        stopPeriodicSystemCheck();
    }
    SetupPageManager* getSetupPage(SetupPageId id) override { return pages[static_cast<size_t>(id)].get(); }
    // Held keys reach the pages as IMXSetup's repeat does.
    void checkRepeatKey(uint16_t channel) override
    {
        for (auto& page : pages) {
            if (page)
                page->checkRepeatKey(channel);
        }
    }
    void timerDone(int id) override
    {
        if (id == c_repeatTimerId && keyCode() != 0) {
            checkRepeatKey(static_cast<uint16_t>(keyCode()));
            timerStart(250, 1, c_repeatTimerId);
            return;
        }
        Setup::timerDone(id);
    }

    std::array<std::unique_ptr<SetupPageManager>, static_cast<size_t>(SetupPageId::Count)> pages;
};

inline std::atomic<uint64_t> g_pageTestNow { 0 };

class SetupPageTest : public SysRootTest {
protected:
    using Lines = std::vector<std::string>;

    void SetUp() override
    {
        g_pageTestNow.store(0);
        // The settings files go to the root's "/opt/qel".
        m_previousData = XmlDataPaths::getInstance()->getDataDirectory();
        XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
        sysroot.write("/opt/qel/user/.keep", "");
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<PageTestSetup>(host, &settings, &timers);
    }
    void TearDown() override
    {
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
        XmlDataPaths::getInstance()->setDataDirectory(m_previousData);
    }
    template <class Page> Page& install(SetupPageId id, std::unique_ptr<Page> page)
    {
        Page& made = *page;
        setup->pages[static_cast<size_t>(id)] = std::move(page);
        return made;
    }
    void press(SetupPageManager& page, uint16_t channel)
    {
        page.checkChannelInput(0, channel, 1, nullptr);
        page.checkChannelInput(0, channel, 0, nullptr);
    }
    // Runs the driven clock on by ms in 25 ms steps, firing what is due.
    void run(uint64_t ms)
    {
        const uint64_t end = g_pageTestNow.load() + ms;
        while (g_pageTestNow.load() < end) {
            g_pageTestNow.fetch_add(25);
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }
    // The last text sent to a button address; "-" when none was.
    std::string text(uint32_t address) const
    {
        const std::string prefix = "^TXT-" + std::to_string(address) + ",0,";
        std::string last = "-";
        for (const std::string& line : record.with("cmd ")) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                last = line.substr(prefix.size());
        }
        return last;
    }
    static uint64_t drivenClock() { return g_pageTestNow.load(); }

    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    PageTestPhal phal;
    TimerManager timers { drivenClock };
    std::unique_ptr<PageTestSetup> setup;

private:
    GfString m_previousData;
};
