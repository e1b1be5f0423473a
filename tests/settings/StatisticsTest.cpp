// The statistics registry: counts, the two staggered windows on a fake
// clock, the reset time and the dumps.
#include "StatManagerTestSupport.h"

#include <climits>

namespace {

using namespace stattest;
using S = StatManager;

// Gives the single-case tests a suite of their own. Each test gets a new StatManager at fake time
// 0, so no count carries over.
class StatisticsRegistry : public StatManagerTest { };

// One timeline of single increments and a final read. The times must ascend, since runTo only
// moves the clock forward.
struct WindowRow {
    const char* name;
    std::vector<int> incrementsAt; // seconds after construction
    int readAt;
    uint32_t total;
    uint32_t rolling;
};

class StatisticsWindows : public StatManagerTest, public ::testing::WithParamInterface<WindowRow> { };

// Both windows last 900 seconds, half a length apart: window one restarts at 450 and 1350, window
// two at 900 and 1800. The rolling value comes from the window that has run longer, so after the
// first restarts it covers between 450 and 900 seconds.
TEST_P(StatisticsWindows, RollingValueIsTheWindowRestartedEarlier)
{
    const WindowRow& row = GetParam();
    for (int at : row.incrementsAt) {
        runTo(at);
        stats->incStat(S::VorpMsgsRecStat);
    }
    runTo(row.readAt);
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsRecStat), row.total);
    EXPECT_EQ(stats->getRollingStatValue(S::VorpMsgsRecStat), row.rolling);
}

// In the third row window two has restarted at 900, so the read at 910 shows window one, running
// since 450: of the increments at 10, 20 and 500 it holds only the last. In the fifth row the read
// at 1810 again shows window one, now running since 1350, with the increments at 1400 and 1700.
INSTANTIATE_TEST_SUITE_P(Windows, StatisticsWindows,
    ::testing::Values(WindowRow { "BeforeTheFirstRestartItCountsSinceStart", { 10, 20 }, 400, 2, 2 },
        WindowRow { "WindowOneRestartingStillShowsWindowTwo", { 10, 20 }, 460, 2, 2 },
        WindowRow { "AtFifteenMinutesItCountsSinceSevenAndAHalf", { 10, 20, 500 }, 910, 3, 1 },
        WindowRow { "WindowOnesSecondRestartShowsWindowTwoAgain", { 10, 500, 1000 }, 1360, 3, 1 },
        WindowRow { "AtHalfAnHourItCountsSinceTwentyTwoAndAHalf", { 1000, 1400, 1700 }, 1810, 3, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatisticsRegistry, StatisticsThatDoNotRollHaveTotalsOnly)
{
    for (S::stats id : { S::MasterStatusMsgSent, S::MasterStatusMsgRec }) {
        stats->incStat(id, 2);
        EXPECT_EQ(stats->getStatValue(id), 2u);
        EXPECT_EQ(stats->getRollingStatValue(id), 0u);
    }
    runTo(910);
    EXPECT_EQ(stats->getRollingStatValue(S::MasterStatusMsgRec), 0u);
}

struct DecrementRow {
    const char* name;
    unsigned count;
    int by; // -1: the single-step form
    const char* line;
};

class StatisticsDecrements : public StatManagerTest, public ::testing::WithParamInterface<DecrementRow> { };

// Reads the dump because one line shows the total and both windows side by side. Taking 5 from 3
// has to give 0, where plain unsigned arithmetic would wrap to 4294967294.
TEST_P(StatisticsDecrements, AllThreeCountsStopAtZero)
{
    const DecrementRow& row = GetParam();
    stats->incStat(S::VorpMsgsTxStat, row.count);
    if (row.by < 0)
        stats->decStat(S::VorpMsgsTxStat);
    else
        stats->decStat(S::VorpMsgsTxStat, unsigned(row.by));
    std::string dump = captured([&](int fd) { stats->dumpAllStats(fd); });
    EXPECT_NE(dump.find(std::string("[VorpMsgsTxStat] = ") + row.line + "\n"), std::string::npos) << dump;
}

INSTANTIATE_TEST_SUITE_P(Decrements, StatisticsDecrements,
    ::testing::Values(DecrementRow { "FiveFromThreeLeavesZero", 3, 5, "0 0 0" },
        DecrementRow { "ThreeFromThreeLeavesZero", 3, 3, "0 0 0" }, DecrementRow { "OneStepFromThree", 3, -1, "2 2 2" },
        DecrementRow { "OneStepFromZeroStaysZero", 0, -1, "0 0 0" }),
    [](const auto& info) { return std::string(info.param.name); });

// Increments wrap where decrements stop: 4294967295 + 3 is 4294967298, and less 4294967296 that
// leaves 2, in the total and the reported window alike.
TEST_F(StatisticsRegistry, CountsWrapModuloTwoToTheThirtyTwo)
{
    stats->incStat(S::BlinkMsgsRecStat, UINT_MAX);
    stats->incStat(S::BlinkMsgsRecStat, 3);
    EXPECT_EQ(stats->getStatValue(S::BlinkMsgsRecStat), 2u);
    EXPECT_EQ(stats->getRollingStatValue(S::BlinkMsgsRecStat), 2u);
}

TEST_F(StatisticsRegistry, UnregisteredIdsChangeNothingAndReadZero)
{
    stats->incStat(S::VorpMsgsRecStat, 4);
    // Registering an id a second time is refused and must leave its count of 4 alone.
    EXPECT_FALSE(stats->registerStat(S::VorpMsgsRecStat, false));
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsRecStat), 4u);
    EXPECT_EQ(stats->getRollingStatValue(S::VorpMsgsRecStat), 4u);

    // Counting on a removed id is dropped, not held back: once registered again it reads 0,
    // neither the old 4 nor the step made in between.
    stats->deRegisterStat(S::VorpMsgsRecStat);
    stats->incStat(S::VorpMsgsRecStat);
    stats->decStat(S::VorpMsgsRecStat);
    stats->incStat(S::Unused);
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsRecStat), 0u);
    EXPECT_EQ(stats->getStatValue(S::Unused), 0u);
    EXPECT_TRUE(stats->registerStat(S::VorpMsgsRecStat, true));
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsRecStat), 0u);
}

