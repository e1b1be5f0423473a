#include "imx/IMXSignalEventHandler.h"

#include "kv/KvChildProcess.h"
#include "phal/PHALKeeper.h"
#include "support/ImxPhalFixture.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace imxphaltest;

namespace {

std::string s_reason;
void recordExit(const GfString& reason)
{
    s_reason = std::string(reason);
}

class ImxSignal : public ImxPhalTest {
protected:
    void SetUp() override
    {
        ImxPhalTest::SetUp();
        s_reason.clear();
        m_previousExit = SignalEventHandler::setExitAction(&recordExit);
        PHALKeeper::getInstance()->setPhal(&make());
        phal->startVorpManager(2);
    }
    void TearDown() override
    {
        PHALKeeper::getInstance()->setPhal(nullptr);
        SignalEventHandler::setExitAction(m_previousExit);
        ImxPhalTest::TearDown();
    }

private:
    SignalEventHandler::ExitAction m_previousExit = nullptr;
};

TEST_F(ImxSignal, TheStepsRunInOrderAndEndTheLoopWithTheName)
{
    fastTime(0.01);
    services.sip = true;
    services.media = true;
    IMXSignalEventHandler handler("Received signal SIGINT", services);
    EXPECT_EQ(handler.handleSignal(SIGINT), 0);
    std::vector<std::string> steps;
    for (const std::string& call : services.log.calls())
        if (call.rfind("startControlLink", 0) != 0 && call != "createTelnetKeeper")
            steps.push_back(call);
    EXPECT_EQ(steps,
        (std::vector<std::string> {
            "link.setTransportsEnabled 3 0", "sipDisconnect", "shutdownAllStreams", "dumpAllStats" }));
    EXPECT_EQ(s_reason, "Received signal SIGINT");
}

TEST_F(ImxSignal, WithoutSipTheGatewayStepIsSkipped)
{
    fastTime(0.01);
    IMXSignalEventHandler handler("Received signal SIGTERM", services);
    handler.handleSignal(SIGTERM);
    EXPECT_FALSE(services.log.has("sipDisconnect"));
    EXPECT_FALSE(services.log.has("shutdownAllStreams"));
    EXPECT_EQ(s_reason, "Received signal SIGTERM");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct SignalRow {
    const char* name;
    int signum;
    const char* reason;
    bool blocked; // in every thread of the program
};

class ImxSignalProcess : public SysRootTest, public ::testing::WithParamInterface<SignalRow> { };

// The real program's end: the signal reaches a process that runs the
// platform and the event loop, which must leave through its normal end.
TEST_P(ImxSignalProcess, EndsTheProgramWithinTwoSecondsWithItsReason)
{
    const SignalRow& row = GetParam();
    sysroot.write("/opt/qel/user/.keep", "");
    sysroot.write("/mnt/logos/.keep", "");
    std::string outPath = sysroot.path("/tmp/peer.out");
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    std::vector<std::string> argv = { std::string(ZEV_BIN_DIR) + "/peer_signalexit" };
    if (row.blocked)
        argv.push_back("--blocked");
    auto child = KvChildProcess::spawn(argv, KvChildProcess::c_null, out, out);
    ::close(out);
    ASSERT_TRUE(child);

    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readFile(outPath).find("ready\n") == std::string::npos) {
        ASSERT_FALSE(child->ended()) << readFile(outPath);
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "never ready:\n" << readFile(outPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child->pid(), row.signum), 0);
    ASSERT_TRUE(child->wait(2000)) << "still running 2 s after the signal:\n" << readFile(outPath);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));

    std::string output = readFile(outPath);
    EXPECT_TRUE(WIFEXITED(child->status()) && WEXITSTATUS(child->status()) == 0) << output;
    EXPECT_NE(output.find(std::string("reason=[") + row.reason + "]"), std::string::npos) << output;
    size_t transports = output.find("step: transports 3 off");
    size_t sip = output.find("step: sip disconnect");
    size_t media = output.find("step: media streams");
    size_t stats = output.find("step: statistics");
    EXPECT_TRUE(transports < sip && sip < media && media < stats && stats != std::string::npos) << output;
    EXPECT_NE(output.find("Phal dtor complete"), std::string::npos) << output;
    EXPECT_NE(output.find("ended\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Signals, ImxSignalProcess,
    ::testing::Values(SignalRow { "Sigterm", SIGTERM, "Received signal SIGTERM", false },
        SignalRow { "Sigint", SIGINT, "Received signal SIGINT", false },
        SignalRow { "SigtermBlockedEverywhere", SIGTERM, "Received signal SIGTERM", true },
        SignalRow { "SigintBlockedEverywhere", SIGINT, "Received signal SIGINT", true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
