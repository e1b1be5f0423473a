#include "TelnetFixture.h"

#include "support/TestDeadline.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using SessionTest = TelnetFixture;

struct OptionCase {
    const char* name;
    std::string sent;
    std::string answer;
};

class OptionAnswers : public TelnetFixture, public ::testing::WithParamInterface<OptionCase> { };

TEST_P(OptionAnswers, AnswerAsNegotiated)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    // "mem" after the option shows where the answer ends and that the
    // command bytes were not taken as line input.
    client->send(GetParam().sent + "mem\r");
    ASSERT_TRUE(client->waitFor("bytes.\r\n"));
    std::string received = client->take();
    EXPECT_EQ(received.substr(0, received.find("The largest")), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Session, OptionAnswers,
    ::testing::Values(OptionCase { "DoEchoGetsWillEcho", "\xff\xfd\x01", "\xff\xfb\x01mem\r\n" },
        OptionCase { "WillTerminalTypeGetsDont", "\xff\xfb\x18", "\xff\xfe\x18mem\r\n" },
        OptionCase { "DoOtherGetsWont", "\xff\xfd\x1f", "\xff\xfc\x1fmem\r\n" },
        OptionCase { "DoSuppressGoAheadGetsWill", "\xff\xfd\x03", "\xff\xfb\x03mem\r\n" },
        OptionCase { "DontEchoGetsWontAndStopsEcho", "\xff\xfe\x01", "\xff\xfc\x01" },
        OptionCase { "DontOtherGetsWont", "\xff\xfe\x05", "\xff\xfc\x05mem\r\n" },
        OptionCase { "WontGetsNoAnswer", "\xff\xfc\x01", "mem\r\n" },
        OptionCase { "SubnegotiationIsSkipped", std::string("\xff\xfa\x18\x00xterm\xff\xf0", 11), "mem\r\n" },
        OptionCase { "NopSwallowsTheNextByte", "\xff\xf1X", "mem\r\n" }),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionTest, BackspaceErasesWithEcho)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    EXPECT_EQ(command(*client,
                  "mex\x7f"
                  "m"),
        "mex\b \bm\r\nThe largest free block of memory is 4096 bytes.\r\n>");
}

TEST_F(SessionTest, EscapeDiscardsTheLine)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    client->send("abc\x1b");
    ASSERT_TRUE(client->waitFor("\r\n>"));
    EXPECT_EQ(client->take(), "abc\r\n>");
    EXPECT_EQ(command(*client, "mem"), "mem\r\nThe largest free block of memory is 4096 bytes.\r\n>");
}

TEST_F(SessionTest, TabsBringBackThePreviousLine)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    command(*client, "mem");
    EXPECT_EQ(command(*client, "\t\t\t"), "mem\r\nThe largest free block of memory is 4096 bytes.\r\n>");
}

TEST_F(SessionTest, TooLongLineIsDropped)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    client->send(std::string(255, 'a'));
    ASSERT_TRUE(client->waitFor("\r\nLine too long\r\n"));
    EXPECT_EQ(client->take(), std::string(254, 'a') + "\r\nLine too long\r\n");
    EXPECT_EQ(command(*client, "mem"), "mem\r\nThe largest free block of memory is 4096 bytes.\r\n>");
}

TEST_F(SessionTest, UnknownAndEmptyLines)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    EXPECT_EQ(command(*client, "Foo Bar"), "Foo Bar\r\nUnknown Command 'foo bar'\r\n>");
    EXPECT_EQ(command(*client, ""), "\r\n>");
}

struct ReadLineCase {
    const char* name;
    std::string command;
    std::string typed;
    std::string reply;
};

class ReadLine : public TelnetFixture, public ::testing::WithParamInterface<ReadLineCase> { };

