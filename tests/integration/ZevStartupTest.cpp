// The program as a whole: zev started under a fresh system root, its output
// and its start counter watched from outside, ended with SIGTERM.
#include "EmptyHome.h"
#include "ZevProcess.h"
#include "base/Version.h"
#include "support/ExamplesRoot.h"
#include "support/FileSizeLimit.h"
#include "support/LoopbackPort.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Start-up under the sanitizers on a busy machine; far more than it needs.
constexpr std::chrono::seconds c_StartDeadline { 30 };
// The program's own promise is 0.2 s to end the event loop and 1 s of grace;
// the rest is room for a loaded machine (a sanitizer build among parallel
// builds took 2.1 s, one with eight builds beside it 5.3 s). A program that
// ignores the grace still fails.
constexpr std::chrono::milliseconds c_EndDeadline { 10000 };

const std::string c_CounterZero(4, '\0');

std::string counterBytes(uint32_t value)
{
    const char bytes[4] = { char(value), char(value >> 8), char(value >> 16), char(value >> 24) };
    return std::string(bytes, 4);
}

class ZevStartup : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        systemCallHelper = ZevProcess::startSystemCallHelper();
        ASSERT_TRUE(systemCallHelper);
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    std::unique_ptr<ReadyPeer> systemCallHelper;

    // Starts zev, waits until its event loop runs (the start counter is back
    // at 0), hands its process to whileRunning, ends it with SIGTERM and
    // expects it gone, with status 0, in time.
    void runOnce(
        std::vector<std::string> args, int signal = SIGTERM, const std::function<void(pid_t)>& whileRunning = nullptr)
    {
        // A missing counter reads as 0 too: so the 0 waited for is this run's.
        if (sysroot.read("/tmp/UmData.bin") == c_CounterZero)
            ::unlink(sysroot.path("/tmp/UmData.bin").c_str());
        writeSettingsWithoutFirstRun();
        ZevProcess zev(sysroot, std::move(args));
        ASSERT_TRUE(zev.started());
        auto end = Clock::now() + c_StartDeadline;
        while (sysroot.read("/tmp/UmData.bin") != c_CounterZero) {
            ASSERT_LT(Clock::now(), end) << output();
            ASSERT_EQ(zev.wait(std::chrono::milliseconds(5)), -1) << "ended early:\n" << output();
        }
        if (whileRunning)
            whileRunning(zev.pid());
        auto signalled = Clock::now();
        zev.signal(signal);
        int status = zev.wait(c_StartDeadline);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
        EXPECT_EQ(status, 0) << output();
        EXPECT_LE(took.count(), c_EndDeadline.count()) << output();
    }

    // A fresh root is a first run, which restarts the program (status 1)
    // for its new screen mode; these starts are the ones after it.
    void writeSettingsWithoutFirstRun()
    {
        const char* root = std::getenv("P7_ROOT_DIR");
        const std::string file = std::string(root ? root : "/opt/qel") + "/local.leq";
        if (!sysroot.exists(file))
            sysroot.write(file,
                "<?xml version=\"1.0\" ?>\n<root>\n  <localInfo>\n    <firstRun>0</firstRun>\n"
                "  </localInfo>\n</root>\n");
    }

    // Every text occurs in the output, each after the one before.
    void expectInOrder(const std::vector<std::string>& texts) const
    {
        std::string all = output();
        std::size_t at = 0;
        for (const std::string& text : texts) {
            std::size_t found = all.find(text, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << all;
            at = found + text.size();
        }
    }
    bool has(const std::string& text) const { return output().find(text) != std::string::npos; }
    // The demo's web-control server on a port of its own, as the demo gives it.
    void giveTheWebServerAFreePort()
    {
        std::string settings = sysroot.read("/opt/qel/local.leq");
        const std::string webPort = "<webPort>5900</webPort>";
        ASSERT_NE(settings.find(webPort), std::string::npos);
        settings.replace(
            settings.find(webPort), webPort.size(), "<webPort>" + std::to_string(freeLoopbackTcpPort()) + "</webPort>");
        sysroot.write("/opt/qel/local.leq", settings);
    }
};

