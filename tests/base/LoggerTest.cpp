/*
 * Drives the process-wide Logger and checks what comes out on standard error, at a LineCollector
 * and in the log ring. A category passes a line if its level admits the line's priority, and
 * Enable, Disable and SIGUSR1 change these levels. Since the tests share one logger, the fixture
 * puts the levels back before and after each of its tests. A LineCollector has to exist before the
 * line it should receive is logged.
 */
#include "base/Logger.h"
#include "support/Eventually.h"
#include "support/LineCollector.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gmock/gmock.h>
#include <memory>
#include <regex>
#include <thread>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Every test starts from the start-up levels and leaves them so.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore()
    {
        // Debug goes to 5, full detail, and the other categories to 2, which lets errors through
        // but holds warnings back.
        Logger* logger = Logger::Instance();
        for (int c = 0; c < LogCat::Count; ++c)
            kvLogSetLevel(logger->categoryLogger(c), c == LogCat::Debug ? 5 : 2);
    }
    // Log lines carry the id of the logging thread as a signed long, so stamped() fits only lines
    // logged by the thread that calls it.
    static std::string tid() { return std::to_string(static_cast<long>(pthread_self())); }
    static std::string stamped(const std::string& rest)
    {
        return R"(ZEV  \d\d/\d\d \d\d:\d\d:\d\d\.\d\d \[)" + tid() + R"(\] )" + rest;
    }
    // Only the log lines: the layer's thread diagnostics (its "LoggerSignal"
    // thread starting) may land on standard error at any moment.
    static std::string capturedLogLines()
    {
        std::string all = testing::internal::GetCapturedStderr(), lines;
        // end is one past the newline, or the end of the text if the last line has none, so each
        // round moves on. For "ZEV  a\nx" the first round keeps 0 to 7, the second drops "x".
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\n', at);
            end = end == std::string::npos ? all.size() : end + 1;
            if (all.compare(at, 5, "ZEV  ") == 0)
                lines += all.substr(at, end - at);
            at = end;
        }
        return lines;
    }
    Logger* logger = Logger::Instance();
};

TEST_F(LoggerTest, AtStartUpOnlyErrorsOfACategoryReachStandardError)
{
    testing::internal::CaptureStderr();
    logger->Log(LogCat::Page, LogLevel::Diag, "quiet");
    logger->Log(LogCat::Page, LogLevel::Warn, "quiet too");
    logger->Log(LogCat::Page, LogLevel::Error, "loud %d", 15);
    std::string err = capturedLogLines();
    // regex_match has to cover the whole text, so a line from either quiet call would fail here
    // too.
    EXPECT_TRUE(std::regex_match(err, std::regex(stamped(R"(\(zev\.page/ERROR\) loud 15\n)")))) << err;
}

TEST_F(LoggerTest, PrintAlwaysAppearsOnTheDebugCategory)
{
    testing::internal::CaptureStderr();
    logger->Print("hello %s", "there");
    std::string err = capturedLogLines();
    EXPECT_TRUE(std::regex_match(err, std::regex(stamped(R"(\(zev\.debug/debug\) hello there\n)")))) << err;
    // Print goes through the Debug category, so disabling that category silences Print as well.
    logger->Disable("debug");
    LineCollector lines;
    logger->Print("gone");
    EXPECT_THAT(lines.lines(), IsEmpty());
}

struct LevelRow {
    const char* name;
    int level;
    const char* shown; // the priority name in the line
    // gtest finds this by argument-dependent lookup and prints the row's name instead of its raw
    // bytes.
    friend void PrintTo(const LevelRow& row, std::ostream* os) { *os << row.name; }
};

class LoggerLevels : public LoggerTest, public ::testing::WithParamInterface<LevelRow> { };

TEST_P(LoggerLevels, LevelBecomesTheCorePriority)
{
    // At the start-up level the Diag and Warn rows would yield no line, so the category is opened
    // first.
    logger->Enable("button");
    LineCollector lines;
    logger->Log(LogCat::Button, GetParam().level, "x");
    EXPECT_THAT(lines.lines(), ElementsAre(testing::HasSubstr(std::string("(zev.button/") + GetParam().shown + ") x")));
}