TEST_P(ReadLine, Returns)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    client->send(GetParam().command + "\r");
    ASSERT_TRUE(client->waitFor(GetParam().command + "\r\n"));
    client->take();
    client->send(GetParam().typed);
    // The prompt follows the test command's reply.
    ASSERT_TRUE(client->waitFor("]>"));
    EXPECT_EQ(client->take(), GetParam().reply + ">");
}

INSTANTIATE_TEST_SUITE_P(Session, ReadLine,
    ::testing::Values(ReadLineCase { "Plain", "read 10", "abc\r", "abc[3:abc]" },
        ReadLineCase { "EmptyLine", "read 10", "\r", "[0:]" }, ReadLineCase { "DotClears", "read 10", ".\r", ".[1:]" },
        ReadLineCase { "Masked", "readm 10", "secret\r", "******[6:secret]" },
        ReadLineCase { "Backspace", "read 10", "abx\bc\r", "abx\b \bc[3:abc]" },
        ReadLineCase { "EscapeCancels", "read 10", "ab\x1b", "ab[-1:]" },
        ReadLineCase { "SixtySixOfSixtySeven", "read 67", std::string(66, 'x') + "\r",
            std::string(66, 'x') + "[66:" + std::string(66, 'x') + "]" },
        ReadLineCase { "SixtySeventhTakenNextTooLong", "read 67", std::string(67, 'x') + "\r",
            std::string(67, 'x') + "\r\nLine too long\r\n[-1:]" }),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionTest, PasscodeAskedBeforeAnyCommand)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    EXPECT_EQ(
        client.take(), "\xff\xfb\x01\r\nWelcome to TestPanel v1.2.3 (c) test\r\n\r\n  Enter protected password: ");
    client.send("99\r");
    ASSERT_TRUE(client.waitFor("password: "));
    EXPECT_EQ(client.take(), "**\r\n  Invalid password \r\n\r\n  Enter protected password: ");
    client.send("1234\r");
    ASSERT_TRUE(client.waitFor(">"));
    EXPECT_EQ(client.take(), "****\r\n>");
    // Unlocked: the protected "superuser" asks nothing more.
    EXPECT_EQ(command(client, "superuser"), "superuser\r\n>");
    EXPECT_EQ(command(client, "hello"), "hello\r\nHow are you doing?\r\n>");
}

TEST_F(SessionTest, ThreeWrongPasscodesLogOut)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    startServer();
    TelnetClient client(port);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.waitFor("password: "));
        client.take();
        client.send("0000\r");
    }
    ASSERT_TRUE(client.waitClosed());
    EXPECT_NE(client.take().find("Too many invalid passwords"), std::string::npos);
}

// From the third wrong passcode of an address on, its next prompt waits,
// also on a new connection, for as long as the session's timer clock says
// (the test moves it); a session already in is not held up meanwhile, and
// the right passcode forgives the address.
TEST_F(SessionTest, WrongPasscodesMakeTheAddressWaitLongerEachTime)
{
    TestDeadline deadline(60);
    host.passcode = "1234";
    startServer();
    TelnetClient inside(port);
    ASSERT_TRUE(inside.waitFor("password: "));
    inside.send("1234\r");
    ASSERT_TRUE(inside.waitFor(">"));
    inside.take();
    EXPECT_EQ(command(inside, "superuser"), "superuser\r\n>");

    TelnetClient guesser(port);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(guesser.waitFor("password: "));
        guesser.take();
        guesser.send("0000\r");
    }
    ASSERT_TRUE(guesser.waitClosed());
    EXPECT_EQ(guesser.take().find("wait"), std::string::npos) << "the first three tries are free";

    // A new connection: its prompt waits 1 s, then each wrong try doubles it.
    TelnetClient again(port);
    for (int seconds : { 1, 2, 4 }) {
        const std::string wait = "Too many invalid passwords: wait " + std::to_string(seconds) + " s";
        ASSERT_TRUE(again.waitFor(wait)) << again.received();
        // No prompt before the clock has moved on.
        EXPECT_EQ(again.received().find("password: ", again.received().find(wait)), std::string::npos);
        EXPECT_EQ(command(inside, "hello"), "hello\r\nHow are you doing?\r\n>");
        timers.advance(static_cast<uint64_t>(seconds) * 1000 - 1);
        EXPECT_EQ(again.received().find("password: ", again.received().find(wait)), std::string::npos);
        timers.advance(1);
        ASSERT_TRUE(again.waitFor("password: "));
        again.take();
        again.send(seconds == 4 ? "1234\r" : "0000\r");
    }
    ASSERT_TRUE(again.waitFor(">"));
    EXPECT_EQ(again.take().find("wait"), std::string::npos);
    TelnetClient next(port);
    ASSERT_TRUE(next.waitFor("password: "));
    EXPECT_EQ(next.take().find("wait"), std::string::npos) << "the right passcode forgave the address";
}

