/*
 * Drives the command parser through its two entrances and checks what reaches a recording receiver
 * and the log. Command works a text off on the calling thread, so its deliveries can be read as
 * soon as it returns. The lower-case command only queues a text, which then waits for drain or, in
 * a parser built with true, is worked off without further calls. Other tests call the field
 * readers directly; these move the caller's cursor past what they read, so successive calls walk
 * along a command.
 */
#include "command/CommandParser.h"
#include "CommandLogLines.h"
#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "command/CommandButton.h"
#include "command/CommandFields.h"
#include "kv/kvTimeScale.h"
#include "support/CommandRecorder.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

namespace {

using Lines = cmdtest::LogLines;

void run(CommandParser& parser, uint16_t port, const std::string& text)
{
    // The length travels in 16 bits, so a text has to stay below 65536 bytes to arrive whole.
    parser.Command(port, text.data(), static_cast<uint16_t>(text.size()));
}

TEST(CommandParser, KeyPacking)
{
    // Four characters are packed with the first in the top byte: ^, T, X, T give 5E 54 58 54. The
    // key is folded to upper case in the buffer itself, so the argument must be writable and is
    // changed for the caller.
    char txt[] = "^txt-1,0,Hi\0";
    EXPECT_EQ(CommandParser::makeKey(txt), 0x5E545854u);
    EXPECT_STREQ(txt, "^TXT-1,0,Hi");
    // After a leading ! the key takes one more character: the x stays out of it, keeps its case,
    // and the two low bytes are zero.
    char bang[] = "!tx\0";
    EXPECT_EQ(CommandParser::makeKey(bang), 0x21540000u);
    EXPECT_EQ(bang[2], 'x');
    char one[] = "X\0";
    EXPECT_EQ(CommandParser::makeKey(one), 0x58000000u);
}

TEST(CommandParser, LogsUnknownAndCommandsOfMasterPortsOnly)
{
    Lines lines;
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    run(parser, 1, "^XYZ-1");
    // The same kind of command goes to port 0 and to port 1; only the second may leave its text in
    // the log.
    run(parser, 0, "^TXT-9,0,quiet");
    run(parser, 1, "^TXT-9,0,loud");
    const std::string log = lines.text();
    EXPECT_NE(log.find("CommandParser::Command not found [^XYZ-1]"), std::string::npos);
    EXPECT_EQ(log.find("quiet"), std::string::npos);
    EXPECT_NE(log.find("CommandParser::Command ^TXT-9,0,loud"), std::string::npos);
}

TEST(CommandParser, PasswordsNeverReachTheLog)
{
    Lines lines;
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    // The secret sits in various places: in a later field, right after the dash, or inside a
    // percent part. One row is in lower case, so the redaction can't depend on the case the sender
    // used.
    for (const char* text : { "^PWD-1,s3cret", "@pwd-s3cret", "^LPS-s3cret,bob", "^BMF-1,0,%T a%VPs3cret",
             "^RAF-r,%Uu%Ss3cret", "^PHN-SETUP-PASSWORD,s3cret", "^BVP-1,s3cret" })
        run(parser, 1, text);
    const std::string log = lines.text();
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_NE(log.find("^PWD<redacted>"), std::string::npos);
}

TEST(CommandParser, CommandsFromFourThreadsKeepTheirOrder)
{
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, true);
    constexpr int c_perThread = 200;
    std::vector<std::thread> threads;
    // Each thread sends on a port of its own, which makes a delivery traceable to its sender.
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back([&parser, t] {
            for (int i = 0; i < c_perThread; ++i)
                parser.command(static_cast<uint16_t>(t), GfString("^TXT-1,1,") + std::to_string(i).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    eventually(
        [&] { return recorder.lines().size() >= 4 * c_perThread; }, std::chrono::milliseconds(kvScaledMs(20000)));
    const auto lines = recorder.lines();
    ASSERT_EQ(lines.size(), 4u * c_perThread);
    // Order is kept per sender only: the four sequences may interleave, but the numbers of one
    // port must run 0, 1, 2 without a gap. Recorded lines begin with "S ", so index 2 holds the
    // port digit.
    int next[5] = { 0, 0, 0, 0, 0 };
    for (const std::string& line : lines) {
        const int port = line[2] - '0';
        ASSERT_EQ(line, "S " + std::to_string(port) + " 1 0 id=8 text=" + std::to_string(next[port]));
        ++next[port];
    }
}

TEST(CommandParser, FullQueueDropsWithOneLineAndCountsTheDrops)
{
    Lines lines;
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    // Nothing empties the queue during this loop, as the parser was built with false. Of the 4099
    // commands 4096 fit and exactly three are dropped.
    for (std::size_t i = 0; i < CommandParser::c_queueLimit + 3; ++i)
        parser.command(1, GfString("^SHO-1,1"));
    EXPECT_EQ(parser.queuedCount(), CommandParser::c_queueLimit);
    // Draining makes room again, so the next command is accepted and is the only one queued at the
    // end.
    parser.drain();
    parser.command(1, GfString("^SHO-2,1"));
    const std::string log = lines.text();
    EXPECT_NE(log.find("CommandParser::command queue full (4096 commands), dropping [^SHO-1,1]"), std::string::npos);
    EXPECT_NE(log.find("CommandParser::command 3 commands dropped while the queue was full"), std::string::npos);
    EXPECT_EQ(parser.queuedCount(), 1u);
}

TEST(CommandParser, EmptyTextsQueueNothing)
{
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    // Both overloads, the text and the variant pointer, have to turn an empty text away before it
    // takes a place in the queue.
    parser.command(1, GfString());
    nStringVariant empty(1);
    parser.command(1, &empty);
    EXPECT_EQ(parser.queuedCount(), 0u);
}

// The deepest commands on a painted stack of the parser's figure: the stack
// they leave untouched is what the figure spares.
struct StackRun {
    CommandParser* parser;
    std::size_t used = 0;
};

void* deepCommands(void* argument)
{
    auto* run = static_cast<StackRun*>(argument);
    std::string hex = "^BMF-1.50,1.50,%UN";
    for (int i = 0; i < 999; ++i)
        hex += "0041";
    hex += "%T" + std::string(2000, 'x') + "%J00,5,6";
    run->parser->Command(1, hex.data(), static_cast<uint16_t>(hex.size()));
    const std::string copy = "^BMC-1,0,1,2,1,CFTXBMBRCBCTECEFFTICJBJIJTLNOPSOVIWW";
    run->parser->Command(1, copy.data(), static_cast<uint16_t>(copy.size()));
    // 22 is the length of the literal without its terminator.
    run->parser->Command(1, "^TNB-1,TOOLTYPE,poly,8", 22);
    return nullptr;
}

TEST(CommandParser, StackFigureCoversTheDeepestCommands)
{
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    constexpr std::size_t c_painted = 1 << 20;
    std::vector<unsigned char> stack(c_painted, 0xA5);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack.data(), stack.size());
    StackRun run { &parser };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, deepCommands, &run), 0);
    // The thread writes to the vector until it ends, so the join has to come before the scan.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // The stack grows down from the high end, so the paint that survives at the low end was never
    // reached. With 900000 such bytes, 1048576 - 900000 = 148576 were used.
    std::size_t untouched = 0;
    while (untouched < stack.size() && stack[untouched] == 0xA5)
        ++untouched;
    const std::size_t used = c_painted - untouched;
    EXPECT_LT(used, CommandParser::c_stackSize) << "used " << used;
    RecordProperty("stackUsed", static_cast<int>(used));
}

