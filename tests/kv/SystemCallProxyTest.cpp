/*
 * Runs the program's system-call proxy against a scripted helper process and, in the later tests,
 * without one. The helper writes each request it gets as a line of a record file under the system
 * root and answers as its steps say, one step per request, then with success. Tests therefore make
 * a call, check its result, wait for the record and compare it with bytes built here by hand.
 * Without a helper the same calls run natively, and the tests read the log of host actions or the
 * files a command left.
 */
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvHostAction.h"
#include "kv/kvLog.h"
#include "support/HexText.h"
#include "support/KvTestUtil.h"
#include "support/ReadyPeer.h"
#include "support/TempSysRoot.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

KvSystemCallProxyInterface* proxy()
{
    return KvSystemCallProxyInterface::getInstance();
}

// Lowest byte first: le32(10) is 0A 00 00 00. The braces build the string from four characters, so
// zero bytes stay in it.
std::string le32(uint32_t v)
{
    return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
}

// The line the helper records for a request of these bytes.
std::string recordOf(const std::string& bytes, bool fd = false)
{
    // The low two bytes are enough for the types used here, which go up to 11. The casts to
    // uint8_t keep a byte above 0x7F from being sign-extended.
    uint32_t type = uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8;
    return "type=" + std::to_string(type) + " length=" + std::to_string(bytes.size()) + " fd=" + (fd ? "yes" : "no")
        + " bytes=" + hexOf(bytes);
}

// The length field counts its own 8-byte header: message(1, "eth0") says 12 and is 12 bytes long.
std::string message(uint32_t type, const std::string& payload)
{
    return le32(type) + le32(static_cast<uint32_t>(8 + payload.size())) + payload;
}

} // namespace