TEST_F(StatisticsRegistry, ClearingTouchesCountsOnly)
{
    stats->incStat(S::VorpMsgsRecStat, 2);
    stats->incStat(S::VorpMsgsDroppedStat, 5);
    stats->clearStat(S::VorpMsgsRecStat);
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsRecStat), 0u);
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsDroppedStat), 5u);

    // No time has passed, so window two is the one reported; emptying it brings the rolling value
    // to 0 while the total stays 5.
    stats->clearRollingStat(S::VorpMsgsDroppedStat, S::Window2);
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsDroppedStat), 5u);
    EXPECT_EQ(stats->getRollingStatValue(S::VorpMsgsDroppedStat), 0u);

    stats->setResetTime();
    stats->clearAllStats();
    EXPECT_EQ(stats->getStatValue(S::VorpMsgsDroppedStat), 0u);
    GfString reset;
    stats->getResetTime(&reset);
    EXPECT_EQ(reset, "12-27-2026 SUN 19:33:20");
}

// The columns are total, window one, window two. Window one restarted at 450, so after the
// increment at 460 the first statistic reads 3 1 3.
TEST_F(StatisticsRegistry, DumpsPrintEveryStatisticInIdOrder)
{
    stats->incStat(S::VorpMsgsRecStat, 2);
    runTo(460);
    stats->incStat(S::VorpMsgsRecStat);
    stats->incStat(S::MasterStatusMsgRec, 7);
    EXPECT_EQ(captured([&](int fd) { stats->dumpAllStats(fd); }),
        "Stats dump\n"
        "[VorpMsgsRecStat] = 3 1 3\n"
        "[VorpMsgsProcStat] = 0 0 0\n"
        "[VorpMsgsTxStat] = 0 0 0\n"
        "[VorpMsgsTimeoutStat] = 0 0 0\n"
        "[VorpMsgsDroppedStat] = 0 0 0\n"
        "[InvalidPktsRecStat] = 0 0 0\n"
        "[BlinkMsgsRecStat] = 0 0 0\n"
        "[BlinkMsgsMissedStat] = 0 0 0\n"
        "[MasterStatusMsgSent] = 0 0 0\n"
        "[MasterStatusMsgRec] = 7 7 7\n");

    // The gap left by five removed ids shows that the item number follows the id and is no running
    // count: 1 is followed by 7.
    for (S::stats id : { S::VorpMsgsProcStat, S::VorpMsgsTxStat, S::VorpMsgsTimeoutStat, S::VorpMsgsDroppedStat,
             S::InvalidPktsRecStat })
        stats->deRegisterStat(id);
    EXPECT_EQ(captured([&](int fd) { stats->dumpAllRollingStats(fd); }),
        "Rolling Stats: \n"
        "Rolling Item: 1\n[VorpMsgsRecStat] = 3 1 3\n"
        "Rolling Item: 7\n[BlinkMsgsRecStat] = 0 0 0\n"
        "Rolling Item: 8\n[BlinkMsgsMissedStat] = 0 0 0\n");
}

