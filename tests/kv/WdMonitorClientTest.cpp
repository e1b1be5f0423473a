#include "kv/WdMonitorClient.h"
#include "FakeClock.h"
#include "support/KvTestUtil.h"
#include "support/ReadyPeer.h"
#include "support/TempSysRoot.h"

#include <sstream>
#include <sys/stat.h>

// A watchdog process reads the FIFO and records what it gets.
class Watchdog : public SysRootTest {
protected:
    void SetUp() override
    {
        watchdog = std::make_unique<ReadyPeer>(
            "peer_watchdog", std::vector<std::string> { "--root", sysroot.root(), "--record", recordPath() });
        ASSERT_TRUE(watchdog->ready());
    }
    std::string recordPath() const { return sysroot.path("/var/log/watchdog-lines.log"); }
    std::string lines() const { return sysroot.read("/var/log/watchdog-lines.log"); }
    // Waits until the record holds text (the reader writes it a moment later).
    bool received(const std::string& text) const
    {
        return eventually([&] { return lines().find(text) != std::string::npos; }, std::chrono::milliseconds(5000));
    }
    // How many lines are exactly line.
    size_t count(const std::string& line) const
    {
        std::istringstream in(lines());
        size_t n = 0;
        for (std::string l; std::getline(in, l);)
            n += l + "\n" == line;
        return n;
    }
    size_t countLetter(char letter) const
    {
        std::istringstream in(lines());
        size_t n = 0;
        for (std::string l; std::getline(in, l);)
            n += l.size() > 1 && l[0] == letter && l[1] == ' ';
        return n;
    }

    std::unique_ptr<ReadyPeer> watchdog;
};

TEST_F(Watchdog, WritesEachLineOfItsLife)
{
    std::string key;
    {
        WdMonitorClient client("IMXPhalMonitor", 600);
        key = client.key();
        ASSERT_TRUE(client.connected());
        client.kick();
        client.clearAll();
        client.enableWatchdog();
        client.disableWatchdog();
    }
    ASSERT_TRUE(received("D " + key + "\n"));
    EXPECT_EQ(lines(),
        "A " + key + " IMXPhalMonitor 600\n" + "U " + key + "\n" + "E " + key + "\n" + "W " + key + "\n" + "w " + key
            + "\n" + "D " + key + "\n");
}

TEST_F(Watchdog, ConstructorsFillInNameAndPeriod)
{
    WdMonitorClient plain;
    WdMonitorClient named("clearMon");
    WdMonitorClient timed(300);
    WdMonitorClient blank("two words\n");
    EXPECT_TRUE(received("A " + plain.key() + " UNNAMED 20\n"));
    EXPECT_TRUE(received("A " + named.key() + " clearMon 20\n"));
    EXPECT_TRUE(received("A " + timed.key() + " UNNAMED 300\n"));
    EXPECT_TRUE(received("A " + blank.key() + " two_words_ 20\n")) << "a name stays one field";
}

TEST_F(Watchdog, ClientsOfManyThreadsKeepTheirLinesWhole)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 20; ++k) {
                WdMonitorClient c("worker", 300);
                c.kick();
            }
        });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(eventually([&] { return countLetter('D') >= 160; }, std::chrono::milliseconds(5000)));
    std::istringstream in(lines());
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string letter, key, name, period;
        fields >> letter >> key;
        ASSERT_EQ(key.size(), WdMonitorClient::c_keyLength) << line;
        if (letter == "A") {
            fields >> name >> period;
            EXPECT_EQ(name + " " + period, "worker 300");
        } else {
            EXPECT_TRUE(letter == "U" || letter == "D") << line;
        }
    }
}

struct KickRow {
    const char* name;
    int period;
    int registeredPeriod;
    int intervalMs;
};

inline void PrintTo(const KickRow& row, std::ostream* os)
{
    *os << row.name;
}

class WatchdogKick : public Watchdog, public ::testing::WithParamInterface<KickRow> { };

TEST_P(WatchdogKick, KicksAtMostOncePerQuarterPeriod)
{
    FakeClock clock(1000);
    WdMonitorClient client("kicker", GetParam().period);
    EXPECT_EQ(client.period(), GetParam().registeredPeriod);
    EXPECT_EQ(client.kickIntervalMs(), GetParam().intervalMs);
    ASSERT_TRUE(received(" kicker " + std::to_string(GetParam().registeredPeriod) + "\n"));

    const std::string kickLine = "U " + client.key() + "\n";
    client.kick(); // the first kick goes out at once
    ASSERT_TRUE(received(kickLine));
    client.kick();
    clock.advanceMs(GetParam().intervalMs);
    client.kick(); // not more than the interval yet
    clock.advanceMs(kvCurrentTimeMsPerTick());
    client.kick();
    client.kick();
    client.clearAll(); // a marker: everything before it has arrived
    ASSERT_TRUE(received("E " + client.key() + "\n"));
    EXPECT_EQ(count(kickLine), 2u);
}

