#include "kv/kvLog.h"
#include "support/KvTestUtil.h"
#include "support/LogSink.h"

#include <gmock/gmock.h>
#include <regex>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Every test builds its loggers below a base of its own name, so tests that
// share one process do not see each other's loggers.
class KvLogTest : public ::testing::Test {
protected:
    std::string base() const
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("t_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/' || c == '.')
                c = '_';
        return name;
    }
    KvLogger* logger(const std::string& relative) const
    {
        return kvLogGetLogger(relative.empty() ? base().c_str() : (base() + "." + relative).c_str());
    }
    static void log(KvLogger* l, int priority, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, format);
        kvLogV(l, priority, format, args);
        va_end(args);
    }
};

// A logger copies level and format of its nearest existing ancestor at creation.
struct InheritRow {
    const char* name;
    std::vector<std::tuple<const char*, int, const char*>> existing; // relative name, level, format
    const char* created;
    int level;
    const char* line; // what "msg" at FATAL becomes
    friend void PrintTo(const InheritRow& row, std::ostream* os) { *os << row.name; }
};

class KvLogInherit : public KvLogTest, public ::testing::WithParamInterface<InheritRow> { };

TEST_P(KvLogInherit, NewLoggerTakesItsNearestAncestor)
{
    LogSink sink;
    sink.attach(logger(""));
    for (const auto& [name, level, format] : GetParam().existing) {
        kvLogSetLevel(logger(name), level);
        kvLogSetFormat(logger(name), format);
    }
    KvLogger* l = logger(GetParam().created);
    EXPECT_EQ(kvLogGetLevel(l), GetParam().level);
    log(l, 1, "msg");
    EXPECT_THAT(sink.lines(), ElementsAre(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Rows, KvLogInherit,
    ::testing::Values(
        InheritRow { "MissingParentsMeanTheBase", { { "", 3, "A %s" } }, "comps.vorp.transport", 3, "A msg" },
        InheritRow { "NearestAncestorWins", { { "", 3, "A %s" }, { "comps", 1, "B %s" } }, "comps.vorp", 1, "B msg" },
        InheritRow { "NamePrefixWithoutDotIsNoAncestor", { { "", 3, "A %s" }, { "comps.vorp", 5, "C %s" } },
            "comps.vorpx", 3, "A msg" },
        InheritRow { "ExistingLoggerIsReturnedAsItIs", { { "", 3, "A %s" }, { "x", 2, "X %s" }, { "", 5, "Z" } }, "x",
            2, "X msg" }),
    RowName());

TEST_F(KvLogTest, LaterAncestorDoesNotChangeAnExistingLogger)
{
    kvLogSetLevel(logger(""), 3);
    KvLogger* transport = logger("comps.vorp.transport");
    KvLogger* vorp = logger("comps.vorp");
    kvLogSetLevel(vorp, 5);
    EXPECT_EQ(kvLogGetLevel(transport), 3);
    EXPECT_EQ(getParentLogger((base() + ".comps.vorp.transport").c_str()), vorp);
    EXPECT_EQ(getLogger((base() + ".nothing").c_str()), nullptr);
    EXPECT_EQ(getLogger(""), kvLogGetLogger(nullptr));
}

TEST_F(KvLogTest, LevelsOfLoggerAndPrinterBothFilter)
{
    LogSink sink;
    KvLogger* l = logger("levels");
    sink.attach(l);
    kvLogSetLevel(l, 4);
    kvLogDebug(l, "debug");
    kvLogInfo(l, "info");
    kvLogSetLevel(l, 5);
    kvLogSetContextPrinterLevel(l, "sink", &sink, 2);
    for (int priority = 1; priority <= 5; ++priority)
        log(l, priority, "p%d", priority);
    EXPECT_THAT(sink.lines(), ElementsAre("info", "p1", "p2"));
}

struct FormatRow {
    const char* name;
    const char* format;
    int priority;
    std::string message;
    const char* pattern; // regular expression of the whole line; NAME stands for the logger name
    friend void PrintTo(const FormatRow& row, std::ostream* os) { *os << row.name; }
};

// 500 characters of text before the stamp: 11 of its 17 fit in the line.
const std::string c_stampAtTheEnd = std::string(500, 'x') + "%t";

class KvLogFormat : public KvLogTest, public ::testing::WithParamInterface<FormatRow> { };

TEST_P(KvLogFormat, LineFollowsTheFormat)
{
    LogSink sink;
    KvLogger* l = logger("fmt");
    sink.attach(l);
    kvLogSetLevel(l, 5);
    kvLogSetFormat(l, GetParam().format);
    log(l, GetParam().priority, "%s", GetParam().message.c_str());
    ASSERT_EQ(sink.lines().size(), 1u);
    std::string pattern = std::regex_replace(GetParam().pattern, std::regex("NAME"), base() + "\\.fmt");
    pattern = std::regex_replace(pattern, std::regex("TID"), std::to_string(static_cast<long>(pthread_self())));
    EXPECT_TRUE(std::regex_match(sink.lines()[0], std::regex(pattern))) << sink.lines()[0];
    if (GetParam().message.size() > 511) {
        EXPECT_EQ(sink.lines()[0].size(), 511u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, KvLogFormat,
    ::testing::Values(FormatRow { "ProgramLine", "ZEV  %t [%p] (%n/%l) %s", 2, "hello",
                          R"(ZEV  \d\d/\d\d \d\d:\d\d:\d\d\.\d\d \[TID\] \(NAME/ERROR\) hello)" },
        FormatRow { "EmptyFormatIsTheMessage", "", 3, "just this", "just this" },
        FormatRow { "UnknownDirectiveStays", "%x %s", 3, "m", "%x m" },
        FormatRow { "TextAfterTheMessage", "[%s] end", 3, "m", R"(\[m\] end)" },
        FormatRow { "PriorityNames", "%l %l", 5, "", "debug debug" },
        FormatRow { "OutOfRangePriority", "%l", 0, "", R"(\?\?\?)" },
        FormatRow { "LonePercentAtTheEnd", "%s%", 4, "m", "m%" },
        FormatRow { "LongMessageIsCut", "%s", 4, std::string(600, 'a'), "a{511}" },
        FormatRow { "LongLineIsCutBehindThePrefix", "xx %n %s tail", 4, std::string(600, 'b'), "xx NAME b+" },
        FormatRow { "StampIsCutAtTheEndOfTheLine", c_stampAtTheEnd.c_str(), 4, "m", R"(x{500}\d\d/\d\d \d\d:\d\d)" }),
    RowName());

TEST_F(KvLogTest, RootNameIsNull)
{
    LogSink sink;
    KvLogger* root = kvLogGetLogger("");
    KvLogger* child = logger("child");
    kvLogSetFormat(root, "%n|%s");
    kvLogInsertPrinter(root, [&] {
        static KvLogPrinter p;
        p.kind = KvLogContextPrinter;
        p.context = &sink;
        p.contextFunction = &LogSink::print;
        std::snprintf(p.name, sizeof p.name, "sink");
        return &p;
    }());
    int level = kvLogGetLevel(root);
    kvLogSetLevel(root, 5);
    kvLogError(root, "r");
    kvLogSetLevel(root, level);
    kvLogSetFormat(root, "");
    KvLogPrinter p;
    p.kind = KvLogContextPrinter;
    p.context = &sink;
    std::snprintf(p.name, sizeof p.name, "sink");
    kvLogDeletePrinter(root, &p);
    kvLogError(root, "gone");
    EXPECT_THAT(sink.lines(), ElementsAre("(NULL)|r"));
    EXPECT_TRUE(kvLogIsDescendant(root, child));
}

TEST_F(KvLogTest, PrinterReachesTheLoggersBelowAndNotANameThatOnlyStartsAlike)
{
    KvLogger* vorp = logger("comps.vorp");
    KvLogger* transport = logger("comps.vorp.transport");
    KvLogger* vorpx = logger("comps.vorpx");
    LogSink sink;
    sink.attach(vorp);
    kvLogError(vorp, "vorp");
    kvLogError(transport, "transport");
    kvLogError(vorpx, "vorpx");
    EXPECT_THAT(sink.lines(), ElementsAre("vorp", "transport"));
    sink.clear();
    sink.detach(vorp);
    kvLogError(transport, "after");
    EXPECT_THAT(sink.lines(), IsEmpty());
}

TEST_F(KvLogTest, PrintersAddedToAnAncestorAreCalledInReverseByANewLogger)
{
    KvLogger* parent = logger("p");
    std::vector<std::string> order;
    static std::vector<std::string>* s_order;
    s_order = &order;
    kvLogAddPrinter(parent, "one", [](const char*) { s_order->push_back("one"); });
    kvLogAddPrinter(parent, "two", [](const char*) { s_order->push_back("two"); });
    kvLogError(parent, "x");
    kvLogError(logger("p.child"), "x");
    EXPECT_THAT(order, ElementsAre("two", "one", "one", "two"));
    kvLogRemovePrinter(parent, "one");
    kvLogRemovePrinter(parent, "two");
}

TEST_F(KvLogTest, LoggerWithoutPrintersWritesOnStandardOutput)
{
    KvLogger* l = logger("bare");
    kvLogSetFormat(l, "bare: %s");
    testing::internal::CaptureStdout();
    kvLogError(l, "hello %d", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bare: hello 7\n");
}

// A printer that logs on its own logger gets its line, and the outer line
// reaches the printers after it unchanged.
TEST_F(KvLogTest, PrinterLoggingOnItsOwnLoggerLeavesTheOuterLineIntact)
{
    static KvLogger* s_logger;
    s_logger = logger("reentrant");
    kvLogSetFormat(s_logger, "<%s>");
    LogSink sink;
    sink.attach(s_logger);
    kvLogAddPrinter(s_logger, "echo", [](const char* line) {
        if (std::string(line) == "<outer>")
            kvLogError(s_logger, "inner");
    });
    kvLogError(s_logger, "outer");
    EXPECT_THAT(sink.lines(), ElementsAre("<inner>", "<outer>"));
}

TEST_F(KvLogTest, PrinterThatAlwaysLogsAgainStopsAFewLevelsDeep)
{
    static KvLogger* s_logger;
    s_logger = logger("loop");
    LogSink sink;
    sink.attach(s_logger);
    kvLogAddPrinter(s_logger, "again", [](const char*) { kvLogError(s_logger, "again"); });
    kvLogError(s_logger, "first");
    EXPECT_EQ(sink.lines().size(), 4u);
    EXPECT_EQ(sink.lines().back(), "first");
}

struct DescendantRow {
    const char* name;
    const char* a;
    const char* b;
    bool below;
    friend void PrintTo(const DescendantRow& row, std::ostream* os) { *os << row.name; }
};

class KvLogDescendant : public KvLogTest, public ::testing::WithParamInterface<DescendantRow> { };

TEST_P(KvLogDescendant, Table)
{
    auto named = [this](const char* n) { return std::string(n) == "ROOT" ? kvLogGetLogger("") : logger(n); };
    EXPECT_EQ(kvLogIsDescendant(named(GetParam().a), named(GetParam().b)), GetParam().below);
}

INSTANTIATE_TEST_SUITE_P(Rows, KvLogDescendant,
    ::testing::Values(DescendantRow { "ChildOfParent", "a", "a.b", true },
        DescendantRow { "GrandChild", "a", "a.b.c", true }, DescendantRow { "ParentOfChild", "a.b", "a", false },
        DescendantRow { "Itself", "a", "a", false }, DescendantRow { "PrefixOnly", "a", "ab", false },
        DescendantRow { "EverythingBelowTheRoot", "ROOT", "a", true },
        DescendantRow { "RootBelowNobody", "a", "ROOT", false }),
    RowName());

TEST_F(KvLogTest, DumpListsLoggersAndPrinters)
{
    KvLogger* l = logger("dump");
    kvLogSetLevel(l, 3);
    kvLogAddPrinter(l, "plain", [](const char*) {});
    testing::internal::CaptureStdout();
    kvLogDump();
    std::string out = testing::internal::GetCapturedStdout();
    std::string name = (base() + ".dump").substr(0, 20);
    EXPECT_THAT(out, testing::HasSubstr(" - '" + name + "' level = 3\n -- 'plain' level = 5\n"));
    EXPECT_THAT(out, testing::EndsWith("\n\n"));
    kvLogRemovePrinter(l, "plain");
}

TEST(KvLogDestroy, DestroyAllForgetsEveryLogger)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child of its own, without other tests' threads
    EXPECT_EXIT(
        {
            KvLogger* old = kvLogGetLogger("destroy.me");
            kvLogSetLevel(old, 1);
            kvLogDestroyAll();
            KvLogger* fresh = kvLogGetLogger("destroy.me");
            std::_Exit(kvLogGetLevel(fresh) == 4 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