struct ResetTimeRow {
    const char* name;
    bool recorded;
    std::time_t wallAtStart;
    const char* shown;
    bool toRecordAgain;
};

class StatisticsResetTime : public StatManagerTest, public ::testing::WithParamInterface<ResetTimeRow> { };

TEST_P(StatisticsResetTime, ShowsTheRecordedDateAndAsksAgainForTheEpoch)
{
    const ResetTimeRow& row = GetParam();
    machine.wallAtStart = row.wallAtStart;
    if (row.recorded)
        stats->setResetTime();
    // Starts with text so that the row expecting an empty string proves getResetTime writes to it.
    GfString shown = "untouched";
    stats->getResetTime(&shown);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(stats->isResetTimeSet(), row.toRecordAgain);
}

INSTANTIATE_TEST_SUITE_P(ResetTime, StatisticsResetTime,
    ::testing::Values(ResetTimeRow { "NeverRecordedIsEmpty", false, c_wallAtStart, "", false },
        ResetTimeRow { "RecordedBeforeTheClockWasSetIsABlank", true, 5, " ", true },
        ResetTimeRow { "ARealDate", true, c_wallAtStart, "12-27-2026 SUN 19:33:20", false },
        ResetTimeRow { "ShortFieldsArePaddedWithZeros", true, 1780000000, "05-28-2026 THU 20:26:40", false }),
    [](const auto& info) { return std::string(info.param.name); });

// West of Greenwich the unset clock's local date is the last day of 1969.
TEST_F(StatManagerTest, TheUnsetClockIsKnownInEveryTimeZone)
{
    // Five seconds after the epoch is 12-31-1969 19:00:05 in New York, so a check for the year
    // 1970 alone would miss it. TearDown puts the zone back.
    setenv("TZ", "America/New_York", 1);
    tzset();
    machine.wallAtStart = 5;
    stats->setResetTime();
    EXPECT_TRUE(stats->isResetTimeSet());
    GfString shown;
    stats->getResetTime(&shown);
    EXPECT_EQ(shown, " ");
    machine.wallAtStart = c_wallAtStart;
    stats->setResetTime();
    EXPECT_FALSE(stats->isResetTimeSet());
    stats->getResetTime(&shown);
    EXPECT_EQ(shown, "12-27-2026 SUN 14:33:20");
}

struct StatTimeRow {
    const char* name;
    int at;
    const char* text;
};

class StatisticsWindowTime : public StatManagerTest, public ::testing::WithParamInterface<StatTimeRow> { };

TEST_P(StatisticsWindowTime, IsTheStartOfTheReportedWindow)
{
    runTo(GetParam().at);
    // Must hold the 23 characters of a date such as "12-27-2026 SUN 19:40:50" and the terminator
    // EXPECT_STREQ relies on.
    char buffer[StatManager::c_statTimeSize];
    EXPECT_EQ(stats->formatStatTime(buffer), 23);
    EXPECT_STREQ(buffer, GetParam().text);
}

// The clock starts at 19:33:20, so window one's restart after 450 seconds reads 19:40:50 and
// window two's after 900 reads 19:48:20. At 460 window two is still reported and has not
// restarted, hence the epoch.
INSTANTIATE_TEST_SUITE_P(WindowTime, StatisticsWindowTime,
    ::testing::Values(StatTimeRow { "BeforeAnyRestartTheEpoch", 0, "01-01-1970 THU 00:00:00" },
        StatTimeRow { "WhileWindowTwoHasNotRestarted", 460, "01-01-1970 THU 00:00:00" },
        StatTimeRow { "AfterWindowTwoRestartsWindowOnesStart", 910, "12-27-2026 SUN 19:40:50" },
        StatTimeRow { "AfterWindowOneRestartsAgainWindowTwosStart", 1360, "12-27-2026 SUN 19:48:20" }),
    [](const auto& info) { return std::string(info.param.name); });

// Tries the last valid index, 6, and the first one beyond each end.
TEST_F(StatisticsRegistry, DayNamesOutsideTheWeekAreQuestionMarks)
{
    EXPECT_STREQ(StatManager::getDayName(0), "SUN");
    EXPECT_STREQ(StatManager::getDayName(6), "SAT");
    EXPECT_STREQ(StatManager::getDayName(7), "???");
    EXPECT_STREQ(StatManager::getDayName(-1), "???");
}

} // namespace