INSTANTIATE_TEST_SUITE_P(Periods, WatchdogKick,
    ::testing::Values(KickRow { "ShortPeriodIsRaised", 10, 20, 5000 }, KickRow { "Minimum", 20, 20, 5000 },
        KickRow { "QuarterIsTruncated", 23, 23, 5000 }, KickRow { "QuarterOf24", 24, 24, 6000 },
        KickRow { "PlatformMonitor", 600, 600, 150000 }),
    RowName());

TEST_F(SysRootTest, WithoutWatchdogNothingIsWrittenAndNothingFails)
{
    FakeClock clock(1000);
    WdMonitorClient client("alone", 60);
    EXPECT_FALSE(client.connected());
    client.kick();
    client.clearAll();
    EXPECT_FALSE(sysroot.exists(WdMonitorClient::c_pipePath));
}

TEST_F(SysRootTest, FifoWithoutReaderDoesNotHoldTheConstructor)
{
    ASSERT_EQ(mkfifo(sysroot.path(WdMonitorClient::c_pipePath).c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    {
        WdMonitorClient client("clearMon", 60);
        EXPECT_FALSE(client.connected());
        client.clearAll();
    }
    EXPECT_LT(elapsedMs(start), 1000);
}

// A watchdog that starts after the client gets the registration with the
// client's first kick past the interval, then that kick, and nothing else.
static void kickReachesAWatchdogThatJustStarted(
    const TempSysRoot& sysroot, WdMonitorClient& client, FakeClock& clock, const std::string& recordFile)
{
    const std::string record = sysroot.path(recordFile);
    ReadyPeer watchdog("peer_watchdog", { "--root", sysroot.root(), "--record", record });
    ASSERT_TRUE(watchdog.ready());
    client.kick(); // within the interval: nothing to write yet
    EXPECT_FALSE(client.connected());
    clock.advanceMs(client.kickIntervalMs() + kvCurrentTimeMsPerTick());
    client.kick();
    EXPECT_TRUE(client.connected());
    const std::string key = client.key();
    const std::string expected = "A " + key + " IMXPhalMonitor 600\n" + "U " + key + "\n";
    EXPECT_TRUE(eventually([&] { return sysroot.read(recordFile) == expected; }, std::chrono::milliseconds(5000)))
        << sysroot.read(recordFile);
}

// The platform's monitor is made before the watchdog process reads the FIFO:
// its registration and kicks reach a watchdog that starts later.
TEST_F(SysRootTest, WatchdogStartingLateGetsTheRegistrationThenTheKicks)
{
    ASSERT_EQ(mkfifo(sysroot.path(WdMonitorClient::c_pipePath).c_str(), 0600), 0);
    FakeClock clock(1000);
    WdMonitorClient client("IMXPhalMonitor", 600);
    EXPECT_FALSE(client.connected());
    client.kick(); // nobody reads yet: lost, but the time is kept
    kickReachesAWatchdogThatJustStarted(sysroot, client, clock, "/var/log/watchdog-lines.log");
}

// A watchdog that ends and starts again makes its FIFO anew: the client's
// next line after the loss registers it again, then its kicks follow.
TEST_F(SysRootTest, WatchdogStartingAgainGetsTheRegistrationAgainThenTheKicks)
{
    FakeClock clock(1000);
    const std::string first = sysroot.path("/var/log/watchdog-first.log");
    auto watchdog = std::make_unique<ReadyPeer>(
        "peer_watchdog", std::vector<std::string> { "--root", sysroot.root(), "--record", first });
    ASSERT_TRUE(watchdog->ready());
    WdMonitorClient client("IMXPhalMonitor", 600);
    ASSERT_TRUE(client.connected());
    watchdog.reset();
    client.kick(); // nobody reads the old FIFO: lost
    EXPECT_FALSE(client.connected());

    kickReachesAWatchdogThatJustStarted(sysroot, client, clock, "/var/log/watchdog-second.log");
}

TEST_F(SysRootTest, KeysArePrintableAndDistinct)
{
    std::string a = WdMonitorClient::makeKey();
    std::string b = WdMonitorClient::makeKey();
    EXPECT_NE(a, b);
    for (const std::string& key : { a, b }) {
        ASSERT_EQ(key.size(), 16u);
        for (unsigned char c : key)
            EXPECT_TRUE(c >= 0x21 && c <= 0x7E) << int(c);
    }
}

TEST_F(SysRootTest, KeyKeepsOnlyPrintableBytesOfTheRandomDevice)
{
    sysroot.write("/dev/urandom",
        std::string("\x01 A\x7f"
                    "BCDEFGHIJ\nKLMNOP\x80QRS",
            24));
    EXPECT_EQ(WdMonitorClient::makeKey(), "ABCDEFGHIJKLMNOP");
}

TEST_F(SysRootTest, KeyIsCompleteWhenTheDeviceRunsDry)
{
    sysroot.write("/dev/urandom", "abc");
    std::string key = WdMonitorClient::makeKey();
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(key.substr(0, 3), "abc");
    for (unsigned char c : key)
        EXPECT_TRUE(c >= 0x21 && c <= 0x7E) << int(c);
}