TEST_F(SessionTest, FallbackCodeOnlyWithoutSecurityProfile)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    host.fallback = "55555";
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("55555\r");
    ASSERT_TRUE(client.waitFor(">"));
    host.security = 1;
    TelnetClient second(port);
    ASSERT_TRUE(second.waitFor("password: "));
    second.take();
    second.send("55555\r");
    ASSERT_TRUE(second.waitFor("Invalid password"));
}

TEST_F(SessionTest, WithoutPasscodeNoSuperuserOrShell)
{
    TestDeadline deadline(30);
    host.wireless = true;
    startServer();
    auto client = connectClient();
    EXPECT_EQ(command(*client, "superuser"), "superuser\r\nThis command is not supported.\r\n>");
    EXPECT_EQ(command(*client, "chip dump 1 2 3"), "chip dump 1 2 3\r\nUnknown Command 'chip dump 1 2 3'\r\n>");
    EXPECT_EQ(command(*client, "wireless scan"), "wireless scan\r\nThis command is not supported.\r\n>");
}

TEST_F(SessionTest, WirelessToolsAreRecordedUnderASystemRoot)
{
    TestDeadline deadline(30);
    host.wireless = true;
    host.passcode = "1234";
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("1234\r");
    ASSERT_TRUE(client.waitFor(">"));
    client.take();
    // The panel's own tools would act on this machine: they are recorded.
    command(client, "wireless debug");
    EXPECT_NE(sysroot.read("/var/log/hostActions.log").find("/opt/tools/wpa_cli status"), std::string::npos);
}

TEST_F(SessionTest, InactivityLogsOut)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    command(*client, "mem");
    timers.advance(899000);
    EXPECT_FALSE(client->waitFor("inactive", 100));
    timers.advance(1000);
    ASSERT_TRUE(client->waitClosed());
    EXPECT_EQ(client->take(), "\r\nThe console has been inactive for 15 minutes.  Auto-logout.\r\n");
}

TEST_F(SessionTest, CommandRestartsInactivity)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    timers.advance(600000);
    command(*client, "");
    timers.advance(600000);
    EXPECT_FALSE(client->waitFor("inactive", 100));
    timers.advance(300000);
    EXPECT_TRUE(client->waitClosed());
}

TEST_F(SessionTest, MsgOnNeverTimesOut)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    command(*client, "msg on");
    timers.advance(3600000);
    EXPECT_FALSE(client->waitFor("inactive", 100));
    command(*client, "msg off");
    timers.advance(900000);
    EXPECT_TRUE(client->waitClosed());
}

TEST_F(SessionTest, ExitClosesTheConnection)
{
    TestDeadline deadline(30);
    startServer();
    auto client = connectClient();
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    EXPECT_EQ(client->take(), "exit\r\n");
}

TEST_F(SessionTest, RunShellPipesOutputAndLeavesNoZombie)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    TelnetSession::runShell("echo one; echo two", pipeFds[1]);
    ::close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    EXPECT_EQ(output, "one\n\rtwo\n\r");
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
