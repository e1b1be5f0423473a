/*
 * Drives the diagnostics page with key presses and direct timer calls, and judges it by the
 * recorded panel commands and by its own counters. The statistics and the event log are real
 * objects shared between test and page: a test raises counters or logs entries, then lets the page
 * draw them. The callback given to the page plays the master link, raising the sent counter and,
 * while answering is true, the received counter too.
 */
#include "setup/SetupDiagnostics.h"

#include "base/EventLogger.h"
#include "settings/StatManager.h"
#include "settings/StatManagerSystem.h"
#include "setup/PageFixture.h"

#include <gtest/gtest.h>

namespace {

// No interface tools: the snapshots stay as they are.
class QuietSystem : public StatManagerSystem {
public:
    int runCommand(const char*) override { return -1; }
    void writeInterfaceReport(const GfString&, const std::string&) override { }
};

class SetupDiagnosticsPage : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Built after the base set-up, because the page is handed *setup; TearDown drops the page
        // first for the same reason.
        page = std::make_unique<SetupDiagnostics>(
            *setup, stats, events, [this] { masterStatus(); }, timers);
    }
    void TearDown() override
    {
        page.reset();
        PageFixture::TearDown();
    }
    // The master link counts each request it sends; an answering master
    // counts a reply.
    void masterStatus()
    {
        stats.incStat(StatManager::MasterStatusMsgSent);
        if (answering)
            stats.incStat(StatManager::MasterStatusMsgRec);
    }
    std::string lastLevel(int level)
    {
        std::string last;
        // The record keeps the whole history, so the last match is the current level; a level that
        // was not set gives an empty string.
        for (const std::string& line : record.with("set " + std::to_string(level) + "="))
            last = line;
        return last;
    }
    // Calls the timer handler directly, so a step takes no real time.
    void step() { page->timerDone(SetupDiagnostics::c_testTimerId); }

    QuietSystem system;
    // Declared after system, which it is constructed with.
    StatManager stats { timers, system };
    EventLogger events;
    bool answering = true;
    std::unique_ptr<SetupDiagnostics> page;
};

TEST_F(SetupDiagnosticsPage, AnAnsweringMasterKeepsTheLinkGreen)
{
    press(*page, 770);
    EXPECT_TRUE(page->isTimerRunning(SetupDiagnostics::c_testTimerId));
    // The key press already sends one request and each step sends another, hence 6 sent, 6
    // received and 0 missed after five steps.
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(lastLevel(114), "0");
    EXPECT_EQ(page->missedCount(), 0u);
    EXPECT_TRUE(has("cmd ^TXT-1039,0,6"));
    EXPECT_TRUE(has("cmd ^TXT-1040,0,6"));
    EXPECT_TRUE(has("cmd ^TXT-1041,0,0"));
}

TEST_F(SetupDiagnosticsPage, ASilentMasterIsCountedStepByStep)
{
    answering = false;
    press(*page, 770);
    // One or two misses give level 1, three or more of them here give level 2.
    const std::vector<std::string> states { "1", "1", "2", "2" };
    for (size_t i = 0; i < states.size(); ++i) {
        step();
        EXPECT_EQ(lastLevel(114), states[i]) << "step " << i + 1;
        // The newest request is not yet judged: after step 1 two requests are sent but one is
        // missed, after step 4 five are sent and four missed.
        EXPECT_EQ(page->missedCount(), i + 1);
        EXPECT_TRUE(has("cmd ^TXT-1039,0," + std::to_string(i + 2)));
        EXPECT_TRUE(has("cmd ^TXT-1041,0," + std::to_string(i + 1)));
    }
    // Stopping also clears the miss count and the sent statistic, so a later run starts from zero.
    press(*page, 771);
    EXPECT_FALSE(page->isTimerRunning(SetupDiagnostics::c_testTimerId));
    EXPECT_EQ(page->missedCount(), 0u);
    EXPECT_EQ(stats.getStatValue(StatManager::MasterStatusMsgSent), 0u);
}

TEST_F(SetupDiagnosticsPage, LateRepliesCancelEarlierMissesButNeverBelowNone)
{
    answering = false;
    press(*page, 770);
    step();
    EXPECT_EQ(page->missedCount(), 1u);
    // Two replies within the next step: the late one cancels the miss.
    stats.incStat(StatManager::MasterStatusMsgRec, 2);
    step();
    EXPECT_EQ(page->missedCount(), 0u);
    EXPECT_EQ(lastLevel(114), "0");
    // Many more replies than misses: the count stays at 0, it does not wrap.
    stats.incStat(StatManager::MasterStatusMsgRec, 5);
    // One request against five replies would come to -4 if simply subtracted.
    step();
    EXPECT_EQ(page->missedCount(), 0u);
}

