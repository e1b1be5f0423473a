// The intercom of the running panel, carried by its SIP call audio: the
// master starts a two-way call with "^ICS" to a peer on another loopback
// address and "^ICM-TALK" switches its audio on. The peer gets u-law frames
// of 20 ms with IP type of service 184, and a tone it sends back is played
// into the panel's sound card, a file PCM under the root. "^ICE" ends the
// call and the packets stop, and so does a reboot asked on the console
// (recorded under the root, never done), which tells the master "^ICE",
// and the loss of the master's link. "^ICT" switches the intercom's test
// mode on and off.
#include "ZevPanelTest.h"
#include "kv/kvHostAction.h"
#include "support/LoopbackPort.h"
#include "support/RtpTestPeer.h"
#include "support/TelnetClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* c_peer = "127.0.0.2";
constexpr const char* c_played = "/tmp/played.raw";

// G.711 u-law of one sample (G.191), written out here so that the test does
// not check the panel's coder against itself.
uint8_t ulaw(int16_t x)
{
    int magnitude = (x < 0 ? ~x : x) >> 2;
    magnitude = std::min(magnitude + 33, 0x1FFF);
    int segment = 1;
    for (int v = magnitude >> 6; v != 0; v >>= 1)
        ++segment;
    const int code = ((8 - segment) << 4) | (0x0F - ((magnitude >> segment) & 0x0F));
    return static_cast<uint8_t>(x >= 0 ? code | 0x80 : code);
}

class ZevIntercom : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ::unsetenv("ALSA_CONFIG_PATH");
        // Playback in a file of its own: a capture on the same file would
        // write over the played frames.
        sysroot.write("/etc/asound.conf",
            "pcm.!default {\n type asym\n playback.pcm \"speaker\"\n capture.pcm \"microphone\"\n}\n"
            "pcm.speaker {\n type file\n slave.pcm { type null }\n file \""
                + sysroot.path(c_played)
                + "\"\n format \"raw\"\n}\n"
                  "pcm.microphone {\n type null\n}\n");
    }
    void TearDown() override
    {
        ::unsetenv("P7_TELNET_PORT");
        ZevPanelTest::TearDown();
    }

    // A two-way call from the master to the peer with its audio on, once
    // the peer has its first frame.
    void callAndTalk(RtpTestPeer& peer)
    {
        ASSERT_NE(peer.port(), 0);
        const uint16_t local = freeRtpPort();
        ASSERT_NE(local, 0);
        command("^ICS-" + std::string(c_peer) + "," + std::to_string(peer.port()) + "," + std::to_string(local) + ",2");
        command("^ICM-TALK,0,0,0,0,0,0");
        ASSERT_TRUE(peer.receiveType(0, testDeadlineMs(10000))) << output();
    }
    void startAndTalk(ZevLinkDeadline& deadline, RtpTestPeer& peer)
    {
        startOnline(deadline);
        ASSERT_FALSE(HasFatalFailure());
        callAndTalk(peer);
    }
    // After the call's end: what was on its way is drained, then nothing
    // more comes.
    static bool staysSilent(RtpTestPeer& peer)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (peer.receive(300) && Clock::now() < end) { }
        return !peer.receive(300);
    }

    // The text of the last command string the master received, once it
    // begins with prefix; empty at the deadline.
    std::string waitCommand(const std::string& prefix, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto last = master->ask("master-last name=Command_DM");
            const std::string text = last.ok && last.fields.count("text") != 0 ? textOf(last["text"]) : "";
            if (text.rfind(prefix, 0) == 0)
                return text;
            if (Clock::now() > end)
                return std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The left channel of what the card played.
    std::vector<int16_t> played()
    {
        const std::string bytes = sysroot.read(c_played);
        std::vector<int16_t> left(bytes.size() / 4);
        for (std::size_t i = 0; i < left.size(); ++i)
            std::memcpy(&left[i], bytes.data() + 4 * i, 2);
        return left;
    }
};

