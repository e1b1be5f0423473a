// The connection and transfer notifications on driven timers: a three-file
// project batch with its texts, percentages, first-run flag and exit; single
// files in bytes and kilobytes; the lamp's blink and the missed-blink
// watchdog.
#include "setup/SetupNotify.h"
#include "core/App.h"

#include "base/EventLogger.h"
#include "base/TimerManager.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkTestHost.h"
#include "setup/Setup.h"
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using Lines = std::vector<std::string>;

std::atomic<uint64_t> g_now { 0 };

uint64_t drivenClock()
{
    return g_now.load();
}

class NotifySetup : public Setup {
public:
    NotifySetup(SetupHost& host, LocalInfo& settings, TimerManager& timers)
        : Setup(host, settings, timers, SetupServices::of(*App::getInstance()))
    {
    }
    SetupPageManager* getSetupPage(SetupPageId id) override { return id == SetupPageId::Notify ? notify : nullptr; }
    SetupPageManager* notify = nullptr;
};

class SetupNotifyPage : public SysRootTest {
protected:
    void SetUp() override
    {
        g_now.store(0);
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<NotifySetup>(host, settings, timers);
        auto fake = std::make_unique<FakeMasterLink>(record);
        link = fake.get();
        notify = std::make_unique<SetupNotify>(
            *setup, nullptr, std::move(fake),
            [this](const GfString& reason) { record.add("exit " + std::string(reason.c_str())); }, timers);
        setup->notify = notify.get();
    }
    void TearDown() override
    {
        notify.reset();
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    void run(uint64_t ms)
    {
        const uint64_t end = g_now.load() + ms;
        while (g_now.load() < end) {
            g_now.fetch_add(25);
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }
    Lines texts(uint32_t address) { return record.with("cmd ^TXT-" + std::to_string(address) + ",0,"); }

    SetupRecord record;
    NetworkTestHost host { record };
    LocalInfo settings;
    FakePhal phal;
    TimerManager timers { drivenClock };
    std::unique_ptr<NotifySetup> setup;
    FakeMasterLink* link = nullptr;
    std::unique_ptr<SetupNotify> notify;
};

TEST_F(SetupNotifyPage, AProjectBatchShowsEachFileAndEndsTheProgram)
{
    notify->onFTPBatchStart(3);
    EXPECT_EQ(record.with("flip "), (Lines { "__progress" }));
    EXPECT_EQ(texts(161), (Lines { "Download Status: Deleting Files" }));
    EXPECT_EQ(texts(162), (Lines { "Loaded 0 of 3" }));
    for (const char* name : { "dir/a.xml", "b.png", "/c.png" }) {
        notify->onFTPReceiveStart(name, 100);
        notify->onFTPReceiveUpdate(name, 100, 100);
        notify->onFTPReceiveComplete(name, 1);
    }
    EXPECT_EQ(texts(161),
        (Lines { "Download Status: Deleting Files", "Download Status: Loading Files", "Download Status: Loading Files",
            "Download Status: Loading Files" }));
    EXPECT_EQ(texts(163), (Lines { "a.xml", "b.png", "/c.png" }));
    EXPECT_EQ(texts(162), (Lines { "Loaded 0 of 3", "Loaded 1 of 3", "Loaded 2 of 3", "Loaded 3 of 3" }));
    EXPECT_EQ(record.with("lvl 11="), (Lines { "0", "33", "66", "100" }));
    // Files up to 24576 bytes show no per-file progress.
    EXPECT_EQ(record.count("lvl 12=100"), 0u);
    notify->onFTPBatchEnd();
    EXPECT_EQ(texts(161).back(), "Download Status: Complete");
    EXPECT_EQ(settings.get(&LocalRecord::firstRun), 2u);
    run(2975);
    EXPECT_TRUE(record.with("exit ").empty());
    run(25);
    EXPECT_EQ(record.with("exit "), (Lines { "<SetupNotify::onFTPBatchEnd> RZK Download Completed" }));
}

TEST_F(SetupNotifyPage, ABatchWithoutFilesReturnsAndDoesNotExit)
{
    notify->onFTPBatchStart(2);
    notify->onFTPError(4, 7);
    notify->onFTPBatchEnd();
    EXPECT_EQ(record.with("flip "), (Lines { "__progress", "" }));
    run(5000);
    EXPECT_TRUE(record.with("exit ").empty());
    EXPECT_EQ(notify->state(), SetupNotify::Idle);
}

TEST_F(SetupNotifyPage, LargeBatchFilesShowPerFileProgress)
{
    notify->onFTPBatchStart(1);
    notify->onFTPReceiveStart("big.bin", 24577);
    notify->onFTPReceiveUpdate("big.bin", 12000, 24577);
    notify->onFTPReceiveUpdate("big.bin", 12000, 24577);
    notify->onFTPReceiveUpdate("small.bin", 100, 24576);
    EXPECT_EQ(record.with("lvl 12="), (Lines { "0", "48" }));
}

struct SingleRow {
    const char* name;
    uint32_t size;
    const char* counts;
};

class SetupNotifySingle : public SetupNotifyPage, public testing::WithParamInterface<SingleRow> { };

TEST_P(SetupNotifySingle, CompletesInItsUnitAndReturnsAfterShowingIt)
{
    notify->onFTPReceiveStart("f.bin", GetParam().size);
    notify->onFTPReceiveUpdate("f.bin", GetParam().size, GetParam().size);
    notify->onFTPReceiveComplete("f.bin", 1);
    EXPECT_EQ(texts(161).back(), "Download Status: Complete");
    EXPECT_EQ(texts(162).back(), GetParam().counts);
    run(1475);
    EXPECT_EQ(record.with("flip ").back(), "__progress");
    run(25);
    EXPECT_EQ(record.with("flip ").back(), "");
    EXPECT_EQ(notify->state(), SetupNotify::Idle);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupNotifySingle,
    testing::Values(SingleRow { "Bytes", 1023, "Received 1023 of 1023 kBytes" },
        SingleRow { "Kilobytes", 2048, "Received 2 of 2 kBytes" }),
    [](const testing::TestParamInfo<SingleRow>& info) { return info.param.name; });

TEST_F(SetupNotifyPage, PathsAndPercentages)
{
    EXPECT_EQ(std::string(SetupNotify::stripPath("dir/sub/file.png").c_str()), "file.png");
    EXPECT_EQ(std::string(SetupNotify::stripPath("/file.png").c_str()), "/file.png");
    EXPECT_EQ(std::string(SetupNotify::stripPath("dir/").c_str()), "dir/");
    EXPECT_EQ(std::string(SetupNotify::stripPath("file.png").c_str()), "file.png");
    EXPECT_EQ(SetupNotify::percent(0xFFFFFFFFu, 0xFFFFFFFFu), 100u);
    EXPECT_EQ(SetupNotify::percent(0x7FFFFFFFu, 0xFFFFFFFFu), 49u);
    EXPECT_EQ(SetupNotify::percent(5, 0), 0u);
}

TEST_F(SetupNotifyPage, TheLampBlinksAndAMissedBlinkIsReported)
{
    notify->onMasterOnline();
    record.clear();
    notify->onConnectionStatus(2);
    EXPECT_EQ(host.levels[8], 2);
    EXPECT_EQ(record.with("ch 1=").back(), "1");
    run(300);
    EXPECT_EQ(host.levels[8], 1);
    EXPECT_EQ(record.with("ch 1=").back(), "0");
    run(300);
    EXPECT_EQ(host.levels[8], 2);
    EXPECT_EQ(record.with("ch 1=").back(), "1");
    run(14500 - 600 - 25);
    EXPECT_EQ(host.levels[8], 2);
    run(25);
    EXPECT_EQ(host.levels[8], 9);
    EXPECT_EQ(record.with("ch 1=").back(), "0");
    EXPECT_EQ(record.with("set 8="), (Lines { "2", "1", "2", "9" }));
    // The watchdog keeps watching while no report comes.
    run(14500);
    EXPECT_EQ(record.with("set 8="), (Lines { "2", "1", "2", "9", "9" }));
}

TEST_F(SetupNotifyPage, StatusAboveElevenTurnsTheLampOff)
{
    notify->onConnectionStatus(12);
    EXPECT_EQ(record.with("ch 1="), (Lines { "0" }));
    EXPECT_EQ(host.levels[8], 12);
}

TEST_F(SetupNotifyPage, OfflineTimersChangeNothing)
{
    notify->onConnectionStatus(2);
    run(20000);
    EXPECT_EQ(record.with("set 8="), (Lines { "2" }));
}

TEST_F(SetupNotifyPage, OfflineShowsAttemptingVia)
{
    notify->onMasterOnline();
    EXPECT_TRUE(notify->isMasterConnected());
    notify->onMasterOffline(0);
    EXPECT_FALSE(notify->isMasterConnected());
    EXPECT_EQ(texts(27).back(), "Attempting via ");
}

TEST_F(SetupNotifyPage, DisconnectEntriesOfBothPaths)
{
    settings.setMasterMode(1);
    settings.setMasterIp("10.0.0.9");
    link->ip = "10.0.0.7";
    link->system = 3;
    struct Row {
        bool manager;
        std::string entry;
    };
    for (const Row& row : { Row { true, "Disconected from (Sys=3) Master 10.0.0.7 (Ethernet Mode)" },
             Row { false, "Disconnected from (Sys=3) Master 10.0.0.9 (Auto Mode)" } }) {
        SCOPED_TRACE(row.entry);
        link->manager = row.manager;
        notify->onMasterOffline(0);
        EventLogger* events = EventLogger::instance();
        auto last = events->getLog(events->getLogCount() - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(std::string(last->getMessage().c_str()), row.entry);
        EXPECT_EQ(last->getEventId(), 128u);
    }
}

} // namespace
