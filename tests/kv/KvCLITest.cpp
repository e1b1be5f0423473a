/*
 * Tests a command registry that splits a line into words, runs the visible entry matching the most
 * leading words, and prints help. The fixture builds entries whose handler notes its calls in a
 * Call reached through the entry's context, while a StringPrinter collects the output. A test
 * registers entries, executes a line at some level, then checks which entry ran, with which words,
 * and what was printed. The registry works with the entries' own addresses, so the fixture keeps
 * them alive for the whole test.
 */
#include "kv/KvCLI.h"
#include "kv/KvCLIPrinter.h"
#include "support/TestDeadline.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Collects printed text in one string for comparison. A single call adds at most 1023 characters,
// though the result is the full length that vsnprintf reports.
class StringPrinter : public KvCLIPrinter {
public:
    int print(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        char text[1024];
        int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        out += text;
        return n;
    }
    std::string out;
};

// What a handler saw; the entry's context points at one of these.
struct Call {
    std::string name;
    std::vector<std::string> words;
    int calls = 0;
};

// The words are copied because argv need not outlive the call. They include the command's own
// words, so "video now" is recorded as "video" and "now".
void record(void* context, KvCLIPrinter*, int argc, char** argv)
{
    Call* call = static_cast<Call*>(context);
    ++call->calls;
    call->words.assign(argv, argv + argc);
}

class CLITest : public ::testing::Test {
protected:
    // An entry whose handler records into a Call named after its words.
    CLIEntry* make(std::vector<const char*> words, int level = 0, std::string help = "help text")
    {
        texts.push_back(std::move(help));
        // Calls and entries are allocated singly, so their addresses stay valid when the vectors
        // grow; the entry's context and the registry refer to those addresses.
        auto call = std::make_unique<Call>();
        for (const char* w : words)
            call->name += call->name.empty() ? w : std::string("_") + w;
        auto entry = std::make_unique<CLIEntry>();
        *entry = CLIEntry {};
        for (size_t i = 0; i < words.size(); ++i)
            entry->words[i] = words[i];
        entry->handler = record;
        // The pointer leads into the stored string. A short string can hold its characters inside
        // the object itself, so moving the object would leave this pointer dangling.
        entry->help = texts.back().c_str();
        entry->level = level;
        entry->context = call.get();
        calls.push_back(std::move(call));
        entries.push_back(std::move(entry));
        return entries.back().get();
    }
    // Builds an entry and registers it. Tests that need an unusual entry call make() and change
    // the result before registering it.
    CLIEntry* add(std::vector<const char*> words, int level, std::string help = "help text")
    {
        CLIEntry* entry = make(std::move(words), level, std::move(help));
        cli.Register(entry);
        return entry;
    }
    // Name of the one entry that ran, "" when none did.
    std::string ran() const
    {
        // Names are joined without a separator, so if two entries ran the result equals neither
        // name and the comparison fails.
        std::string name;
        for (const auto& c : calls) {
            if (c->calls)
                name += c->name;
        }
        return name;
    }
    // Returns the first call with that name, so it cannot tell apart entries with equal words;
    // such tests index calls directly.
    const Call& callOf(const std::string& name) const
    {
        for (const auto& c : calls) {
            if (c->name == name)
                return *c;
        }
        throw std::runtime_error("no entry " + name);
    }

    KvCLI cli;
    StringPrinter printer;
    std::vector<std::unique_ptr<Call>> calls;
    std::vector<std::unique_ptr<CLIEntry>> entries;
    std::deque<std::string> texts; // keeps each help text where it was
};

// One command line with the caller's level, the expected result of execute, the entry that should
// run and the words its handler should receive.
struct MatchRow {
    const char* name;
    const char* line;
    int level;
    int result;
    const char* entry; // "" when nothing runs
    std::vector<std::string> words;
};

class CLIMatch : public CLITest, public ::testing::WithParamInterface<MatchRow> { };

// The same four entries serve each row. Nothing may be printed, since these handlers print nothing
// and execute must not report a failed match by itself.
TEST_P(CLIMatch, RunsLongestVisibleMatch)
{
    add({ "video" }, 0);
    add({ "video", "stats" }, 0);
    add({ "show", "c2d" }, 0);
    add({ "show", "c2d", "secret" }, 2);
    const MatchRow& row = GetParam();
    EXPECT_EQ(cli.execute(row.line, &printer, row.level), row.result);
    EXPECT_EQ(ran(), row.entry);
    if (*row.entry) {
        EXPECT_EQ(callOf(row.entry).words, row.words);
    }
    EXPECT_EQ(printer.out, "");
}