// Every wait of the proxy at a hundredth: the 30 s answer limit is 300 ms.
class Proxy : public SysRootTest {
protected:
    // Call it before the first request of a test. A failed ASSERT leaves just this function, not
    // the test that called it.
    void startHelper(std::vector<std::string> steps = {})
    {
        std::vector<std::string> args = { "--root", sysroot.root(), "--record", recordPath() };
        for (const std::string& s : steps) {
            args.push_back("--step");
            args.push_back(s);
        }
        helper = std::make_unique<ReadyPeer>("peer_syscallhelper", args);
        ASSERT_TRUE(helper->ready());
    }
    std::string recordPath() const { return sysroot.path("/var/log/helper-requests.log"); }
    // Reads the file anew on each call, since the helper goes on appending while the test runs.
    std::vector<std::string> records() const
    {
        std::istringstream in(sysroot.read("/var/log/helper-requests.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits up to 5 s for at least this many lines. Requests without an answer return before the
    // helper has recorded them, so a test must wait here before it reads. More lines than asked
    // for also pass; tests that need an exact number check size() as well.
    bool recorded(size_t count) const
    {
        return eventually([&] { return records().size() >= count; }, std::chrono::milliseconds(5000));
    }

    // Declared before the helper, so it is destroyed after it: the helper ends while the short
    // waits still hold.
    ScopedTimeScale fast { 0.01 };
    std::unique_ptr<ReadyPeer> helper;
};

struct LayoutRow {
    const char* name;
    std::function<int()> call;
    // The complete message expected in the record, header included.
    std::string bytes;
};

inline void PrintTo(const LayoutRow& row, std::ostream* os)
{
    *os << row.name;
}

class ProxyLayout : public Proxy, public ::testing::WithParamInterface<LayoutRow> { };

// The result is checked for unanswered requests too: for them 0 means that the request was
// written, not that the helper has carried it out.
TEST_P(ProxyLayout, HelperSeesTheBytes)
{
    startHelper();
    EXPECT_EQ(GetParam().call(), 0);
    ASSERT_TRUE(recorded(1));
    EXPECT_EQ(records().at(0), recordOf(GetParam().bytes));
}

// The rows fix the wire layout. The radio code fills 6 bytes, padded with zeros, so "US" takes as
// much room as "1F2A3B"; the explicit length 6 keeps the zeros that a plain literal would end at.
// Roaming puts a 4-byte mode before the name: RoamingOnA is 8 + 4 + 5 = 17 bytes. Names for
// loadkeys and miniunzip are quoted where a shell would split them, and "-d.zip" becomes
// "./-d.zip" so that it cannot be read as an option.
INSTANTIATE_TEST_SUITE_P(Requests, ProxyLayout,
    ::testing::Values(LayoutRow { "IfUp", [] { return proxy()->ifUp("eth0"); }, message(1, "eth0") },
        LayoutRow { "IfDown", [] { return proxy()->ifDown("eth0"); }, message(2, "eth0") },
        LayoutRow { "IfRestartWithoutAnswer", [] { return proxy()->ifRestart("eth0"); }, message(3, "eth0") },
        LayoutRow { "WirelessRestartLink", [] { return proxy()->wirelessRestartLink(); }, message(4, "") },
        LayoutRow { "Loadkeys", [] { return proxy()->loadkeys("de-latin1"); }, message(5, "de-latin1") },
        LayoutRow {
            "LoadkeysQuoted", [] { return proxy()->loadkeys("my map;reboot"); }, message(5, "'my map;reboot'") },
        LayoutRow {
            "Radio", [] { return proxy()->radio("US", "wlan0"); }, message(6, std::string("US\0\0\0\0", 6) + "wlan0") },
        LayoutRow { "RadioFullCode", [] { return proxy()->radio("1F2A3B", "wlan0"); }, message(6, "1F2A3Bwlan0") },
        LayoutRow {
            "RadioLongCodeIsCut", [] { return proxy()->radio("1F2A3B4C", "wlan0"); }, message(6, "1F2A3Bwlan0") },
        LayoutRow { "Miniunzip", [] { return proxy()->miniunzip("/media/usb/fw 1.zip"); },
            message(7, "'/media/usb/fw 1.zip'") },
        LayoutRow { "MiniunzipNoOption", [] { return proxy()->miniunzip("-d.zip"); }, message(7, "./-d.zip") },
        LayoutRow { "RoamingOff", [] { return proxy()->roamingOff("wlan0"); }, message(8, le32(0) + "wlan0") },
        LayoutRow { "RoamingOnBG", [] { return proxy()->roamingOnBG("wlan0"); }, message(8, le32(1) + "wlan0") },
        LayoutRow { "RoamingOnA", [] { return proxy()->roamingOnA("wlan0"); }, message(8, le32(2) + "wlan0") },
        LayoutRow { "ShellAsync", [] { return proxy()->systemCall("echo a", false, 30); }, message(9, "echo a") },
        LayoutRow { "ShellSync", [] { return proxy()->systemCall("echo a", true, 30); }, message(10, "echo a") }),
    RowName());

TEST_F(Proxy, NoShellCommandPassesItsDescriptorFirst)
{
    startHelper();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string command = "/bin/ping -c 1 -q 127.0.0.1";
    EXPECT_EQ(proxy()->systemCallNoShell(command.c_str(), 10, ends[1], true), 0);
    // The caller's own write end has to be closed before the read below, or that read could wait
    // forever when the helper wrote nothing.
    close(ends[1]);
    ASSERT_TRUE(recorded(1));
    // The payload is the limit, the descriptor's number on the caller's side, then the command.
    // The number alone means nothing in another process; fd=yes shows that the descriptor itself
    // was passed along.
    EXPECT_EQ(records().at(0), recordOf(message(11, le32(10) + le32(static_cast<uint32_t>(ends[1])) + command), true));
    char buffer[128] = {};
    ssize_t n = read(ends[0], buffer, sizeof buffer - 1);
    close(ends[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "helper: " + command + "\n");
}

// The refused call leaves no trace of its own, so a valid ifUp follows: its record has to be the
// first and the sole one.
TEST_F(Proxy, NoShellCommandWithoutWaitSendsNothing)
{
    startHelper();
    EXPECT_EQ(proxy()->systemCallNoShell("/bin/true", 10, 1, false), -1);
    EXPECT_EQ(proxy()->ifUp("eth1"), 0);
    ASSERT_TRUE(recorded(1));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(records().at(0), recordOf(message(1, "eth1")));
}

TEST_F(Proxy, DescriptorsReachAHelperThatRestarted)
{
    startHelper();
    EXPECT_EQ(proxy()->systemCallNoShell("/bin/true", 5, 1, true), 0);
    // Reset first: assigning a new peer in startHelper would start it before the old one is
    // destroyed, and two helpers would share the same FIFOs.
    helper.reset();
    startHelper();
    EXPECT_EQ(proxy()->systemCallNoShell("/bin/true", 5, 1, true), 0);
    ASSERT_TRUE(recorded(2));
    EXPECT_NE(records().at(1).find(" fd=yes "), std::string::npos);
}

TEST_F(Proxy, OutsideArgumentsAreChecked)
{
    startHelper();
    EXPECT_EQ(proxy()->ifUp("eth0;reboot"), -1);
    EXPECT_EQ(proxy()->ifUp("eth0 x"), -1);
    EXPECT_EQ(proxy()->ifUp("-x"), -1);
    EXPECT_EQ(proxy()->ifUp(""), -1);
    // 16 characters. Linux allows 15 for an interface name, as its 16 bytes include the closing
    // zero.
    EXPECT_EQ(proxy()->ifUp("abcdefghijklmnop"), -1);
    EXPECT_EQ(proxy()->ifDown(nullptr), -1);
    EXPECT_EQ(proxy()->radio("U S", "wlan0"), -1);
    EXPECT_EQ(proxy()->radio("US", "$(reboot)"), -1);
    EXPECT_EQ(proxy()->roamingOnA("wlan0`x`"), -1);
    EXPECT_EQ(proxy()->loadkeys(nullptr), -1);
    EXPECT_EQ(proxy()->miniunzip(""), -1);
    EXPECT_EQ(proxy()->systemCall(nullptr, true, 30), -1);
    EXPECT_EQ(proxy()->sendProxyMsg(nullptr, 30), -1);
    // The valid request doubles as a marker: one record in all proves that none of the calls above
    // reached the helper.
    EXPECT_EQ(proxy()->ifUp("eth0:1"), 0) << "an alias is an interface name";
    ASSERT_TRUE(recorded(1));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(Proxy, OverlongRequestIsNotWritten)
{
    startHelper();
    // With the header this makes 1108 bytes, above the limit of 1024. The request is refused as a
    // whole, not cut, and the next one goes through as usual.
    std::string command(1100, 'x');
    EXPECT_EQ(proxy()->systemCall(command.c_str(), true, 30), -1);
    EXPECT_EQ(proxy()->ifUp("eth0"), 0);
    ASSERT_TRUE(recorded(1));
    EXPECT_EQ(records().size(), 1u);
}

struct AnswerRow {
    const char* name;
    // What the helper does with the first request; later ones get a normal answer.
    const char* step;
    int result;
};

inline void PrintTo(const AnswerRow& row, std::ostream* os)
{
    *os << row.name;
}

class ProxyAnswer : public Proxy, public ::testing::WithParamInterface<AnswerRow> { };

TEST_P(ProxyAnswer, GivesTheResult)
{
    startHelper({ GetParam().step });
    EXPECT_EQ(proxy()->ifUp("eth0"), GetParam().result);
    // Whatever the helper did, the next request gets its own answer.
    EXPECT_EQ(proxy()->loadkeys("us"), 0);
}

// An answer may be short: without errno the code still counts, without the code the result is 0,
// and with the header alone it is -1. An answer that names another request, or none, is taken all
// the same, so the number does not serve to match answers. In the Duplicate row the second copy is
// still waiting when loadkeys is called; it must be dropped, or loadkeys would return 4 instead of
// 0.
INSTANTIATE_TEST_SUITE_P(Answers, ProxyAnswer,
    ::testing::Values(AnswerRow { "ErrorCode", "result=7", 7 }, AnswerRow { "NegativeErrorCode", "result=-3", -3 },
        AnswerRow { "WithoutErrno", "len=16,result=5", 5 }, AnswerRow { "WithoutErrorCode", "len=12,result=5", 0 },
        AnswerRow { "HeaderOnly", "len=8", -1 }, AnswerRow { "TooLong", "len=2000", -1 },
        AnswerRow { "NotAnAck", "type=3", -1 }, AnswerRow { "NamingAnotherRequest", "acked=10,result=9", 9 },
        AnswerRow { "NamingNoRequest", "acked=0,result=9", 9 }, AnswerRow { "NoAnswer", "noack", -1 },
        AnswerRow { "Duplicate", "twice,result=4", 4 }),
    RowName());

TEST_F(Proxy, TimeOutComesAfterTheLimit)
{
    startHelper({ "noack" });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(proxy()->systemCall("true", true, 50), -1);
    // The limit of 50 s is scaled by 0.01 to 500 ms. The upper bound is wide so that a loaded
    // machine does not fail the test.
    EXPECT_GE(elapsedMs(start), 500);
    EXPECT_LT(elapsedMs(start), 5000);
}

TEST_F(Proxy, LostAnswerDoesNotSpoilTheNextRequests)
{
    // Different results for the second and third request show which answer each call took; one
    // shared value would hide a shift by one.
    startHelper({ "noack", "result=7", "result=8" });
    EXPECT_EQ(proxy()->ifUp("eth0"), -1) << "no answer within 300 ms";
    EXPECT_EQ(proxy()->ifUp("eth0"), 7);
    EXPECT_EQ(proxy()->ifUp("eth0"), 8);
}

TEST_F(Proxy, LateAnswerWaitingInTheFifoIsDropped)
{
    startHelper({ "noack", "result=7" });
    EXPECT_EQ(proxy()->ifUp("eth0"), -1);
    // The answer that came after the wait, put in the FIFO as the helper would.
    int fd = open(sysroot.path(KvSystemCallProxyInterface::c_ackPipe).c_str(), O_WRONLY | O_NONBLOCK);
    // Opening a FIFO for writing with O_NONBLOCK fails when nobody reads it, so success also shows
    // that its read end is kept open between requests.
    ASSERT_GE(fd, 0);
    // A well-formed answer to request type 1 with error code 5. Since ifUp is type 1 as well, its
    // content could not give it away as stale; it has to be cleared before the next request is
    // sent.
    const std::string late = message(0, le32(1) + le32(5) + le32(0));
    ASSERT_EQ(write(fd, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    close(fd);
    EXPECT_EQ(proxy()->ifUp("eth0"), 7);
}

TEST_F(Proxy, AnswerFifoThatCannotBeOpenedRunsOutTheLimit)
{
    startHelper();
    // A directory under the FIFO's name makes opening it fail. The call must then wait out its 500
    // ms and return -1, not come back early or run the command natively.
    ASSERT_EQ(mkdir(sysroot.path(KvSystemCallProxyInterface::c_ackPipe).c_str(), 0700), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(proxy()->systemCall("true", true, 50), -1);
    EXPECT_GE(elapsedMs(start), 500);
    ASSERT_EQ(rmdir(sysroot.path(KvSystemCallProxyInterface::c_ackPipe).c_str()), 0);
}

TEST_F(Proxy, WaitWithoutLimitEndsWhenTheHelperGoes)
{
    startHelper({ "noack" });
    // Stops the helper during the wait. The 200 ms are real time, as sleep_for knows nothing of
    // the test's time scale.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        helper->stop();
    });
    auto start = std::chrono::steady_clock::now();
    // A limit of 0 means no limit, so the helper's end is what must wake the caller. The helper is
    // not touched here again until the thread is joined.
    EXPECT_EQ(proxy()->systemCallNoShell("/bin/true", 0, -1, true), -1);
    EXPECT_LT(elapsedMs(start), 5000);
    stopper.join();
}

TEST_F(Proxy, ThreadsTakeTurns)
{
    startHelper();
    std::vector<std::thread> threads;
    std::atomic<int> good { 0 };
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k)
                good += proxy()->ifUp("eth0") == 0;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 20);
    ASSERT_TRUE(recorded(20));
    // 4 threads with 5 calls make 20 records. Two requests written into each other would show up
    // as a line with other bytes.
    for (const std::string& line : records())
        EXPECT_EQ(line, recordOf(message(1, "eth0")));
}

// Without a helper every request runs natively; under the system root what
// would change the machine is recorded instead.
struct ReportRow {
    const char* name;
    const char* step; // null: no helper, the request runs natively
    std::function<int()> call;
    // A part of the output to look for; some texts stop right before a value that varies, such as
    // errno.
    std::string report;
};

inline void PrintTo(const ReportRow& row, std::ostream* os)
{
    *os << row.name;
}

class ProxyReport : public Proxy, public ::testing::WithParamInterface<ReportRow> { };

// The exchange's reports are on standard output even with the layer's
// logger switched off.
TEST_P(ProxyReport, GoesToStandardOutput)
{
    if (GetParam().step)
        startHelper({ GetParam().step });
    KvLogger* log = kvLogGetLogger("comps.kv");
    // The logger is shared by the whole process, so its level is put back after the call;
    // otherwise later tests would run with it switched off.
    const int level = kvLogGetLevel(log);
    kvLogSetLevel(log, 0);
    ::testing::internal::CaptureStdout();
    // The result is left out on purpose: the rows fail in different ways, and what counts here is
    // the text.
    GetParam().call();
    const std::string out = ::testing::internal::GetCapturedStdout();
    kvLogSetLevel(log, level);
    EXPECT_NE(out.find(GetParam().report), std::string::npos) << out;
}

// The time-out report names the limit as the caller gave it, 50 seconds, although the scaled wait
// is 500 ms. The overlong row counts 1100 + 8 = 1108 bytes.
INSTANTIATE_TEST_SUITE_P(Reports, ProxyReport,
    ::testing::Values(ReportRow { "NativeFallback", nullptr, [] { return proxy()->ifUp("eth0"); },
                          "\n\n!!!!!! WARNING: SYSTEM CALL PROXY MAY NEED TO BE ADDED TO BUILD TO AVOID RUNTIME "
                          "PROBLEMS !!!!!!\n\nKvSystemCallProxyInterface::sendProxyMsg Fallback to native sys call, "
                          "returned [0]" },
        ReportRow { "TimeOut", "noack", [] { return proxy()->systemCall("true", true, 50); },
            "KvSystemCallProxyInterface::waitForAck TIMED OUT after [50] seconds; errno=" },
        ReportRow { "NotAnAck", "type=3", [] { return proxy()->ifUp("eth0"); },
            "KvSystemCallProxyInterface::waitForAck Expecting Ack, got msgType=[3], length=[" },
        ReportRow { "AckWithoutErrno", "len=16,result=5", [] { return proxy()->ifUp("eth0"); },
            "SystemCallProxyMessageAck decode ctor: Ack msg (len=16) too short; does not contain errno!\n" },
        ReportRow { "Overlong", nullptr, [] { return proxy()->systemCall(std::string(1100, 'x').c_str(), true, 30); },
            "KvSystemCallProxyInterface::sendProxyMsg Length [1108] exceeds max [1024]\n" }),
    RowName());

// Starts no helper, so each request takes the native way.
class ProxyNative : public Proxy { };

TEST_F(ProxyNative, MachineChangesAreRecorded)
{
    EXPECT_EQ(proxy()->wirelessRestartLink(), 0);
    EXPECT_EQ(proxy()->ifUp("eth0"), 0);
    EXPECT_EQ(proxy()->ifRestart("wlan0"), 0);
    EXPECT_EQ(proxy()->roamingOnA("wlan0"), 0);
    EXPECT_EQ(proxy()->radio("US", "wlan0"), 0);
    EXPECT_EQ(proxy()->loadkeys("my map"), 0);
    EXPECT_EQ(proxy()->systemCall("reboot", true, 30), 0);
    std::string log = sysroot.read(c_kvHostActionLog);
    // The leading blank and the closing newline pin both ends of a command, so a longer one does
    // not match. ifRestart shows up as two lines, ifdown and ifup for wlan0.
    for (const char* line : { " /opt/tools/WiFiRestart\n", " ifup eth0\n", " ifdown wlan0\n", " ifup wlan0\n",
             " /opt/tools/roam wlan0 2\n", " /opt/tools/radio US wlan0\n", " loadkeys 'my map'\n", " reboot\n" })
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(ProxyNative, HarmlessCommandsRun)
{
    std::string target = sysroot.path("/tmp/x");
    EXPECT_EQ(proxy()->systemCall(("echo hi > " + target).c_str(), true, 30), 0);
    EXPECT_EQ(sysroot.read("/tmp/x"), "hi\n");
    // 3 << 8 is 768. systemCallNoShell differs: it returns the plain exit status.
    EXPECT_EQ(proxy()->systemCall("exit 3", true, 30), 3 << 8) << "the raw status, as system() gives it";

    // The background command ends only on the byte the caller puts through
    // the gate after the call; a watchdog puts it there after 10 s if the
    // call does not return.
    std::string gate = sysroot.path("/tmp/gate");
    std::string later = sysroot.path("/tmp/later");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // Opened for reading and writing, a FIFO on Linux does not wait for a partner, and the byte
    // written later has somewhere to stay until head reads it.
    const int held = open(gate.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    std::atomic<bool> opened { false };
    auto letThrough = [&] {
        // The watchdog and the test may both get here; exchange lets the first one write and the
        // other pass.
        if (!opened.exchange(true)) {
            EXPECT_EQ(write(held, "x", 1), 1);
        }
    };
    std::atomic<bool> returned { false };
    std::thread watchdog([&] {
        eventually([&] { return returned.load(); }, std::chrono::milliseconds(10000));
        letThrough();
    });
    EXPECT_EQ(proxy()->systemCall(("head -c 1 " + gate + " > /dev/null; echo done > " + later).c_str(), false, 30), 0);
    // Read before returned is set: after that the watchdog opens the gate too, and opened would no
    // longer tell whether the call had been stuck.
    const bool heldTheCaller = opened.load();
    returned = true;
    letThrough();
    watchdog.join();
    EXPECT_FALSE(heldTheCaller) << "the background command held the caller";
    // The byte stays in the gate while it is held open.
    EXPECT_TRUE(eventually([&] { return sysroot.read("/tmp/later") == "done\n"; }, std::chrono::milliseconds(10000)));
    close(held);
}

TEST_F(ProxyNative, NoShellCommandWritesToTheDescriptor)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(proxy()->systemCallNoShell("/bin/echo native", 5, ends[1], true), 0);
    close(ends[1]);
    char buffer[64] = {};
    ssize_t n = read(ends[0], buffer, sizeof buffer - 1);
    close(ends[0]);
    // The native way passes output on line by line, with a carriage return before each line and
    // "\r\n" at the end.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "\rnative\n\r\n");
    EXPECT_EQ(proxy()->systemCallNoShell("/bin/false", 5, -1, true), 1) << "the exit status";
}

TEST_F(ProxyNative, FifoWithoutReaderDoesNotHoldTheCaller)
{
    // The FIFO is there but nobody reads it. A plain blocking open for writing would wait for a
    // reader, so the proxy has to notice this and run the request natively.
    ASSERT_EQ(mkfifo(sysroot.path(KvSystemCallProxyInterface::c_requestPipe).c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(proxy()->ifUp("eth0"), 0);
    EXPECT_LT(elapsedMs(start), 5000);
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find(" ifup eth0\n"), std::string::npos);
}
