/*
 * Checks how shell command lines are split, quoted and judged for whether they would change the
 * machine outside the temporary system root, and that actions are recorded in that root's log. The
 * judged lines are passed as text, with "@" replaced by the root's path. The last test alone gives
 * lines to a real shell, to show that quoted words arrive unchanged.
 */
#include "kv/KvShellLine.h"
#include "kv/kvHostAction.h"
#include "kv/kvShellQuote.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <unistd.h>

namespace {

struct LineRow {
    const char* name;
    std::string line; // "@" stands for the system root
    bool changes;
};

inline void PrintTo(const LineRow& row, std::ostream* os)
{
    *os << row.name;
}

// The search starts again at the front after each replacement, so the root path must not contain
// "@" itself, or the loop would not end.
std::string withRoot(std::string line, const std::string& root)
{
    for (size_t at; (at = line.find('@')) != std::string::npos;)
        line.replace(at, 1, root);
    return line;
}

} // namespace

class HostCommand : public SysRootTest, public ::testing::WithParamInterface<LineRow> { };

TEST_P(HostCommand, IsJudged)
{
    std::string line = withRoot(GetParam().line, sysroot.root());
    EXPECT_EQ(kvHostCommandChangesMachine(line), GetParam().changes) << line;
}

// A program that reads can still be a change through its arguments or its redirection: "date +%Y"
// is harmless and "date 010112002020" is not. Paths count after resolving "..", so "@/../etc" is
// outside the root. What the text alone cannot settle, such as an unknown program, a substitution,
// a variable as target or a here document, is judged a change.
INSTANTIATE_TEST_SUITE_P(Lines, HostCommand,
    ::testing::Values(LineRow { "TestOfAPath", "test -e @/opt/qel/user", false },
        LineRow { "EchoToNull", "echo hi >/dev/null 2>&1", false },
        LineRow { "EchoIntoTheRoot", "echo hi > @/tmp/x", false },
        LineRow { "EchoIntoProcSys", "echo 1 > /proc/sys/net/ipv4/ip_forward", true },
        LineRow { "AppendToEtc", "cat @/a >> /etc/resolv.conf", true },
        LineRow { "RemoveInsideTheRoot", "rm -rf @/opt/qel/user/pages", false },
        LineRow { "RemoveOutsideTheRoot", "rm -rf /opt/qel/user/pages", true },
        LineRow { "RemoveEscapingTheRoot", "rm -rf @/../etc", true },
        LineRow { "CopyOutOfTheRoot", "cp @/a /etc/a", true }, LineRow { "Reboot", "reboot", true },
        LineRow { "RebootAfterHarmless", "test -e @/a && /sbin/reboot -f", true },
        LineRow { "MountInAPipe", "ls | mount /dev/sda1 /mnt", true }, LineRow { "HardwareClock", "hwclock -w", true },
        LineRow { "DateReads", "date +%Y", false }, LineRow { "DateSets", "date 010112002020", true },
        LineRow { "IfUp", "ifup eth0", true }, LineRow { "IfconfigShows", "ifconfig eth0", false },
        LineRow { "IfconfigSets", "ifconfig eth0 10.0.0.2 up", true },
        LineRow { "IpShows", "ip addr show dev eth0", false },
        LineRow { "IpAdds", "ip route add default via 10.0.0.1", true }, LineRow { "Loadkeys", "loadkeys de", true },
        LineRow { "PanelTool", "/opt/tools/WiFiRestart", true }, LineRow { "Substitution", "echo $(reboot)", true },
        LineRow { "Backquotes", "echo `reboot`", true }, LineRow { "VariableRedirect", "echo 1 > $TARGET", true },
        LineRow { "QuotedSemicolonIsText", "echo 'a; reboot'", false },
        LineRow { "SysctlReads", "sysctl net.ipv4.ip_forward", false },
        LineRow { "SysctlWrites", "sysctl -w net.ipv4.ip_forward=1", true },
        LineRow { "UnknownProgram", "frobnicate --all", true }, LineRow { "KillByName", "killall udhcpc", true },
        LineRow { "PingReads", "/bin/ping -c 1 -q 127.0.0.1", false },
        LineRow { "ChmodInsideTheRoot", "chmod 600 @/etc/passcodes", false },
        LineRow { "DdToADevice", "dd if=@/img of=/dev/mtdblock2", true },
        LineRow { "FindDeletes", "find @/tmp -delete", true }, LineRow { "HereDocument", "cat <<EOF > @/x", true }),
    RowName());

// This command names no target directory, so the working directory decides where the files would
// go: the same line is held back in "/" and let through inside the root.
TEST_F(SysRootTest, UnpackingOutsideTheRootIsHeldBack)
{
    char saved[4096];
    ASSERT_TRUE(getcwd(saved, sizeof saved));
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_TRUE(kvHostCommandChangesMachine("miniunzip -o firmware.zip"));
    ASSERT_EQ(chdir(sysroot.path("/tmp").c_str()), 0);
    EXPECT_FALSE(kvHostCommandChangesMachine("miniunzip -o firmware.zip"));
    ASSERT_EQ(chdir(saved), 0);
}