// An entry above the caller's level is passed over rather than refused: at level 1 "show c2d
// secret" runs "show c2d" with "secret" as an argument. An empty line counts as handled although
// nothing runs. There are at most ten words, and the tenth keeps the rest of the line with its
// blanks and tabs as typed.
INSTANTIATE_TEST_SUITE_P(KvCLI, CLIMatch,
    ::testing::Values(
        MatchRow { "LongerEntryWithArgument", "video stats now", 0, 1, "video_stats", { "video", "stats", "now" } },
        MatchRow { "ShorterEntryAlone", "video", 0, 1, "video", { "video" } },
        MatchRow { "ShorterEntryWithArgument", "video now", 0, 1, "video", { "video", "now" } },
        MatchRow { "PrefixOfWordRunsNothing", "vid", 0, 0, "", {} }, MatchRow { "CaseMatters", "Video", 0, 0, "", {} },
        MatchRow { "RunsOfBlanksAndTabsSeparate", "video \t  stats\t", 0, 1, "video_stats", { "video", "stats" } },
        MatchRow { "LeadingBlankMatchesNothing", " video", 0, 0, "", {} },
        MatchRow { "EmptyLineIsHandled", "", 0, 1, "", {} },
        MatchRow { "HigherLevelEntryHidden", "show c2d secret", 1, 1, "show_c2d", { "show", "c2d", "secret" } },
        MatchRow {
            "HigherLevelEntryForItsLevel", "show c2d secret", 2, 1, "show_c2d_secret", { "show", "c2d", "secret" } },
        MatchRow { "TenthWordTakesTheRest", "video 1 2 3 4 5 6 7 8 9  10\t11", 0, 1, "video",
            { "video", "1", "2", "3", "4", "5", "6", "7", "8", "9  10\t11" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CLITest, EqualMatchesRunTheEarliestRegistered)
{
    add({ "get", "version" }, 0);
    add({ "get", "version" }, 0);
    EXPECT_EQ(cli.execute("get version", &printer, 0), 1);
    EXPECT_EQ(calls[0]->calls, 1);
    EXPECT_EQ(calls[1]->calls, 0);
}

TEST_F(CLITest, LineIsCutAt199Characters)
{
    add({ "echo" }, 0);
    std::string line = "echo " + std::string(300, 'x');
    EXPECT_EQ(cli.execute(line.c_str(), &printer, 0), 1);
    ASSERT_EQ(callOf("echo").words.size(), 2u);
    // "echo " takes five of the 199 characters, which leaves 194 for the argument.
    EXPECT_EQ(callOf("echo").words[1], std::string(199 - 5, 'x'));
}

// The words are looked up as writable char pointers, hence the local array. A count of zero or a
// null list finds nothing.
TEST_F(CLITest, FindBestNeedsWords)
{
    add({ "video" }, 0);
    char word[] = "video";
    char* words[] = { word };
    EXPECT_EQ(cli.findBest(words, 1, 0), entries[0].get());
    EXPECT_EQ(cli.findBest(words, 0, 0), nullptr);
    EXPECT_EQ(cli.findBest(nullptr, 1, 0), nullptr);
}

TEST_F(CLITest, EntryWithMoreWordsThanTheLineNeverMatches)
{
    add({ "breakout", "box", "status" }, 0);
    EXPECT_EQ(cli.execute("breakout box", &printer, 0), 0);
    EXPECT_EQ(ran(), "");
}

// Registering the same entry object twice must not list it twice. Two different objects with equal
// words are both accepted, as the test of equal matches shows.
TEST_F(CLITest, SameEntryRegisteredOnce)
{
    CLIEntry* entry = add({ "timer", "debug" }, 0, "Dump timer debug info");
    cli.Register(entry);
    cli.execute("help", &printer, 0);
    EXPECT_EQ(printer.out, "timer debug           Dump timer debug info\r\n");
}

// An entry without words would match any line, and one without a handler could not be run. Both
// are ignored, as is a null entry, so even help prints nothing here.
TEST_F(CLITest, EntriesWithoutWordsOrHandlerAreRefused)
{
    cli.Register(make({}, 0, "catches everything"));
    CLIEntry* noHandler = make({ "crash" });
    noHandler->handler = nullptr;
    cli.Register(noHandler);
    cli.Register(nullptr);
    EXPECT_EQ(cli.execute("crash", &printer, 0), 0);
    EXPECT_EQ(cli.execute("help", &printer, 0), 1);
    EXPECT_EQ(printer.out, "");
}

// Without a printer the line counts as not handled, and the handler is not called even though the
// entry matches.
TEST_F(CLITest, NoPrinterRunsNothing)
{
    add({ "video" }, 0);
    EXPECT_EQ(cli.execute("video", nullptr, 0), 0);
    EXPECT_EQ(ran(), "");
}

// The help text starts at column 22, after the words, each followed by a blank; longer names
// simply push it to the right. Entries above level 0 are marked with "* ", which takes two of
// those columns. Entries above the caller's level are left out.
TEST_F(CLITest, HelpListLayout)
{
    add({ "show", "c2d" }, 0, "Show C2d Allocator statistics");
    add({ "get", "rotation" }, 1, "Get screen rotation setting");
    add({ "breakout", "box", "time", "update" }, 1, "Set BoB periodic time updates on|off");
    add({ "exactly", "twenty1chars" }, 0, "w21"); // 21 columns: one blank
    add({ "exactly", "twenty2chars1" }, 0, "w22"); // 22 columns: none
    // The help text is broken after 58 characters regardless of words: "(in minutes" ends the
    // first line and the semicolon starts the second.
    add({ "set", "video", "interval" }, 1, "Set interval at which streaming video restarts (in minutes; 0=never)");
    add({ "hidden" }, 10000, "not for level 1");
    // Two lines of 58 characters are the most that is printed, so "cut" must not appear.
    add({ "long" }, 0, std::string(58, 'a') + std::string(58, 'b') + "cut");
    // Exactly 58 characters fill one line and must not produce an empty second one.
    add({ "fits" }, 0, std::string(58, 'c'));

    EXPECT_EQ(cli.execute("help", &printer, 1), 1);
    EXPECT_EQ(printer.out,
        "show c2d              Show C2d Allocator statistics\r\n"
        "* get rotation        Get screen rotation setting\r\n"
        "* breakout box time update Set BoB periodic time updates on|off\r\n"
        "exactly twenty1chars  w21\r\n"
        "exactly twenty2chars1 w22\r\n"
        "* set video interval  Set interval at which streaming video restarts (in minutes\r\n"
        "                      ; 0=never)\r\n"
        "long                  "
            + std::string(58, 'a')
            + "\r\n"
              "                      "
            + std::string(58, 'b')
            + "\r\n"
              "fits                  "
            + std::string(58, 'c') + "\r\n");
}

// Help looks up its words as a command would be looked up, so the level matters: at level 0 "video
// stats" is hidden and the text of "video" is printed. No handler may run.
TEST_F(CLITest, HelpOfOneCommand)
{
    add({ "video" }, 0, "Video");
    add({ "video", "stats" }, 1, "Show video manager stats");
    cli.execute("help video stats", &printer, 1);
    EXPECT_EQ(printer.out, "Show video manager stats\r\n");
    printer.out.clear();
    cli.execute("help video stats", &printer, 0);
    EXPECT_EQ(printer.out, "Video\r\n");
    printer.out.clear();
    cli.execute("help nosuch", &printer, 1);
    EXPECT_EQ(printer.out, "No help found.\r\n");
    EXPECT_EQ(ran(), "");
}

// Handlers and printers are called back from within execute. A non-recursive lock held during such
// a call would block as soon as the callee used the registry again.
TEST_F(CLITest, HandlersAndPrintersMayUseTheRegistry)
{
    TestDeadline deadline(10); // a deadlock in the registry would hang the test
    struct Reentrant {
        KvCLI* cli;
        StringPrinter* printer;
    } ctx { &cli, &printer };
    CLIEntry* outer = make({ "outer" }, 0, "outer help");
    outer->context = &ctx;
    // The handler is a plain function pointer, so the lambda captures nothing and gets the
    // registry and printer through the context.
    outer->handler = [](void* context, KvCLIPrinter*, int, char**) {
        auto* c = static_cast<Reentrant*>(context);
        c->cli->execute("help", c->printer, 0);
    };
    cli.Register(outer);
    add({ "inner" }, 0, "inner help");
    EXPECT_EQ(cli.execute("outer", &printer, 0), 1);
    EXPECT_EQ(printer.out, "outer                 outer help\r\ninner                 inner help\r\n");

    // A printer that registers while the list is printed.
    struct RegisteringPrinter : StringPrinter {
        KvCLI* cli = nullptr;
        CLIEntry* entry = nullptr;
        int print(const char* format, ...) override
        {
            // Runs for each print call while the help list is being produced, so the entry is
            // registered repeatedly and the walk over the list must survive a change to it.
            cli->Register(entry);
            va_list args;
            va_start(args, format);
            // Takes the first argument as a string without looking at the format, so this printer
            // suits only calls whose first argument is a string.
            out += va_arg(args, const char*);
            va_end(args);
            return 0;
        }
    } registering;
    registering.cli = &cli;
    registering.entry = make({ "late" });
    cli.execute("help", &registering, 0);
    EXPECT_EQ(cli.execute("late", &printer, 0), 1);
    EXPECT_EQ(callOf("late").calls, 1);
}

// A printer that implements only print still answers the other operations: read gives -2 and
// reserved gives -1.
TEST(KvCLIPrinter, DefaultOperations)
{
    StringPrinter printer;
    char buffer[8];
    EXPECT_EQ(printer.read(buffer, sizeof buffer), -2);
    EXPECT_EQ(printer.reserved(), -1);
}

TEST(KvCLIInstance, OneRegistryForTheProcess)
{
    EXPECT_NE(KvCLI::getInstance(), nullptr);
    EXPECT_EQ(KvCLI::getInstance(), KvCLI::getInstance());
}

} // namespace
