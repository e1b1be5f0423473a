/*
 * Runs the logger's debug pipe against a peer process that follows a script, and passes if the
 * peer exits with 0 after awaiting a forwarded line.
 */
#include "base/Logger.h"
#include "kv/KvDebugManagerInterface.h"
#include "kv/kvSysRoot.h"
#include "support/Eventually.h"
#include "support/PeerRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Lines of the program reach the debug manager once it asks for them.
TEST(LoggerDebugPipe, ForwardsTheProgramsLinesAfterTheStart)
{
    Logger* logger = Logger::Instance();
    logger->CreateDebugPipe();
    KvDebugManagerInterface* pipe = logger->debugPipe();
    ASSERT_NE(pipe, nullptr);
    EXPECT_STREQ(pipe->name(), "ZEV");

    const std::string script = kvSysPath("/tmp/zev-debug.script");
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the peer starts.
    std::ofstream(script) << "next control ZEV 0\nsend control KvDeb 1\nawait log (zev.debug/debug) Forwarded line\n";
    PeerRun peer(
        "debug_manager_peer", { kvSysPath("/opt/tools/pipes"), "ZEV", script }, kvSysPath("/tmp/zev-debug.err"));
    ASSERT_TRUE(peer.running());
    // Lines are forwarded only after the peer has asked for them, so Print has to wait.
    ASSERT_TRUE(eventually([&] { return pipe->started(); }, std::chrono::seconds(10))) << peer.errors();
    logger->Print("Forwarded line");
    EXPECT_EQ(peer.wait(), 0) << peer.errors();
}

} // namespace
