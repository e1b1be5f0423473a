#include "kv/KvDebugManagerInterface.h"
#include "support/KvTestUtil.h"
#include "support/LogSink.h"
#include "support/PeerRun.h"
#include "support/TempSysRoot.h"

#include <gmock/gmock.h>
#include <memory>

using testing::HasSubstr;

namespace {

// The debug manager is a scripted peer process on the real FIFOs.
class KvDebugPipe : public SysRootTest {
protected:
    void SetUp() override
    {
        debugLogger = kvLogGetLogger("kvutil.debug");
        kvLogSetLevel(debugLogger, 5);
        sink.attach(debugLogger);
    }
    void TearDown() override
    {
        dbg.reset();
        sink.detach(debugLogger);
    }

    void startInstance(const char* name) { dbg = std::make_unique<KvDebugManagerInterface>(name); }

    std::unique_ptr<PeerRun> startPeer(const std::string& instance, const std::string& script)
    {
        sysroot.write("/tmp/peer.script", script);
        return std::make_unique<PeerRun>("debug_manager_peer",
            std::vector<std::string> { sysroot.path("/opt/tools/pipes"), instance, sysroot.path("/tmp/peer.script") },
            sysroot.path("/tmp/peer.err"));
    }

    // An instance, and a peer that plays the whole script against it.
    void playScript(const char* instance, const std::string& script)
    {
        startInstance(instance);
        auto peer = startPeer(instance, script);
        ASSERT_TRUE(peer->running());
        EXPECT_EQ(peer->wait(), 0) << peer->errors();
    }

    size_t sinkCount(const std::string& text) const
    {
        size_t n = 0;
        for (const auto& l : sink.lines())
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    KvLogger* debugLogger = nullptr;
    LogSink sink;
    std::unique_ptr<KvDebugManagerInterface> dbg;
};

TEST_F(KvDebugPipe, FramesRoundTripWithTheDebugManager)
{
    startInstance("T1");
    auto peer = startPeer("T1",
        R"(# the instance announces itself with its first frame
next control T1 0
send control KvDeb 1
await log line one
next log )" + std::string(251, 'x')
            + R"(
loglen 251
send control t1.comps.vorp 3
send control KvDeb 0
send control KvDeb 0
next control marker 9
)");
    ASSERT_TRUE(peer->running());

    ASSERT_TRUE(eventually([&] { return dbg->started(); })) << peer->errors();
    EXPECT_GT(dbg->sendLogLine("line one"), 0);
    // Refused before the next line goes out: the peer stops forwarding as soon
    // as it has that line, and a stopped interface no longer checks lengths.
    EXPECT_EQ(dbg->sendLogLine(std::string(513, 'y').c_str()), -1);
    EXPECT_GT(dbg->sendLogLine(std::string(300, 'x').c_str()), 0); // cut to what a frame carries
    EXPECT_TRUE(eventually([] { return kvLogGetLevel(getLogger("t1.comps.vorp")) == 3; })) << peer->errors();
    EXPECT_TRUE(eventually([&] { return sinkCount("received message 2, KvDeb, 0") == 2; })) << peer->errors();
    EXPECT_FALSE(dbg->started());
    EXPECT_EQ(dbg->sendLogLine("after stop"), 10); // not forwarded
    EXPECT_GT(dbg->sendControl("marker", 9), 0);

    EXPECT_EQ(peer->wait(), 0) << peer->errors();
    EXPECT_EQ(sinkCount("KvDebugManagerInterface::run start received"), 1u);
    EXPECT_EQ(sinkCount("KvDebugManagerInterface::run stop received"), 1u);
    EXPECT_EQ(sinkCount("KvDebugManagerInterface::run setting log t1.comps.vorp to level 3"), 1u);
}

TEST_F(KvDebugPipe, GarbageIsDroppedAndASplitFrameCountsWhenComplete)
{
    playScript("T2", R"(next control T2 0
send raw 41 42 3a 05 02 06 01 4b 76
sleep 100
send raw 44 65 62
send raw 3a 06 02 09 04 74 32 2e 6c 65 76 65 6c
)");
    EXPECT_TRUE(eventually([&] { return kvLogGetLevel(getLogger("t2.level")) == 4; }));
    EXPECT_TRUE(dbg->started());
    EXPECT_EQ(sinkCount("parseData discarding 65"), 1u);
    EXPECT_EQ(sinkCount("parseData discarding 66"), 1u);
    EXPECT_EQ(sinkCount("parseData message found length:10 "), 1u);
}

TEST_F(KvDebugPipe, ImplausibleLoggerNameFromOutsideIsDropped)
{
    playScript("T3", R"(next control T3 0
send raw 3a 07 02 04 01 61 01 62
send raw 3a 08 02 00
)");
    EXPECT_TRUE(eventually([&] { return sinkCount("control frame without value dropped") == 1; }));
    EXPECT_EQ(sinkCount("bad logger name dropped (3 bytes)"), 1u);
    EXPECT_EQ(getLogger("a\x01"
                        "b"),
        nullptr);
}

TEST_F(KvDebugPipe, NothingIsForwardedBeforeTheStartAndOversizedNamesAreRefused)
{
    startInstance(nullptr); // named after the creating thread
    EXPECT_EQ(std::string(dbg->name()), std::to_string(kvThreadSelf()));
    EXPECT_EQ(dbg->sendLogLine("early"), 5);
    EXPECT_EQ(dbg->sendControl(std::string(512, 'n').c_str(), 1), -1);
    auto peer = startPeer(dbg->name(), "next control " + std::string(dbg->name()) + " 0\nquiet 50\n");
    EXPECT_EQ(peer->wait(), 0) << peer->errors();
    EXPECT_TRUE(sysroot.exists("/opt/tools/pipes/debug_control_pipe_" + std::string(dbg->name())));
}

} // namespace
