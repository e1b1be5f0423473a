// zev's connection and transfer notifications with the master simulator: a
// project batch of three files is shown file by file (33, 66, 100 %), sets
// the first-run flag and ends the program, which its supervisor would start
// again on the new project; and when the master's blinks stop, the missed
// blink is reported 14.5 s after the last one.
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
constexpr const char* c_settingsFile = "/opt/qel/local.leq";

class ZevNotify : public SysRootTest {
protected:
    void SetUp() override { ZevProcess::prepareEnvironment(sysroot); }

    void start(ZevLinkDeadline& deadline)
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t port = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(port, 0);
        ASSERT_EQ(installExamples(sysroot), "");
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, port);
        sysroot.write(c_settingsFile, settings);
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        deadline.watch(zev->pid());
        ASSERT_TRUE(zev->started());
        ASSERT_TRUE(waitOutput("CommunicationDispatcher::masterOnline", testDeadlineMs(30000))) << output();
        // The setup pages are realized (the notification page listens) by
        // the time the program reports its wiring.
        ASSERT_TRUE(waitOutput("ProgramWiring::report ", testDeadlineMs(30000))) << output();
    }

    void TearDown() override
    {
        if (zev && zev->wait(std::chrono::milliseconds(0)) == -1) {
            zev->signal(SIGTERM);
            EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
        }
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    bool waitOutput(const std::string& text, int ms, size_t from = 0)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (output().find(text, from) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error << "\n" << output();
        return answer;
    }

    std::string put(const std::string& userName, const std::string& content)
    {
        const std::string local = sysroot.path("/tmp/master-out.bin");
        std::ofstream(local, std::ios::binary) << content;
        return ask("ft-put name=" + VorpCodecPeer::hex(userName) + " file=" + local)["result"];
    }

    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevNotify, AProjectBatchIsShownFileByFileAndRestartsTheProgram)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    ask("net-keepalive interval=2000");
    // Disk-file batch start with its count, the files, the batch end.
    ask("ft-send type=4 function=6 data=0003");
    ASSERT_TRUE(waitOutput("onFTPBatchStart 3", testDeadlineMs(10000))) << output();
    EXPECT_EQ(put("batch/a.xml", "<a/>"), "eotr");
    EXPECT_EQ(put("batch/b.xml", "<b/>"), "eotr");
    EXPECT_EQ(put("batch/c.xml", "<c/>"), "eotr");
    ask("ft-send type=4 function=7");
    ASSERT_TRUE(waitOutput("onFTPBatchEnd", testDeadlineMs(10000))) << output();
    const std::string text = output();
    size_t at = text.find("onFTPBatchStart 3");
    for (const char* line :
        { "SetupNotify::updateDownloadStatus 0 of 3, 0%", "SetupNotify::onFTPReceiveStart /opt/qel/user/batch/a.xml",
            "SetupNotify::updateDownloadStatus 1 of 3, 33%", "SetupNotify::onFTPReceiveStart /opt/qel/user/batch/b.xml",
            "SetupNotify::updateDownloadStatus 2 of 3, 66%", "SetupNotify::onFTPReceiveStart /opt/qel/user/batch/c.xml",
            "SetupNotify::updateDownloadStatus 3 of 3, 100%", "onFTPBatchEnd" }) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
    // The program ends on its own once the completion has been shown.
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(30000))), 0) << output();
    EXPECT_NE(output().find("reason=[<SetupNotify::onFTPBatchEnd> RZK Download Completed]"), std::string::npos)
        << output();
    EXPECT_NE(sysroot.read(c_settingsFile).find("<firstRun>2</firstRun>"), std::string::npos)
        << sysroot.read(c_settingsFile);
    EXPECT_EQ(sysroot.read("/opt/qel/user/batch/c.xml"), "<c/>");
}

TEST_F(ZevNotify, AMissedBlinkIsReportedWhenTheMastersBlinksStop)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    ask("net-keepalive interval=1000");
    // A few of the master's blinks, each a status to the panel, then none.
    size_t at = 0;
    for (int blink = 0; blink < 3; ++blink) {
        ASSERT_TRUE(waitOutput("SetupNotify::onConnectionStatus ", testDeadlineMs(10000), at)) << output();
        at = output().find("SetupNotify::onConnectionStatus ", at) + 1;
    }
    ask("net-keepalive interval=0");
    const auto stopped = Clock::now();
    ASSERT_TRUE(waitOutput("SetupNotify::timerDone Blink Messages Missed, status 9", testDeadlineMs(30000)))
        << output();
    // 14.5 s after the last blink, which came within a second of the stop.
    EXPECT_GE(Clock::now() - stopped, std::chrono::milliseconds(13000));
}

} // namespace