INSTANTIATE_TEST_SUITE_P(Rows, LoggerLevels,
    ::testing::Values(LevelRow { "Diag", LogLevel::Diag, "debug" }, LevelRow { "Info", LogLevel::Info, "info" },
        LevelRow { "Warn", LogLevel::Warn, "WARN" }, LevelRow { "Error", LogLevel::Error, "ERROR" },
        LevelRow { "Fatal", LogLevel::Fatal, "FATAL" }, LevelRow { "AboveFatalPassesAnyLevel", 5, "???" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerTest, LevelAboveFatalPassesEvenADisabledCategory)
{
    logger->Disable("button");
    LineCollector lines;
    logger->Log(LogCat::Button, 5, "through");
    logger->Log(LogCat::Button, -1, "never");
    // The escaped question marks keep the two before the bracket from being read as a trigraph for
    // ']'.
    EXPECT_THAT(lines.lines(), ElementsAre(testing::HasSubstr("(zev.button/?\?\?) through")));
}

TEST_F(LoggerTest, EnableOneCategoryGivesFullDetail)
{
    logger->Enable("page");
    LineCollector lines;
    logger->Log(LogCat::Page, LogLevel::Diag, "detail");
    logger->Log(LogCat::Button, LogLevel::Diag, "not this");
    EXPECT_THAT(lines.lines(), ElementsAre(testing::EndsWith("(zev.page/debug) detail")));
}

TEST_F(LoggerTest, AllPrefixEnablesEveryCategoryButOnlyExactAllDisablesThem)
{
    logger->Enable("allfoo");
    for (int c = 0; c < LogCat::Count; ++c)
        EXPECT_EQ(kvLogGetLevel(logger->categoryLogger(c)), 5) << Logger::GetObjectName(c);
    // Disable takes "allfoo" as a plain name: the logger zev.allfoo goes to 0 while Page keeps its
    // 5.
    logger->Disable("allfoo");
    EXPECT_EQ(kvLogGetLevel(kvLogGetLogger("zev.allfoo")), 0);
    EXPECT_EQ(kvLogGetLevel(logger->categoryLogger(LogCat::Page)), 5);
    logger->Disable("all");
    for (int c = 0; c < LogCat::Count; ++c)
        EXPECT_EQ(kvLogGetLevel(logger->categoryLogger(c)), 0) << Logger::GetObjectName(c);
    // A null name has to be accepted by both calls; the test passes if they return.
    logger->Enable(nullptr);
    logger->Disable(nullptr);
}

TEST_F(LoggerTest, CategoryOutOfRangeIsReportedAndDropped)
{
    LineCollector lines;
    // Count is 28, one past the last category, so this and -1 try both ends of the range.
    logger->Log(LogCat::Count, LogLevel::Fatal, "lost");
    logger->Log(-1, LogLevel::Fatal, "lost");
    EXPECT_THAT(lines.lines(),
        ElementsAre(testing::HasSubstr("Logger::Log category 28 out of range"),
            testing::HasSubstr("Logger::Log category -1 out of range")));
}

// SIGUSR1 turns the categories to full detail one by one, then all, then
// starts again; each step says so.
TEST_F(LoggerTest, UserSignalWalksTheCategories)
{
    LineCollector lines;
    // 28 categories and "all" make a cycle of 29 steps. The 30th signal wraps: i = 28 gives "all",
    // i = 29 gives 29 % 29 = 0, the first category again.
    for (int i = 0; i < 30; ++i)
        std::raise(SIGUSR1);
    // raise may return before its line is out, so the count is polled; the ASSERT below catches a
    // timeout.
    eventually([&] { return lines.with("Now logging").size() >= 30; }, std::chrono::seconds(10));
    std::vector<std::string> steps = lines.with("Now logging");
    ASSERT_EQ(steps.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        std::string name = Logger::GetObjectName(i % (LogCat::Count + 1));
        EXPECT_THAT(steps[i], testing::EndsWith("(zev.debug/debug) Now logging " + name)) << i;
    }
    // The step after "all" went back to category 0 without lowering the others, so each category
    // still stands at 5.
    for (int c = 0; c < LogCat::Count; ++c)
        EXPECT_EQ(kvLogGetLevel(logger->categoryLogger(c)), 5);
    // The next signal turns category 1 ("memory"): rotate on to "all" to leave
    // the rotation where a fresh process starts it.
    for (int i = 0; i < 28; ++i)
        std::raise(SIGUSR1);
    // 30 + 28 = 58 steps in all; the last has index 57, and 57 % 29 = 28 is "all".
    eventually([&] { return lines.with("Now logging").size() >= 58; }, std::chrono::seconds(10));
    EXPECT_THAT(lines.with("Now logging").back(), testing::EndsWith("Now logging all"));
}

TEST_F(LoggerTest, SubscriberGetsEveryLineOfTheSink)
{
    LineCollector lines;
    logger->PrintLine("raw line");
    EXPECT_THAT(lines.lines(), ElementsAre("raw line"));
}

// A subscriber may be destroyed once it is replaced: no line that another
// thread was handing over reaches it afterwards.
TEST_F(LoggerTest, ASubscriberThatGoesIsHandedNoLineAfterwards)
{
    // Whatever the printer sends to standard error is captured here and thrown away at the end.
    testing::internal::CaptureStderr();
    std::atomic<bool> stop { false };
    std::atomic<int> printed { 0 };
    std::thread printer([&] {
        while (!stop.load()) {
            logger->PrintLine("from another thread");
            ++printed;
        }
    });
    // The subscribers come and go while lines are being handed over: from the
    // printer's first line on, and until it has handed over some hundreds
    // more, however the threads are scheduled on a loaded machine.
    while (printed.load() == 0)
        std::this_thread::yield();
    const int first = printed.load();
    // Goes on until 2000 collectors have come and gone and 200 more lines are printed. No EXPECT
    // follows: a late line would show as a crash or a sanitizer report on the destroyed collector.
    for (int i = 0; i < 2000 || printed.load() < first + 200; ++i)
        std::make_unique<LineCollector>().reset();
    stop = true;
    printer.join();
    testing::internal::GetCapturedStderr();
}

TEST_F(LoggerTest, RingHeaderShowsTimeLevelAndCategory)
{
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2021, a Friday. mktime reads
    // it as local time, and -1 lets it decide on daylight saving.
    tm when {};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    time_t t = mktime(&when);
    logger->WriteLog(LogCat::Vorp, LogLevel::Error, t, "ring text");
    char header[128];
    // Index 0 is the newest entry, the one just written, whatever earlier tests left in the ring;
    // the header numbers it 1.
    int n = logger->GetLogEntryHeader(header, 0);
    EXPECT_STREQ(header, "  1: 03-05-2021 FRI 14:07:09 ERROR vorp                  ");
    EXPECT_EQ(n, static_cast<int>(std::strlen(header)));
    char text[1024];
    EXPECT_EQ(logger->GetLogEntryText(text, 0), 9);
    EXPECT_STREQ(text, "ring text");
    EXPECT_GE(logger->GetLogEntryCount(), 1);
    EXPECT_EQ(logger->GetLogEntryHeader(header, 5000), 0);
}

TEST(LoggerNames, Tables)
{
    EXPECT_STREQ(Logger::GetDayName(0), "SUN");
    EXPECT_STREQ(Logger::GetDayName(6), "SAT");
    EXPECT_STREQ(Logger::GetDayName(7), "???");
    EXPECT_STREQ(Logger::GetLevelName(LogLevel::Warn), "WARN");
    EXPECT_STREQ(Logger::GetLevelName(9), "???");
    EXPECT_STREQ(Logger::GetObjectName(LogCat::ConfigurationData), "configurationdata");
    // Count doubles as the index of the name "all", which the signal test relies on.
    EXPECT_STREQ(Logger::GetObjectName(LogCat::Count), "all");
    EXPECT_STREQ(Logger::GetLoggerPrefix(), "zev.");
    EXPECT_EQ(Logger::Instance()->debugFlags(), 0u);
}

TEST(LoggerTimestamp, FormatsIntoTheCallersBufferOrItsOwn)
{
    char buf[32];
    char* s = Logger::Instance()->GetTimestamp(buf, sizeof buf);
    EXPECT_EQ(s, buf);
    EXPECT_TRUE(std::regex_match(std::string(s), std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d\.\d\d)"))) << s;
    // Six bytes hold five characters and the terminator, so the stamp has to be cut to fit.
    char small[6];
    Logger::Instance()->GetTimestamp(small, sizeof small);
    EXPECT_EQ(std::strlen(small), 5u);
    // The full stamp has 5 characters of date, a space and 11 of time, 17 together.
    EXPECT_EQ(std::strlen(Logger::Instance()->GetTimestamp(nullptr, 0)), 17u);
}

} // namespace