TEST(CommandFields, Numbers)
{
    // A # introduces hexadecimal digits, and the comma after the number is consumed with it.
    const char* a = "#1F,x";
    EXPECT_EQ(cmdParseWord(a), 31);
    EXPECT_EQ(*a, 'x');
    // A word keeps the low 16 bits: 70001 - 65536 = 4465.
    const char* b = "70001,";
    EXPECT_EQ(cmdParseWord(b), 4465);
    // An empty field counts as 0 and still consumes its comma, so the next call reads the 5.
    const char* c = ",5";
    EXPECT_EQ(cmdParseWord(c), 0);
    EXPECT_EQ(cmdParseWord(c), 5);
    const char* d = " -#10,";
    EXPECT_EQ(cmdParseInt(d), -16);
}

TEST(CommandFields, Texts)
{
    char out[1000];
    const char* a = "a|b";
    cmdParseString(out, a, 0);
    EXPECT_STREQ(out, "a\nb");
    // The readers fill a buffer of 1000 at most: 999 characters and the terminator, the rest is
    // cut.
    const std::string longText(1500, 'y');
    const char* b = longText.c_str();
    cmdParseString(out, b, 0);
    EXPECT_EQ(std::string(out).size(), 999u);
    // Blanks before the quote and whatever stands between the closing quote and the delimiter are
    // dropped; the comma inside the quotes is text.
    const char* q = " \"a,b\" x,c";
    cmdParseQuotedString(out, q, ',');
    EXPECT_STREQ(out, "a,b");
    EXPECT_EQ(*q, 'c');
    // Only a quote at the start of the field opens quoting; later ones are plain characters.
    const char* u = "a\"b,";
    cmdParseQuotedString(out, u, ',');
    EXPECT_STREQ(out, "a\"b");
    uint32_t wide[1000];
    const char* h = "00480069";
    EXPECT_EQ(cmdParseHexText(wide, h), 2u);
    EXPECT_EQ(wide[0], 'H');
    const char* hz = "0048zz";
    EXPECT_EQ(cmdParseHexText(wide, hz), 1u);
}