// The judging applies only while P7_SYSROOT is set; without it even a reboot is let through. The
// old value is copied first because the pointer from getenv need not stay valid after unsetenv.
TEST(HostCommandWithoutRoot, NothingIsHeldBack)
{
    const char* saved = getenv("P7_SYSROOT");
    std::string keep = saved ? saved : "";
    unsetenv("P7_SYSROOT");
    EXPECT_FALSE(kvHostCommandChangesMachine("reboot"));
    if (saved)
        setenv("P7_SYSROOT", keep.c_str(), 1);
}

TEST_F(SysRootTest, RecordsGoToTheRootsLog)
{
    EXPECT_EQ(kvHostActionRecord("ifup eth0"), 0);
    EXPECT_EQ(kvHostActionRecord("reboot"), 0);
    std::string log = sysroot.read(c_kvHostActionLog);
    // The leading blank and the closing newline pin the command as the last part of its log line,
    // whatever comes before it.
    EXPECT_NE(log.find(" ifup eth0\n"), std::string::npos);
    EXPECT_NE(log.find(" reboot\n"), std::string::npos);
}

TEST(ShellLine, SplitsCommandsAndRedirections)
{
    // Semicolon, pipe, "&&", "||", "&" and newline each end a command, which gives seven. Quoted
    // and plain pieces that touch form one word, so "d" followed by e becomes "de". The digit in
    // "2>>err" belongs to the redirection and is not a word of k.
    auto commands = KvShellLine::parse("a 'b c' \"d\"e 2>&1 >out; f|g && h || i & j\nk 2>>err");
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].words, (std::vector<std::string> { "a", "b c", "de" }));
    ASSERT_EQ(commands[0].redirects.size(), 2u);
    // "2>&1" joins two descriptors and names no file, so it is kept as a redirection with an empty
    // target.
    EXPECT_EQ(commands[0].redirects[0].target, "");
    EXPECT_EQ(commands[0].redirects[1].target, "out");
    EXPECT_TRUE(commands[0].redirects[1].output);
    EXPECT_EQ(commands[1].words, (std::vector<std::string> { "f" }));
    EXPECT_EQ(commands[6].words, (std::vector<std::string> { "k" }));
    EXPECT_EQ(commands[6].redirects.at(0).target, "err");
    EXPECT_FALSE(commands[0].opaque);
}

// A line that cannot be split reliably still yields a command, marked opaque, so callers must
// check that flag before relying on the words.
TEST(ShellLine, UnclosedQuoteIsOpaque)
{
    auto commands = KvShellLine::parse("echo 'oops");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(commands[0].opaque);
}

struct QuoteRow {
    const char* name;
    const char* word;
    const char* quoted;
};

inline void PrintTo(const QuoteRow& row, std::ostream* os)
{
    *os << row.name;
}

class ShellQuote : public ::testing::TestWithParam<QuoteRow> { };

TEST_P(ShellQuote, MakesOneLiteralWord)
{
    EXPECT_EQ(kvShellQuote(GetParam().word), GetParam().quoted);
}

// Words of harmless characters stay bare. An empty word needs quotes or it would vanish from the
// line. A single quote cannot stand inside single quotes, so the text is closed, an escaped quote
// added and the text reopened: it's becomes 'it'\''s'.
INSTANTIATE_TEST_SUITE_P(Words, ShellQuote,
    ::testing::Values(QuoteRow { "PlainStaysPlain", "eth0", "eth0" },
        QuoteRow { "PathStaysPlain", "/opt/qel/user-1/a.b", "/opt/qel/user-1/a.b" },
        QuoteRow { "EmptyIsQuoted", "", "''" }, QuoteRow { "BlankIsQuoted", "my file.zip", "'my file.zip'" },
        QuoteRow { "SemicolonIsQuoted", "x;reboot", "'x;reboot'" },
        QuoteRow { "DollarIsQuoted", "$(reboot)", "'$(reboot)'" }, QuoteRow { "QuoteIsEscaped", "it's", "'it'\\''s'" }),
    RowName());

TEST_F(SysRootTest, QuotedWordsReachTheShellWhole)
{
    for (const char* nasty : { "a b", "x;touch pwned", "$(touch pwned)", "it's", "`touch pwned`", "\"q\"" }) {
        // printf with %s writes its argument without a newline, so the file must equal the word
        // byte for byte.
        std::string line = "printf %s " + kvShellQuote(nasty) + " > " + kvShellQuote(sysroot.path("/tmp/out"));
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        EXPECT_EQ(sysroot.read("/tmp/out"), nasty);
    }
    EXPECT_FALSE(sysroot.exists("/tmp/pwned"));
}