TEST_F(ZevStartup, VersionFlagPrintsAndEndsBeforeAnythingElse)
{
    for (const char* flag : { "-v", "-version" }) {
        ZevProcess zev(sysroot, { flag, "all" });
        ASSERT_TRUE(zev.started());
        EXPECT_EQ(zev.wait(c_StartDeadline), 0);
        EXPECT_EQ(output(), std::string(ZEV_BIN_DIR) + "/zev version " + zevVersion() + "\n");
        EXPECT_FALSE(sysroot.exists("/proc/progress"));
        EXPECT_FALSE(sysroot.exists("/tmp/UmData.bin"));
    }
}

// What one run of zev with these words printed and how it ended.
struct OptionRun {
    int status = -1;
    std::string out;
    std::string err;
};

OptionRun runWithWords(const TempSysRoot& root, const std::vector<std::string>& words)
{
    const std::string out = root.path("/tmp/options.out");
    const std::string err = root.path("/tmp/options.err");
    // A word taken for a category would start the whole panel: bounded.
    std::string line = "timeout 60 " + std::string(ZEV_BIN_DIR) + "/zev";
    for (const std::string& word : words)
        line += " '" + word + "'";
    line += " >'" + out + "' 2>'" + err + "'";
    OptionRun run;
    const int status = std::system(line.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = root.read("/tmp/options.out");
    run.err = root.read("/tmp/options.err");
    return run;
}

struct OptionRow {
    const char* name;
    std::vector<std::string> words;
    // Empty: the version line is expected on standard output.
    const char* unknown;
};

void PrintTo(const OptionRow& row, std::ostream* out)
{
    *out << row.name;
}

class ZevOptions : public ZevStartup, public ::testing::WithParamInterface<OptionRow> { };

// The version's spellings print it and end; any other word that starts with
// '-' is refused with a line naming it on standard error and status 2,
// before anything is written.
TEST_P(ZevOptions, OnlyTheDocumentedOptionsAreTaken)
{
    const OptionRow& row = GetParam();
    const OptionRun run = runWithWords(sysroot, row.words);
    if (*row.unknown == '\0') {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, std::string(ZEV_BIN_DIR) + "/zev version " + zevVersion() + "\n");
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("unknown option \"") + row.unknown + "\""), std::string::npos) << run.err;
    }
    EXPECT_FALSE(sysroot.exists("/proc/progress"));
    EXPECT_FALSE(sysroot.exists("/tmp/UmData.bin"));
}

INSTANTIATE_TEST_SUITE_P(Words, ZevOptions,
    ::testing::Values(OptionRow { "LongVersion", { "--version" }, "" },
        OptionRow { "VersionAfterACategory", { "all", "-v" }, "" },
        OptionRow { "WordsStartingWithVAreNoVersion", { "-verbose" }, "-verbose" },
        OptionRow { "LongUnknown", { "--bogus" }, "--bogus" }, OptionRow { "ShortUnknown", { "-x", "all" }, "-x" },
        OptionRow { "UnknownAfterACategory", { "all", "--bogus" }, "--bogus" },
        OptionRow { "UnknownBeforeTheVersion", { "--bogus", "-v" }, "--bogus" }),
    [](const auto& info) { return std::string(info.param.name); });