// A character that is no digit ends the text: the groups before it are kept
// and the rest of the command is named in the log. The end of the text, a 0
// group and the length limit end it without a word.
TEST(CommandText, HexTextStopsAtAStrayCharacterAndSaysSo)
{
    const std::string full(4 * 1200, '1');
    // In "00480 069" the blank interrupts the second group, so its lone digit is dropped and one
    // group is kept.
    const struct {
        const char* text;
        std::size_t kept;
        bool logged;
    } rows[] = { { "0048zz", 1, true }, { "zz", 0, true }, { "00480 069", 1, true }, { "0048\xE9", 1, true },
        { "00480069", 2, false }, { "004800000069", 1, false }, { full.c_str(), c_cmdMaxText, false } };
    uint32_t wide[c_cmdMaxText + 1];
    for (const auto& row : rows) {
        // A fresh collector per row keeps the message of one row from counting for the next.
        cmdtest::LogLines log;
        const char* cursor = row.text;
        EXPECT_EQ(cmdParseHexText(wide, cursor), row.kept) << row.text;
        EXPECT_EQ(log.text().find("cmdParseHexText no hexadecimal digit at offset") != std::string::npos, row.logged)
            << row.text;
    }
}

// A spliced text stays one parameter: "%%" is a percent sign of the text, and
// a double-quoted field keeps its comma, quote and backslash.
TEST(CommandText, SplicedTextsStayOneParameter)
{
    cmdtest::Recorder recorder;
    CommandParser parser(&recorder, false);
    // Were the second % read as the start of a new part, the text would end at 50 and the rest
    // would act as a %P parameter. State 0 in the command is delivered as 32767.
    run(parser, 1, "^BMF-5,0,%T50%%P evil.png");
    EXPECT_EQ(recorder.lines(), (std::vector<std::string> { "S 1 5 32767 id=8 text=50%P evil.png" }));
    char out[1000];
    const char* cursor = "\"a,\\\"b\\\\\",rest";
    cmdParseQuotedString(out, cursor, ',');
    EXPECT_STREQ(out, "a,\"b\\");
    EXPECT_STREQ(cursor, "rest");
}

} // namespace