TEST_F(ZevIntercom, IcsFromTheMasterCallsThePeer)
{
    RtpTestPeer peer(c_peer);
    ASSERT_NE(peer.port(), 0);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);

    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(peer.receive(200)) << "nothing is sent before the call";

    command("^ICS-" + std::string(c_peer) + "," + std::to_string(peer.port()) + "," + std::to_string(local) + ",2");
    command("^ICM-TALK,0,0,0,0,0,0");
    std::vector<RtpTestPacket> packets;
    while (packets.size() < 5) {
        auto packet = peer.receiveType(0, testDeadlineMs(10000));
        ASSERT_TRUE(packet) << "packet " << packets.size() << "\n" << output();
        packets.push_back(*packet);
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].version, 2);
        EXPECT_EQ(packets[i].payload.size(), 160U);
        EXPECT_EQ(packets[i].tos, 0xB8);
        if (i > 0) {
            EXPECT_EQ(packets[i].timestamp, packets[i - 1].timestamp + 160);
            EXPECT_EQ(packets[i].sequence, static_cast<uint16_t>(packets[i - 1].sequence + 1));
        }
    }

    // The peer talks back: a 250 Hz tone, 20 frames.
    std::vector<int16_t> tone;
    for (int i = 0; i < 160 * 20; ++i)
        tone.push_back(static_cast<int16_t>(std::lround(6000 * std::sin(2 * std::numbers::pi * i / 32.0))));
    for (int frame = 0; frame < 20; ++frame) {
        std::vector<uint8_t> payload;
        for (int i = 0; i < 160; ++i)
            payload.push_back(ulaw(tone[160 * frame + i]));
        ASSERT_TRUE(peer.send("127.0.0.1", local, 0, static_cast<uint16_t>(10 + frame), 160 * frame, 0x5EED, payload));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto loudest = [&] {
        const std::vector<int16_t> out = played();
        return out.empty() ? int16_t(0) : *std::max_element(out.begin(), out.end());
    };
    const auto heard = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (Clock::now() < heard && loudest() <= 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(loudest(), 5000) << "the peer's tone was not played\n" << output();

    command("^ICE");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (peer.receive(300) && Clock::now() < end) { }
    EXPECT_FALSE(peer.receive(300)) << "the call went on after ^ICE";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// "^ICD" reports the running call and whether its microphone is muted.
TEST_F(ZevIntercom, IcdReportsTheMutedMicrophoneOfTheCall)
{
    RtpTestPeer peer(c_peer);
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("^ICD");
    EXPECT_EQ(waitCommand("^ICD-", testDeadlineMs(10000)), "^ICD-0") << output();

    callAndTalk(peer);
    ASSERT_FALSE(HasFatalFailure());
    command("^ICD");
    EXPECT_FALSE(waitCommand("^ICD-1,,0,", testDeadlineMs(10000)).empty()) << output();

    command("^ICM-MUTEMIC,1,0,0,0,0,0");
    command("^ICD");
    EXPECT_FALSE(waitCommand("^ICD-1,,1,", testDeadlineMs(10000)).empty()) << "last: " << waitCommand("^ICD", 0) << "\n"
                                                                           << output();

    command("^ICM-MUTEMIC,0,0,0,0,0,0");
    command("^ICD");
    EXPECT_FALSE(waitCommand("^ICD-1,,0,", testDeadlineMs(10000)).empty()) << output();

    command("^ICE");
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A sound card that fails a write mid-call: the panel says so, recovers and
// the call goes on.
TEST_F(ZevIntercom, AnUnderrunOfTheCardIsRecoveredInTheCall)
{
    sysroot.write("/etc/asound.conf",
        "pcm_type.zevrefuse { lib \"" ZEV_ALSA_PCM_REFUSE_MODULE "\" }\n"
        "pcm.!default {\n type asym\n playback.pcm { type zevrefuse fail \"write\" }\n"
        " capture.pcm { type null }\n}\n");
    RtpTestPeer peer(c_peer);
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startAndTalk(deadline, peer);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitOutputCount("playbackWriteBuf: successfuel xrun_recovery", 1, testDeadlineMs(10000))) << output();
    EXPECT_NE(output().find("playbackWriteBuf: err = 0xffffffe0, playbackWriteBufCnt = 1"), std::string::npos);
    EXPECT_TRUE(peer.receiveType(0, testDeadlineMs(10000))) << "the call went on";

    command("^ICE");
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The console's "reboot" ends the intercom call first: the master hears
// "^ICE" and the peer's packets stop; the reboot itself is recorded.
TEST_F(ZevIntercom, ARebootEndsTheCall)
{
    RtpTestPeer peer(c_peer);
    const uint16_t console = freeLoopbackTcpPort();
    ASSERT_GT(console, 0);
    std::string settings = sysroot.read(c_settingsFile);
    setLocalKey(settings, "telnetActive", "1");
    sysroot.write(c_settingsFile, settings);
    ::setenv("P7_TELNET_PORT", std::to_string(console).c_str(), 1);

    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    callAndTalk(peer);
    ASSERT_FALSE(HasFatalFailure());

    TelnetClient client(console);
    ASSERT_TRUE(client.connected()) << output();
    ASSERT_TRUE(client.waitFor("Enter protected password: ", testDeadlineMs(10000))) << client.received();
    client.send("1988\r");
    ASSERT_TRUE(client.waitFor("****\r\n>", testDeadlineMs(10000))) << client.received();
    client.send("reboot\r");
    ASSERT_TRUE(client.waitFor("Rebooting....", testDeadlineMs(10000))) << client.received();

    EXPECT_EQ(waitCommand("^ICE", testDeadlineMs(20000)), "^ICE") << output();
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    while (sysroot.read(c_kvHostActionLog).find("reboot RB_AUTOBOOT") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find("reboot RB_AUTOBOOT"), std::string::npos) << output();
    // Once the reboot is recorded the call has long ended.
    EXPECT_TRUE(staysSilent(peer)) << "the call went on through the reboot\n" << output();

    // The link and the timers are down for the reboot that did not come.
    zev->signal(SIGKILL);
    zev->wait(std::chrono::milliseconds(testDeadlineMs(10000)));
}

// The master's link goes: the panel ends the intercom call with it.
TEST_F(ZevIntercom, ALostMasterEndsTheCall)
{
    RtpTestPeer peer(c_peer);
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startAndTalk(deadline, peer);
    ASSERT_FALSE(HasFatalFailure());

    ask("net-close");
    ASSERT_TRUE(waitOutputCount("IMXSipUserAgent::endCallNotify Sending [^ICE]", 1, testDeadlineMs(30000))) << output();
    EXPECT_TRUE(waitOutputCount("IMXPHAL::masterDisconnected Ending calls", 1, 0)) << output();
    EXPECT_TRUE(staysSilent(peer)) << "the call went on without the master\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

TEST_F(ZevIntercom, IctSwitchesTheTestModeOnAndOff)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    const std::string on = "SoundManager::enableTestMode intercom test mode on";
    const std::string off = "SoundManager::disableTestMode intercom test mode off";
    command("^ICT-ON");
    ASSERT_TRUE(waitOutputCount(on, 1, testDeadlineMs(10000))) << output();
    command("^ICT-OFF");
    ASSERT_TRUE(waitOutputCount(off, 1, testDeadlineMs(10000))) << output();
    const std::string log = output();
    EXPECT_LT(log.find(on), log.find(off));
    EXPECT_EQ(log.find("unhandled command 252"), std::string::npos);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