// zev run on this machine's own root, as a person trying it on a PC would:
// inside a mount namespace of its own whose /etc, /opt, /var and /tmp are
// overlays, so that whatever it wrote lands in the overlays' upper folders
// (listed after the run) and never on the machine.
std::string runOnTheMachinesRoot(const std::string& args)
{
    // In single quotes for the outer shell: nothing in it is expanded there.
    const std::string script
        = "set -e; mount -t tmpfs none /mnt; "
          "for d in etc opt var tmp; do mkdir -p /mnt/$d/u /mnt/$d/w; "
          "mount -t overlay overlay -o lowerdir=/$d,upperdir=/mnt/$d/u,workdir=/mnt/$d/w /$d; done; "
          "set +e; env -u P7_SYSROOT -u TMPDIR "
        + std::string(ZEV_BIN_DIR) + "/zev " + args
        + " 2>&1; echo status=$?; "
          "cd /mnt && find etc/u opt/u var/u tmp/u -mindepth 1 | while read -r f; do echo \"wrote: $f\"; done";
    const std::string command = "timeout 60 unshare -m --propagation private sh -c '" + script + "' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(ZevOnAHost, HelpAndAStartWithoutARootWriteNothing)
{
    const std::string help = runOnTheMachinesRoot("--help");
    EXPECT_NE(help.find("usage: "), std::string::npos) << help;
    for (const char* text : { "P7_SYSROOT", "P7_ROOT_DIR", "P7_ETH", "P7_WLAN", "P7_FB_SIZE", "comps_vorp", " vorp",
             " sip", "--panel", "--version", "status=0" })
        EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    EXPECT_EQ(help.find("wrote: "), std::string::npos) << help;

    const std::string start = runOnTheMachinesRoot("all");
    EXPECT_NE(start.find("no system root (P7_SYSROOT) is set"), std::string::npos) << start;
    EXPECT_NE(start.find("status=2"), std::string::npos) << start;
    EXPECT_EQ(start.find("wrote: "), std::string::npos) << start;
    EXPECT_EQ(start.find("ZEV Starting"), std::string::npos) << start;
}

TEST_F(ZevStartup, StartsInOrderAndEndsOnSigterm)
{
    sysroot.write("/proc/cmdline", "console=ttymxc0,115200 gpu_memory=64M quiet\n");
    runOnce({ "all" });
    expectInOrder({ "ZEV Starting!!!", std::string("----- ZEV version ") + zevVersion() + " built on ",
        "autoSizeCaches(53687092)", "Panel application starting", "Low Memory Threshold set to [",
        "Xml  END SystemFiles", "Xml  END SetupFiles", "Xml  END ProjectFiles", "Started thread[EventLoop]",
        "IMXSignalEventHandler::handleSignal Handling signal [15]",
        "App::exitP7 Exiting....... reason=[Received signal SIGTERM]" });
    // 99 at the start; 100 once the screen check has made the frame buffer.
    EXPECT_EQ(sysroot.read("/proc/progress"), "100");
    EXPECT_EQ(sysroot.read("/tmp/UmData.bin"), c_CounterZero);
    EXPECT_FALSE(has("Run flag"));
    // Threads that used to start by hand say so like every other.
    for (const char* name : { "SignalHandler", "LevelThreadPool" })
        EXPECT_TRUE(has(std::string("Started thread[") + name + "], tid[")) << name;
}

// The libraries of features a start does not use are opened when the feature
// is first used, not by the start: the running program's own mappings (of
// the test's child) hold none of them.
TEST_F(ZevStartup, TheStartOpensNoLibraryOfAFeatureItDoesNotUse)
{
    std::string maps;
    runOnce({}, SIGTERM, [&](pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
        std::ostringstream text;
        text << in.rdbuf();
        maps = text.str();
    });
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;
    for (const char* library : { "libgstreamer-1.0.so", "libgstvideo-1.0.so", "libgstapp-1.0.so", "libgio-2.0.so",
             "libortp.so", "libpcsclite.so", "libmad.so", "libspeexdsp.so", "libcurl.so", "libdbus-c++-1.so",
             "libdbus-1.so", "libsystemd.so", "libgcrypt.so", "zev-bluetooth.so" })
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped at the start";
}

// The library loggers' levels and the banner are lines of the application
// logger's debug category, with the line prefix of every log line.
TEST_F(ZevStartup, StartLinesAreLoggerLines)
{
    ::setenv("comps_vorp", "3", 1);
    runOnce({});
    ::unsetenv("comps_vorp");
    expectInOrder({ "(zev.debug/debug) Setting vorp logger to value 3", "(zev.debug/debug) ZEV Starting!!!",
        std::string("(zev.debug/debug) ----- ZEV version ") + zevVersion() + " built on " });
}

// The statistics go to the log between the signal and the end of the loop.
TEST_F(ZevStartup, SigtermWritesTheStatisticsToTheLog)
{
    runOnce({ "all" });
    expectInOrder({ "IMXSignalEventHandler::handleSignal Handling signal [15]", "Stats dump\n[",
        "App::exitP7 Exiting....... reason=[Received signal SIGTERM]" });
}

struct DetailRow {
    const char* name;
    std::vector<std::string> args;
    const char* cmdline; // null for none
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

void PrintTo(const DetailRow& row, std::ostream* out)
{
    *out << row.name;
}

class ZevDetail : public ZevStartup, public ::testing::WithParamInterface<DetailRow> { };

TEST_P(ZevDetail, CategoryArgumentsRaiseDetail)
{
    const DetailRow& row = GetParam();
    if (row.cmdline)
        sysroot.write("/proc/cmdline", row.cmdline);
    runOnce(row.args);
    for (const std::string& text : row.present)
        EXPECT_TRUE(has(text)) << text << "\n" << output();
    for (const std::string& text : row.absent)
        EXPECT_FALSE(has(text)) << text << "\n" << output();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ZevDetail,
    ::testing::Values(DetailRow { "NoneKeepsInformationQuiet", {}, nullptr, { "ZEV Starting!!!", "autoSizeCaches()" },
                          { "Xml  END SystemFiles", "Panel application starting" } },
        DetailRow { "OneCategory", { "xml" }, "gpu_memory=256M\n",
            { "Xml  END SystemFiles", "autoSizeCaches(134217728)" }, { "Panel application starting" } },
        DetailRow { "UnknownNameRaisesNothing", { "nosuchcategory" }, "gpu_memory=1k\n", { "autoSizeCaches(820)" },
            { "Xml  END SystemFiles", "Panel application starting" } }),
    [](const auto& info) { return std::string(info.param.name); });

// A panel whose touch has no HCS12 microcontroller (this board without the
// sensor link) keeps the touch sensitivity of its settings to itself at the
// start: the touch driver's files are left as they are, and the start says
// why.
TEST_F(ZevStartup, WithoutTheTouchMicrocontrollerTheStartSendsNoSensitivity)
{
    sysroot.write("/opt/qel/local.leq",
        "<?xml version=\"1.0\" ?>\n<root>\n  <localInfo>\n    <firstRun>0</firstRun>\n"
        "    <pressure>300</pressure>\n    <resistance>600</resistance>\n  </localInfo>\n</root>\n");
    for (const char* file : { "pressure", "resistance" })
        sysroot.write(std::string("/sys/bus/spi/devices/spi1.1/") + file, "0");
    runOnce({ "setup" });
    EXPECT_TRUE(has("HCS12 not installed")) << output();
    EXPECT_FALSE(has("Sending calibration data")) << output();
    for (const char* file : { "pressure", "resistance" })
        EXPECT_EQ(sysroot.read(std::string("/sys/bus/spi/devices/spi1.1/") + file), "0") << file;
}

TEST_F(ZevStartup, RootDirectoryFromTheEnvironmentAndSigintEndsToo)
{
    ::setenv("P7_ROOT_DIR", "/srv/panel", 1);
    runOnce({ "xml", "phal" }, SIGINT);
    ::unsetenv("P7_ROOT_DIR");
    EXPECT_TRUE(has("Loading file " + sysroot.path("/srv/panel/user/../local.leq")));
    EXPECT_TRUE(has("App::exitP7 Exiting....... reason=[Received signal SIGINT]"));
}

// A damaged settings file ends no start and is not lost: the program runs
// on defaults and keeps the file's bytes beside it.
TEST_F(ZevStartup, DamagedSettingsFileIsKeptAndTheStartGoesOn)
{
    const std::vector<std::string> damaged { "",
        "<?xml version=\"1.0\" ?>\n<root>\n  <localInfo>\n    <deviceNumber>1234",
        std::string("\x1f\x8b\x08\x00garbage\x00\xff", 13) };
    for (const std::string& content : damaged) {
        sysroot.write("/opt/qel/local.leq", content);
        ::unlink(sysroot.path("/opt/qel/local.leq.bad").c_str());
        runOnce({ "xml" });
        EXPECT_TRUE(has("could not be read; starting on defaults, the damaged file is kept as local.leq.bad"))
            << output();
        EXPECT_EQ(sysroot.read("/opt/qel/local.leq.bad"), content);
        ::unlink(sysroot.path("/opt/qel/local.leq").c_str());
    }
}

// A project that cannot be shown says so at the level a panel logs by
// default, naming the file that stopped it and what the panel shows instead.
TEST_F(ZevStartup, AProjectWithoutItsPaletteIsNamedInTheDefaultLog)
{
    ASSERT_EQ(installExamples(sysroot), "");
    ::unlink(sysroot.path("/opt/qel/user/QELPanel/palette.leq").c_str());
    ::unlink(sysroot.path("/opt/qel/local.leq").c_str());
    runOnce({});
    EXPECT_TRUE(has("XmlFileLoader::loadProjectFiles the project is not loaded: cannot open ")) << output();
    EXPECT_TRUE(has("QELPanel/palette.leq; the panel shows its setup pages instead")) << output();
}

// A healthy start of the demo, at the default level and with no master
// (the demo's settings follow the blinks of a master that never comes), says
// nothing is wrong: no error line but the ones listed here with their reason,
// no master connected, and only errors of the categories beside the debug
// category's trace. The root holds what a panel holds after its first start,
// so the gesture weights are loaded, not trained and written again.
TEST_F(ZevStartup, AHealthyDemoStartLogsNoErrorAndNoMasterWithoutOne)
{
    ASSERT_EQ(installExamples(sysroot), "");
    const std::string weights = sysroot.read("/opt/qel/gesture.weights");
    ASSERT_EQ(weights.size(), 2448u);
    ASSERT_NO_FATAL_FAILURE(giveTheWebServerAFreePort());
    runOnce({});
    const std::string all = output();
    // The start and the run, up to the line of the end the signal asks for.
    const std::size_t end = all.find("App::exitP7 Exiting");
    const std::string start = all.substr(0, end == all.npos ? end : all.rfind('\n', end) + 1);
    // The system-call helper takes the program's requests: none is performed
    // by the program itself.
    EXPECT_EQ(start.find("SYSTEM CALL PROXY MAY NEED TO BE ADDED TO BUILD"), std::string::npos) << start;
    EXPECT_EQ(start.find("Fallback to native sys call"), std::string::npos) << start;
    const std::regex level("\\((zev|comps)\\.([a-z_]+)/([A-Za-z]+)\\)");
    std::istringstream lines(start);
    for (std::string line; std::getline(lines, line);) {
        std::smatch logged;
        const bool categorised = std::regex_search(line, logged, level);
        EXPECT_FALSE(categorised && (logged[3] == "ERROR" || logged[3] == "FATAL")) << line;
        EXPECT_FALSE(!categorised && (line.find("ERROR") != line.npos || line.find("WARNING") != line.npos)) << line;
        // Below errors, only the debug category's trace shows by default.
        EXPECT_FALSE(categorised && logged[3] != "ERROR" && logged[3] != "FATAL" && logged[2] != "debug") << line;
    }
    EXPECT_EQ(all.find("MASTER CONNECTED"), std::string::npos) << all;
    EXPECT_EQ(sysroot.read("/opt/qel/gesture.weights"), weights);
}

// What a project names and does not have is said at the default level, once,
// naming it: a power-up page that does not exist (the panel starts on its
// setup page), a missing bitmap, a font number the font lists lack.
struct ProjectFault {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* logged;
};

class ZevProjectFaults : public ZevStartup, public ::testing::WithParamInterface<ProjectFault> { };

TEST_P(ZevProjectFaults, AreNamedInTheDefaultLog)
{
    const ProjectFault& fault = GetParam();
    ASSERT_EQ(installExamples(sysroot), "");
    const std::string file = std::string("/opt/qel/user/QELPanel/") + fault.file;
    std::string text = sysroot.read(file);
    ASSERT_NE(text.find(fault.from), std::string::npos) << file;
    text.replace(text.find(fault.from), std::string(fault.from).size(), fault.to);
    sysroot.write(file, text);
    ASSERT_NO_FATAL_FAILURE(giveTheWebServerAFreePort());
    runOnce({});
    const std::string all = output();
    const std::size_t at = all.find(fault.logged);
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_NE(all.rfind("/ERROR) ", at), std::string::npos) << all.substr(0, at + 200);
    EXPECT_EQ(all.find(fault.logged, at + 1), std::string::npos) << "said twice";
}

INSTANTIATE_TEST_SUITE_P(ZevStartup, ZevProjectFaults,
    ::testing::Values(ProjectFault { "PowerUpPage", "prj.leq", "<powerUpPage>Home</powerUpPage>",
                          "<powerUpPage>Nowhere</powerUpPage>",
                          "Panel::init the power-up page [Nowhere] does not exist: starting on [__setup]" },
        ProjectFault { "Bitmap", "home.xml", "<bm>logo.png</bm>", "<bm>lost-logo.png</bm>",
            "State::loadLayer no image [lost-logo.png]" },
        ProjectFault { "Font", "home.xml", "<fi>32</fi>", "<fi>999</fi>", "State::setFont no font [999]" }),
    [](const ::testing::TestParamInfo<ProjectFault>& info) { return std::string(info.param.name); });

TEST_F(ZevStartup, AFifoInPlaceOfASettingsFileDoesNotBlockTheStart)
{
    sysroot.write("/opt/qel/.keep", "");
    ASSERT_EQ(::mkfifo(sysroot.path("/opt/qel/passcode.leq").c_str(), 0600), 0);
    runOnce({ "xml" });
    EXPECT_TRUE(has("passcode.leq is not a regular file")) << output();
}

// A settings file that is a link to a FIFO or to an endless source (the
// machine's own, only read) neither hangs the start nor fills the storage:
// the profile step refuses to copy it, and the panel starts on the defaults,
// a fresh panel's first start (which ends in a restart for its screen mode),
// writing them to the profile's own file.
class ZevSettingsLink : public ZevStartup, public ::testing::WithParamInterface<const char*> { };

TEST_P(ZevSettingsLink, StartsOnTheDefaults)
{
    FileSizeLimit bound(256 << 20); // a copy that went on ends zev, not the disk
    sysroot.write("/opt/qel/.keep", "");
    std::string target = GetParam();
    if (target == "fifo") {
        target = sysroot.path("/tmp/settings.fifo");
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    }
    ASSERT_EQ(::symlink(target.c_str(), sysroot.path("/opt/qel/local.leq").c_str()), 0);
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    EXPECT_EQ(zev.wait(c_StartDeadline), 1) << output();
    EXPECT_TRUE(has("/opt/qel/local.leq]: it is not a regular file")) << output();
    EXPECT_TRUE(has("is not a regular file; the profile starts on the defaults")) << output();
    EXPECT_NE(sysroot.read("/opt/qel/user/default.local.leq").find("<firstRun>0</firstRun>"), std::string::npos);
    char linked[256] = {};
    ASSERT_GT(::readlink(sysroot.path("/opt/qel/local.leq").c_str(), linked, sizeof linked - 1), 0);
    EXPECT_EQ(std::string(linked), "user/default.local.leq");
}

INSTANTIATE_TEST_SUITE_P(Targets, ZevSettingsLink, ::testing::Values("fifo", "/dev/zero"),
    [](const auto& info) { return std::string(info.index == 0 ? "Fifo" : "ZeroDevice"); });

TEST_F(ZevStartup, ThirdStartLoadsOnlyTheSetupPages)
{
    sysroot.write("/tmp/UmData.bin", counterBytes(2));
    runOnce({ "xml", "phal" });
    EXPECT_TRUE(has("Xml  END SetupFiles"));
    EXPECT_FALSE(has("Xml  END ProjectFiles"));
    EXPECT_TRUE(has("Run flag = 3, should always be 1"));
}

TEST_F(ZevStartup, FifthStartLoadsNothingAndTheNextStartIsFull)
{
    sysroot.write("/tmp/UmData.bin", counterBytes(4));
    runOnce({ "xml", "phal" });
    EXPECT_TRUE(has("Xml  END SystemFiles"));
    EXPECT_FALSE(has("Xml  END SetupFiles"));
    EXPECT_FALSE(has("Xml  END ProjectFiles"));
    EXPECT_TRUE(has("Run flag = 5, should always be 1"));
    EXPECT_EQ(sysroot.read("/tmp/UmData.bin"), c_CounterZero);

    runOnce({ "xml", "phal" });
    EXPECT_TRUE(has("Xml  END ProjectFiles"));
    EXPECT_FALSE(has("Run flag"));
}

// Under a system root the libraries keep their files there: GStreamer's
// plug-in registry, which would go to $HOME/.cache, and Mesa's shader cache,
// which would go to the .cache of the user's home directory in the password
// database (HOME does not move it).
TEST_F(ZevStartup, UnderASystemRootTheLibrariesCachesStayInIt)
{
    ASSERT_EQ(installExamples(sysroot), "");
    EmptyHome home(sysroot, "/home/panel");
    writeSettingsWithoutFirstRun();
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    // The transitions' GL is made ready a few seconds after the start; its
    // shader cache is the last of the caches to appear.
    const auto end = Clock::now() + c_StartDeadline;
    while (!sysroot.exists("/tmp/mesa_shader_cache")) {
        ASSERT_LT(Clock::now(), end) << "no shader cache under the root\n" << output();
        ASSERT_EQ(zev.wait(std::chrono::milliseconds(20)), -1) << "ended early:\n" << output();
    }
    zev.signal(SIGTERM);
    EXPECT_EQ(zev.wait(c_StartDeadline), 0) << output();
    EXPECT_EQ(home.entries(), std::vector<std::string> {}) << output();
    // GStreamer's registry comes with the first stream; where it goes is
    // the environment the program sets, which the video tests run under.
}

// A damaged file of the demo project: the program starts on what it can
// read, and ends as it should.
struct DamagedProjectRow {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> damage;
    std::string logged;
};

void PrintTo(const DamagedProjectRow& row, std::ostream* out)
{
    *out << row.name;
}

class ZevDamagedProject : public ZevStartup, public ::testing::WithParamInterface<DamagedProjectRow> { };

TEST_P(ZevDamagedProject, StartsAndEnds)
{
    const DamagedProjectRow& row = GetParam();
    ASSERT_EQ(installExamples(sysroot), "");
    const std::string file = std::string("/opt/qel/user/QELPanel/") + row.file;
    const std::string damaged = row.damage(sysroot.read(file));
    ASSERT_FALSE(damaged.empty());
    sysroot.write(file, damaged);
    runOnce({ "xml" });
    EXPECT_TRUE(has(row.logged)) << output();
}

// The text with the first `from` replaced by `to`; empty when it has none.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        return {};
    return text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(Files, ZevDamagedProject,
    ::testing::Values(
        // A button whose states skip from 1 to 5, in a page file that breaks
        // off after it: the page is dropped with its buttons.
        DamagedProjectRow { "PageCutShortAfterStatesThatSkipANumber", "lights.xml",
            [](const std::string& text) {
                const std::string gap = replaced(text, "<sr number=\"2\">", "<sr number=\"5\">");
                return gap.substr(0, gap.size() * 2 / 3);
            },
            "lights.xml is damaged: malformed or cut short" },
        // A state text in hexadecimal groups with a stray letter: the page
        // keeps the groups before it, and the start goes on.
        DamagedProjectRow { "StateTextInHexadecimalWithAStrayLetter", "lights.xml",
            [](const std::string& text) {
                return replaced(text, "<te>Lights</te>", "<te unicode=\"1\">004Bzz off</te>");
            },
            "State::setParameter unicode text [004Bzz off]" },
        // The most ports the file can name: each of them is served.
        DamagedProjectRow { "LargestPortCount", "prj.leq",
            [](const std::string& text) {
                return replaced(text, "<portCount>3</portCount>", "<portCount>65535</portCount>");
            },
            "Xml  END ProjectFiles" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