TEST_F(SetupDiagnosticsPage, NoLogsSayNone)
{
    press(*page, 764);
    EXPECT_TRUE(has("cmd ^TXT-1000,1,No connection logs present"));
    // An empty log still counts as one page.
    EXPECT_TRUE(has("cmd ^TXT-1020,0,1 of 1"));
}

TEST_F(SetupDiagnosticsPage, TenLogsFillTwoPagesNewestFirst)
{
    for (int i = 0; i < 10; ++i)
        events.log(32, "entry %d", i);
    press(*page, 764);
    // pageCount() is the index of the last page, so two pages give 1. A page holds nine lines
    // (addresses 1010 to 1018) and the second number of ^TXT is the page counted from 1: entries 9
    // to 1 fill page 1 and entry 0 goes to page 2.
    EXPECT_EQ(page->pageCount(), 1);
    EXPECT_TRUE(has("cmd ^TXT-1010,1,    entry 9"));
    EXPECT_TRUE(has("cmd ^TXT-1018,1,    entry 1"));
    EXPECT_TRUE(has("cmd ^TXT-1010,2,    entry 0"));
    EXPECT_TRUE(has("cmd ^TXT-1020,0,1 of 2"));
    page->checkRepeatKey(767);
    EXPECT_TRUE(has("set 112=1"));
    EXPECT_TRUE(has("cmd ^TXT-1020,0,2 of 2"));
    record.clear();
    // On the last page the key must draw nothing, which the cleared record shows.
    page->checkRepeatKey(767);
    EXPECT_TRUE(record.lines().empty());
    page->checkRepeatKey(766);
    EXPECT_TRUE(has("cmd ^TXT-1020,0,1 of 2"));
}

TEST_F(SetupDiagnosticsPage, ThePageKeysStepFromThePageTheLevelShows)
{
    for (int i = 0; i < 30; ++i)
        events.log(32, "entry %d", i);
    press(*page, 764);
    EXPECT_EQ(host.m_levels[112], 0);
    // The page's own elements moved the level to the third page.
    host.m_levels[112] = 2;
    // 30 entries at nine a page make four pages; stepping back from level 2 gives level 1, the
    // second page.
    page->checkRepeatKey(766);
    EXPECT_EQ(host.m_levels[112], 1);
    EXPECT_TRUE(has("cmd ^TXT-1020,0,2 of 4"));
    EXPECT_TRUE(record.with("lvl ").empty());
}

TEST_F(SetupDiagnosticsPage, AFullLogFillsSixteenPagesAndSixLines)
{
    for (int i = 0; i < EventLogger::c_capacity; ++i)
        events.log(32, "entry %d", i);
    page->showConnectionLogs();
    // Entry 0 is the oldest and lands on the sixth line of page 17, so the capacity comes to 16 ×
    // 9 + 6 = 150 lines.
    EXPECT_EQ(page->pageCount(), 16);
    EXPECT_TRUE(has("cmd ^TXT-1015,17,    entry 0"));
    EXPECT_EQ(record.with("cmd ^TXT-1016,17,").size(), 0u);
}

TEST_F(SetupDiagnosticsPage, ClearingTheLogsEmptiesEveryPage)
{
    events.log(32, "entry");
    page->clearConnectionLogs();
    EXPECT_EQ(events.getLogCount(), 0);
    // The last line of the last page is checked, which shows that clearing reaches beyond the one
    // page that was in use.
    EXPECT_TRUE(has("cmd ^TXT-1008,17,"));
    EXPECT_TRUE(has("cmd ^TXT-1000,1,No connection logs present"));
}

TEST_F(SetupDiagnosticsPage, StatisticsShowTotalsAndWindows)
{
    stats.incStat(StatManager::VorpMsgsRecStat, 7);
    stats.incStat(StatManager::BlinkMsgsRecStat, 3);
    press(*page, 768);
    EXPECT_TRUE(has("cmd ^TXT-1021,0,7"));
    EXPECT_TRUE(has("cmd ^TXT-1027,0,3"));
    page->resetStatistics();
    EXPECT_TRUE(has("cmd ^TXT-1021,0,0"));
}

} // namespace
