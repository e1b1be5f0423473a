// The master's panel commands against zev on the demo's root with the master
// simulator on loopback: "?STA" comes back as the statistics document in
// custom events 1310 and "?MAC" as event 1315 with the interfaces'
// addresses; "@PKB" opens the private keyboard, whose typed text reaches the
// master as a string under the name of the keyboard's entry field; "^SKT-"
// streams touches to a client on loopback; "^RSS" clears the user codes and
// reboots, which a system root records; "^PUN" turns on the popup reports;
// "^IRM" on the emitter port reaches the board's input manager.
#include "ZevPanelTest.h"

#include "kv/KvUniqueFd.h"
#include "kv/kvHostAction.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds c_pollInterval { 100 };
constexpr std::chrono::milliseconds c_touchGap { 150 };

struct Point {
    int x, y;
};
// Keys of "__keyboardPrivate", laid out as "__keyboard" at the bottom of the
// screen (top 216).
constexpr ZevPanelTest::Area c_keyboardKeyH { 413, 326, 72, 44 };
constexpr Point c_keyH { 449, 348 };
constexpr Point c_keyI { 595, 298 };
constexpr Point c_keyDone { 715, 448 };

// A port of loopback no one listens on now.
uint16_t freeLoopbackPort()
{
    KvUniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!socket.valid() || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A client from the given address of this host to its port there.
KvUniqueFd connectFrom(const char* from, uint16_t port)
{
    KvUniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::inet_addr(from);
    if (!socket.valid() || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return KvUniqueFd();
    address.sin_port = htons(port);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return KvUniqueFd();
    return socket;
}

KvUniqueFd connectLoopback(uint16_t port)
{
    return connectFrom("127.0.0.1", port);
}

class ZevPanelCommands : public ZevPanelTest {
protected:
    void tap(Point p)
    {
        touch(p.x, p.y, true);
        std::this_thread::sleep_for(c_touchGap);
        touch(p.x, p.y, false);
        std::this_thread::sleep_for(c_touchGap);
    }
    std::vector<GfRgb> shot(const Area& area) { return shootArea(sysroot.path("/tmp/commands.png"), area); }
};

TEST_F(ZevPanelCommands, StatisticsAndMacListAreAnsweredOnTheWire)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    // The list is the setup pages' own, which come up after the link: until
    // then the answer is empty.
    VorpCodecPeer::Answer mac;
    const auto ready = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    do {
        command("?MAC");
        mac = waitEvent(1315, testDeadlineMs(10000));
        ASSERT_TRUE(mac.ok) << output();
        if (!textOf(mac["text"]).empty())
            break;
        std::this_thread::sleep_for(c_pollInterval);
    } while (Clock::now() < ready);
    EXPECT_EQ(mac.number("port"), 1);
    EXPECT_TRUE(std::regex_match(textOf(mac["text"]), std::regex("Wired:([0-9A-F]{2}:){5}[0-9A-F]{2}")))
        << textOf(mac["text"]);

    // The statistics snapshot reads the wired interface's counters first; the
    // last piece says how many there were and the whole length.
    command("?STA");
    auto stats = waitEvent(1310, testDeadlineMs(60000));
    ASSERT_TRUE(stats.ok) << output();
    const long pieces = stats.number("value2");
    EXPECT_GE(pieces, 1);
    EXPECT_EQ(stats.number("value1"), pieces) << "the last piece came last";
    EXPECT_GT(stats.number("value3"), (pieces - 1) * 1800);
    EXPECT_LE(stats.number("value3"), pieces * 1800);
    const std::string last = textOf(stats["text"]);
    EXPECT_NE(last.find("PanelStats>"), std::string::npos) << last;
    // The counters of the program's own link, from the kernel's report.
    EXPECT_TRUE(std::regex_search(last, std::regex("<RxPackets>[0-9]+</RxPackets>.*<TxQueueLen>[0-9]+</TxQueueLen>")))
        << last;

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// What the panel sends on port 1 before the master's "RXON" there never
// reaches the master, not even once the port is open.
TEST_F(ZevPanelCommands, ThePrivateKeyboardOpensAndTypedTextReachesTheMasterOnceItTakesStrings)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> noKeyboard = steady(
        c_pollInterval, testDeadlineMs(30000), [&] { return shot(c_keyboardKeyH); }, [](const auto&) { return true; });
    ASSERT_FALSE(noKeyboard.empty()) << "no steady picture of the power-up page\n" << output();
    const auto type = [&](const std::vector<Point>& keys) {
        command("@PKB");
        const std::vector<GfRgb> keyboard = steady(
            c_pollInterval, testDeadlineMs(10000), [&] { return shot(c_keyboardKeyH); },
            [&](const auto& pixels) { return pixels != noKeyboard; });
        ASSERT_FALSE(keyboard.empty()) << "the keyboard did not open\n" << output();
        for (const Point& key : keys)
            tap(key);
        tap(c_keyDone);
        const std::vector<GfRgb> closed = steady(
            c_pollInterval, testDeadlineMs(10000), [&] { return shot(c_keyboardKeyH); },
            [&](const auto& pixels) { return pixels == noKeyboard; });
        ASSERT_FALSE(closed.empty()) << "the keyboard stays open after Done\n" << output();
    };
    const auto stringsReceived = [&] {
        const std::string log = ask("master-state")["log"];
        size_t count = 0;
        for (size_t at = log.find("rx:String_DM"); at != std::string::npos; at = log.find("rx:String_DM", at + 1))
            ++count;
        return count;
    };

    type({ c_keyH });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(stringsReceived(), 0u) << "a string went out before \"RXON\"";

    command("RXON");
    type({ c_keyH, c_keyI });
    ASSERT_FALSE(HasFatalFailure());
    // No field of a page asked for the text: it goes to the master under
    // the name of the keyboard's own entry field.
    EXPECT_TRUE(waitString("entry-hi", testDeadlineMs(10000)))
        << "last string: " << textOf(master->ask("master-last name=String_DM")["text"]);
    EXPECT_EQ(stringsReceived(), 1u) << "the text typed before \"RXON\" came after all";
    // What was typed is never logged.
    EXPECT_EQ(output().find("entry-h"), std::string::npos);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// "^PUN-1" asks for the popup reports: the demo's "Info" popup shown and
// hidden by the master comes back as custom event 1323 with the operation
// (10 shown, 30 hidden) as its flag, its home position and its name.
TEST_F(ZevPanelCommands, PopupReportsFollowTheModeTheMasterSet)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    const auto report = [&](int operation) {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
        VorpCodecPeer::Answer last;
        while (Clock::now() < end) {
            last = master->ask("master-last name=Custom_DM");
            if (last.ok && last.number("event_type") == 1323 && last.number("event_flag") == operation)
                return last;
            std::this_thread::sleep_for(c_pollInterval);
        }
        last.ok = false;
        return last;
    };

    command("^PUN-1");
    command("@PPN-Info");
    auto shown = report(10);
    ASSERT_TRUE(shown.ok) << "no report of the popup shown\n" << output();
    EXPECT_EQ(shown.number("port"), 1);
    EXPECT_EQ(shown.number("event_address"), 0);
    EXPECT_EQ(shown.number("value1"), 200);
    EXPECT_EQ(shown.number("value2"), 110);
    EXPECT_EQ(textOf(shown["text"]), "Info");

    command("@PPF-Info");
    auto hidden = report(30);
    ASSERT_TRUE(hidden.ok) << "no report of the popup hidden\n" << output();
    EXPECT_EQ(textOf(hidden["text"]), "Info");

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A mask the master gives the demo's title (address 1) shapes its look by
// the mask's bytes: the red middle of the green mask takes the fill colour,
// the green rest the border colour.
TEST_F(ZevPanelCommands, AMaskShapesAButtonsFillAndBorderColourByItsBytes)
{
    constexpr int c_maskWidth = 40;
    constexpr int c_maskHeight = 20;
    std::vector<GfRgb> mask(c_maskWidth * c_maskHeight, 0xFF00FF00u);
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x)
            mask[static_cast<size_t>(y) * c_maskWidth + x] = 0xFFFF0000u;
    ASSERT_TRUE(golden::writePng(sysroot.path("/opt/qel/user/QELPanel/images/regions.png"), mask.data(), c_maskWidth,
        c_maskHeight, c_maskWidth * 4));
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    constexpr Area c_title { 160, 16, 616, 56 };
    constexpr unsigned c_fill = 0xC03080;
    constexpr unsigned c_border = 0xE0E000;
    const auto count = [](const std::vector<GfRgb>& pixels, unsigned colour) {
        return std::count_if(pixels.begin(), pixels.end(), [&](GfRgb p) { return nearRgb(p, colour, 8); });
    };
    command("^TXT-1,0,");
    command("^BCF-1,0,#C03080");
    command("^BCB-1,0,#E0E000");
    command("^BMI-1,0,regions.png");
    const std::vector<GfRgb> masked = steady(
        c_pollInterval, testDeadlineMs(30000), [&] { return shot(c_title); },
        // The unmasked title shows its border colour too: the mask is on once
        // the fill colour covers no more than the mask's size.
        [&](const auto& pixels) {
            return count(pixels, c_border) > 0 && count(pixels, c_fill) <= c_maskWidth * c_maskHeight;
        });
    ASSERT_FALSE(masked.empty()) << "the mask never shaped the title\n" << output();
    EXPECT_EQ(count(masked, c_fill), 20 * 10);
    EXPECT_EQ(count(masked, c_border), c_maskWidth * c_maskHeight - 20 * 10);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The project names port 2 its 38 kHz emitter: the master's "^IRM" code on
// it reaches the board's input manager as emitter 9, which logs it (the
// board's touch handler takes no IR frame).
TEST_F(ZevPanelCommands, AnInfraredCodeOnTheEmitterPortReachesTheBoard)
{
    const std::string project = "/opt/qel/user/QELPanel/prj.leq";
    std::string text = sysroot.read(project);
    const std::string setup = "<panelSetup>";
    const std::size_t at = text.find(setup);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + setup.size(), "\n    <irPortQEL38Emit>2</irPortQEL38Emit>");
    sysroot.write(project, text);
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    command("^IRM-2,40,5,3");
    const std::string line = "MatrixInputManager::transmitIR [9,40] onT[5] waitT[3]";
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (output().find(line) == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(c_pollInterval);
    EXPECT_NE(output().find(line), std::string::npos) << output();
    EXPECT_EQ(output().find("no IR transmitter on this board"), std::string::npos) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The keypads the master opens besides the keyboard and keypad, in the
// middle of the screen: four keys a row, keys width x 50 pixels 10 apart,
// under the prompt and the entry line (the telephone keypad's are 100 wide,
// for the letters beside the digits).
Point keypadKey(int column, int row, int cells = 1, int width = 84)
{
    const int popup = 4 * width + 3 * 10 + 28;
    const int left = (800 - popup) / 2 + 14 + column * (width + 10);
    return Point { left + (cells * width + (cells - 1) * 10) / 2, 44 + 98 + row * 60 + 25 };
}

struct KeypadRow {
    const char* name;
    const char* command;
    std::vector<Point> keys;
    const char* typed;
};

class ZevMasterKeypads : public ZevPanelCommands, public ::testing::WithParamInterface<KeypadRow> { };

// "@EKP" and "@TKP" open the extended and the telephone keypad: their keys
// type, and OK sends the text to the master under the entry field's name.
TEST_P(ZevMasterKeypads, OpenAndTypeToTheMaster)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    const Area keys { 203, 142, 394, 230 };
    const std::vector<GfRgb> before = steady(
        c_pollInterval, testDeadlineMs(30000), [&] { return shot(keys); }, [](const auto&) { return true; });
    ASSERT_FALSE(before.empty()) << output();

    command(GetParam().command);
    const std::vector<GfRgb> keypad = steady(
        c_pollInterval, testDeadlineMs(10000), [&] { return shot(keys); },
        [&](const auto& pixels) { return pixels != before; });
    ASSERT_FALSE(keypad.empty()) << "the keypad did not open\n" << output();
    for (const Point& key : GetParam().keys)
        tap(key);
    EXPECT_TRUE(waitString(std::string("entry-") + GetParam().typed, testDeadlineMs(10000)))
        << "last string: " << textOf(master->ask("master-last name=String_DM")["text"]);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

INSTANTIATE_TEST_SUITE_P(Commands, ZevMasterKeypads,
    ::testing::Values(KeypadRow { "Extended", "@EKP",
                          { keypadKey(0, 0), keypadKey(0, 3), keypadKey(1, 0), keypadKey(2, 3, 2) }, "1.2" },
        KeypadRow { "Telephone", "@TKP",
            { keypadKey(0, 3, 1, 100), keypadKey(1, 3, 1, 100), keypadKey(2, 3, 1, 100), keypadKey(3, 3, 1, 100) },
            "*0#" }),
    [](const ::testing::TestParamInfo<KeypadRow>& row) { return std::string(row.param.name); });

// "@VKB" shows the virtual keyboard and opens no entry: its "Hide" key
// takes it away again.
TEST_F(ZevPanelCommands, TheVirtualKeyboardShowsAndHides)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> before = steady(
        c_pollInterval, testDeadlineMs(30000), [&] { return shot(c_keyboardKeyH); }, [](const auto&) { return true; });
    ASSERT_FALSE(before.empty()) << output();

    command("@VKB");
    const std::vector<GfRgb> keyboard = steady(
        c_pollInterval, testDeadlineMs(10000), [&] { return shot(c_keyboardKeyH); },
        [&](const auto& pixels) { return pixels != before; });
    ASSERT_FALSE(keyboard.empty()) << "the virtual keyboard did not show\n" << output();
    // "Hide", at the left of its bottom row (the popup's top is 266).
    tap(Point { 13 + 75, 266 + 160 + 22 });
    EXPECT_FALSE(steady(
        c_pollInterval, testDeadlineMs(10000), [&] { return shot(c_keyboardKeyH); },
        [&](const auto& pixels) {
            return pixels == before;
        }).empty())
        << "the virtual keyboard stays\n"
        << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// "^SKT-" opens the touch stream: a client on loopback receives a line for
// each touch; "^SKT-0" closes it.
TEST_F(ZevPanelCommands, TheSocketTouchStreamSendsTouchesToItsClient)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);

    command("^SKT-" + std::to_string(port));
    KvUniqueFd client;
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (!client.valid() && Clock::now() < end) {
        client = connectLoopback(port);
        if (!client.valid())
            std::this_thread::sleep_for(c_pollInterval);
    }
    ASSERT_TRUE(client.valid()) << output();
    // The server takes the client on its own thread.
    ASSERT_TRUE(waitOutputCount("Accepted SocketTouch connection:", 1, testDeadlineMs(10000))) << output();
    touch(400, 240, true);
    std::this_thread::sleep_for(c_touchGap);
    touch(400, 240, false);
    std::string lines;
    const auto readEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (std::count(lines.begin(), lines.end(), '\n') < 2 && Clock::now() < readEnd) {
        pollfd p { client.get(), POLLIN, 0 };
        if (::poll(&p, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = ::read(client.get(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            lines.append(buffer, static_cast<std::size_t>(n));
        }
    }
    EXPECT_TRUE(std::regex_search(lines, std::regex("^[A-Za-z]+,[0-9]+,[0-9]+\n"))) << lines << output();

    command("^SKT-0");
    char byte;
    pollfd p { client.get(), POLLIN, 0 };
    EXPECT_GT(::poll(&p, 1, testDeadlineMs(10000)), 0);
    EXPECT_LE(::read(client.get(), &byte, 1), 0) << "the stream ends with ^SKT-0";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// "^RSS" clears the user codes, restores the factory settings and reboots:
// under the system root the reboot is recorded, never done.
TEST_F(ZevPanelCommands, TheFactoryResetClearsTheUserCodesAndRecordsTheReboot)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NE(sysroot.read("/opt/qel/passcode.leq").find("user=\"demo\""), std::string::npos);
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    command("^RSS");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    while (Clock::now() < end && sysroot.read(c_kvHostActionLog).find("reboot RB_AUTOBOOT") == std::string::npos)
        std::this_thread::sleep_for(c_pollInterval);
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find("reboot RB_AUTOBOOT"), std::string::npos) << output();
    EXPECT_EQ(sysroot.read("/opt/qel/passcode.leq").find("<code"), std::string::npos)
        << sysroot.read("/opt/qel/passcode.leq");
    EXPECT_NE(output().find("App::rebootSystem the platform did not reboot"), std::string::npos);

    // The link and the timers are down for the reboot that did not come.
    zev->signal(SIGKILL);
    zev->wait(std::chrono::milliseconds(testDeadlineMs(10000)));
}

// The touch stream is for the master and the panel itself: with the master
// at an address of the test's namespace, a client from that address is
// taken and one from another address of the network is refused.
TEST_F(ZevPanelCommands, TheSocketTouchStreamTakesTheMasterAndNoOtherHost)
{
    constexpr const char* masterHost = "10.77.1.5";
    constexpr const char* otherHost = "10.77.1.6";
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    ASSERT_TRUE(ns.ip({ "addr", "add", std::string(masterHost) + "/32", "dev", "lo" }));
    ASSERT_TRUE(ns.ip({ "addr", "add", std::string(otherHost) + "/32", "dev", "lo" }));
    const bool entered = ns.run([&] {
        ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
        startOnline(deadline, masterHost);
        ASSERT_FALSE(HasFatalFailure());
        const uint16_t port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        command("^SKT-" + std::to_string(port));

        KvUniqueFd other;
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (!other.valid() && Clock::now() < end) {
            other = connectFrom(otherHost, port);
            if (!other.valid())
                std::this_thread::sleep_for(c_pollInterval);
        }
        ASSERT_TRUE(other.valid()) << output();
        EXPECT_TRUE(
            waitOutputCount(std::string("Refused SocketTouch connection from ") + otherHost, 1, testDeadlineMs(10000)))
            << output();
        KvUniqueFd fromMaster = connectFrom(masterHost, port);
        ASSERT_TRUE(fromMaster.valid()) << output();
        EXPECT_TRUE(waitOutputCount(std::string("addr=") + masterHost, 1, testDeadlineMs(10000))) << output();
        EXPECT_EQ(output().find(std::string("addr=") + otherHost), std::string::npos) << output();

        zev->signal(SIGTERM);
        EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
    });
    EXPECT_TRUE(entered);
}

// On a host with a Wi-Fi interface of the test's own (P7_WLAN), "?WIF"
// answers the wireless address, mask, gateway and network name as event
// 1309; "?MTA" answers 1318 with no motion test running, and "^MTA-1" on a
// panel without a motion sensor is refused with a line that says so.
TEST_F(ZevPanelCommands, WifiSummaryAndMotionTestOnTheWire)
{
    constexpr const char* wireless = "zevwlan1";
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "add", wireless, "type", "veth", "peer", "name", "zevwlan1p" }));
    ASSERT_TRUE(ns.ip({ "addr", "add", "10.77.0.5/24", "dev", wireless }));
    ASSERT_TRUE(ns.ip({ "link", "set", wireless, "up" }));
    sysroot.write(std::string("/etc/sysconfig/network-scripts/ifcfg-") + wireless,
        std::string("DEVICE=") + wireless
            + "\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=10.77.0.5\nNETMASK=255.255.255.0\nBROADCAST=\n"
              "NETWORK=\nGATEWAY=10.77.0.1\nESSID=\n");
    ::setenv("P7_WLAN", wireless, 1);
    const bool entered = ns.run([&] {
        ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
        startOnline(deadline);
        ASSERT_FALSE(HasFatalFailure());

        // The setup pages come up after the link: until then the answer is
        // empty.
        std::string summary;
        const auto ready = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
        while (summary.empty() && Clock::now() < ready) {
            command("?WIF");
            auto wifi = waitEvent(1309, testDeadlineMs(5000));
            if (wifi.ok)
                summary = textOf(wifi["text"]);
            if (summary.empty())
                std::this_thread::sleep_for(c_pollInterval);
        }
        EXPECT_EQ(summary.rfind("10.77.0.5,255.255.255.0,", 0), 0u) << summary << "\n" << output();
        EXPECT_EQ(std::count(summary.begin(), summary.end(), ','), 4) << summary;

        command("?MTA");
        auto motion = waitEvent(1318, testDeadlineMs(10000));
        ASSERT_TRUE(motion.ok) << output();
        EXPECT_EQ(motion.number("value1"), 0);

        command("^MTA-1");
        const std::string refusal = "^MTA: no motion sensor on this panel; refused";
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (Clock::now() < end && output().find(refusal) == std::string::npos)
            std::this_thread::sleep_for(c_pollInterval);
        EXPECT_NE(output().find(refusal), std::string::npos) << output();

        zev->signal(SIGTERM);
        EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
    });
    ::unsetenv("P7_WLAN");
    ASSERT_TRUE(entered);
}

} // namespace
