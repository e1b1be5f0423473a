// The stand-alone intercom on loopback: the device under the test's root is
// a file of u-law bytes; the far end is a plain UDP peer on another loopback
// address that checks the RTP packets and sends its own, and a third address
// plays an intruder whose packets must be neither played nor counted.
#include "audio/Intercom.h"
#include "ThreadStartLines.h"
#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "settings/LocalInfo.h"
#include "support/Eventually.h"
#include "support/LogSink.h"
#include "support/NetNamespace.h"
#include "support/RtpTestPeer.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <thread>

namespace {

constexpr const char* c_local = "127.0.0.1";
constexpr const char* c_peer = "127.0.0.2";
constexpr const char* c_intruder = "127.0.0.3";

// The bytes repeat only after 256, so neighbouring 160-byte frames differ: frame 0 starts with 3,
// frame 1 with 160 * 7 + 3 = 1123, which is 99 as a byte. A skipped or repeated frame therefore
// shows.
std::vector<uint8_t> pattern(std::size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

class IntercomCall : public SysRootTest {
protected:
    void SetUp() override { intercom.setLocalAddress(c_local); }
    // Also ends the call when a failed ASSERT has left the test body early; a test that has
    // already ended its call, or never had one, comes through here too.
    void TearDown() override { intercom.endCall(); }

    void device(const std::vector<uint8_t>& bytes)
    {
        // An ordinary file stands in for the sound device: reading it comes to an end, which a
        // real device would not, and what is played is found in it afterwards.
        sysroot.write("/dev/dsp", std::string(bytes.begin(), bytes.end()));
    }

    // The intercom's own: the application's registry holds no setup pages.
    ServiceSlot<SetupInterface> setup;
    // Must stay below setup, whose reference it is given: members are built in this order and
    // destroyed in reverse.
    Intercom intercom { setup.ref() };
};

// Setup pages that keep what they were told of the call audio.
class CallPages : public SetupInterface {
public:
    void showSetupPage() override { }
    void voipStart() override { told.push_back("start"); }
    void voipEnd() override { told.push_back("end"); }
    void setupApiRefresh() override { told.push_back("refresh"); }
    std::vector<std::string> told;
};

// A call's start and end and its level changes reach the setup pages the
// intercom was handed.
TEST_F(IntercomCall, TellsTheSetupPagesItWasHandedOfTheCall)
{
    CallPages pages;
    setup.held = &pages;
    RtpTestPeer far(c_peer);
    ASSERT_EQ(intercom.startCall(c_peer, far.port(), freeRtpPort(), 1), 0);
    LocalInfo* settings = LocalInfo::getInstance();
    // Kept and put back around the command so that 40 does not stay in the settings for later
    // tests. Putting it back tells the pages nothing, as the single "refresh" below shows.
    const int volume = settings->getVoipVolume(0);
    intercom.modifyCommand("SPEAKERLEVEL", 40, 0, 0, 0, 0);
    settings->setVoipVolume(volume, 0);
    intercom.endCall();
    // Cleared only after endCall, or "end" would not arrive, and before pages goes out of scope,
    // because TearDown calls endCall once more.
    setup.held = nullptr;
    EXPECT_EQ(pages.told, (std::vector<std::string> { "start", "refresh", "end" }));
}

TEST_F(IntercomCall, TalkSendsTheDeviceAsUlawFramesEvery20Ms)
{
    // Five frames are spoken and eight packets awaited, so the last three show what is sent once
    // the device has run out. At 8 kHz, 160 one-byte samples are 20 ms.
    const std::vector<uint8_t> spoken = pattern(160 * 5);
    device(spoken);
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);
    ASSERT_EQ(intercom.startCall(c_peer, far.port(), local, 1), 0);
    EXPECT_TRUE(intercom.isCallActive());
    EXPECT_TRUE(intercom.isCallEstablished());
    EXPECT_TRUE(intercom.isAudioActive());
    // Lower case here and upper case in the other tests: the command has to work in both.
    intercom.modifyCommand("talk", 0, 0, 0, 0, 0);

    std::vector<RtpTestPacket> packets;
    const auto start = std::chrono::steady_clock::now();
    while (packets.size() < 8) {
        auto packet = far.receiveType(0, 2000);
        ASSERT_TRUE(packet) << "packet " << packets.size();
        packets.push_back(*packet);
    }
    // Eight packets have seven gaps between them, 140 ms; with 10 ms of slack the limit is 130 ms.
    const auto took = std::chrono::steady_clock::now() - start;
    // Eight frames of 20 ms are paced, not sent at once.
    EXPECT_GE(took, std::chrono::milliseconds(7 * 20 - 10));
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].version, 2);
        EXPECT_EQ(packets[i].payload.size(), 160U);
        if (i > 0) {
            EXPECT_EQ(packets[i].timestamp, packets[i - 1].timestamp + 160) << i;
            // The sum is an int, so the cast is needed for the wrap: after 65535 comes 0, not
            // 65536.
            EXPECT_EQ(packets[i].sequence, static_cast<uint16_t>(packets[i - 1].sequence + 1)) << i;
            EXPECT_EQ(packets[i].ssrc, packets[0].ssrc);
        }
        // Packet i carries bytes 160 * i up to 160 * (i + 1); packet 4 takes 640 to 799, the last
        // of the file. 0xFF is silence in u-law.
        if (i < 5)
            EXPECT_EQ(
                packets[i].payload, std::vector<uint8_t>(spoken.begin() + 160 * i, spoken.begin() + 160 * (i + 1)))
                << i;
        else
            EXPECT_EQ(packets[i].payload, std::vector<uint8_t>(160, 0xFF)) << "after the device's end: silence";
    }
    intercom.endCall();
    EXPECT_FALSE(intercom.isCallActive());
    EXPECT_FALSE(intercom.isAudioActive());
    EXPECT_FALSE(intercom.isCallEstablished());
}

TEST_F(IntercomCall, TheAudioThreadsStartWithTheirOptionsAndSayTheirStack)
{
    device(pattern(160 * 4));
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);
    LogSink lines;
    KvLogger* misc = Logger::Instance()->categoryLogger(LogCat::Misc);
    // Attached before the call and detached after its end, so that start lines logged by the audio
    // threads in between are caught.
    lines.attach(misc);
    ASSERT_EQ(intercom.startCall(c_peer, far.port(), local, 2), 0);
    intercom.modifyCommand("TALK", 0, 0, 0, 0, 0);
    intercom.endCall();
    lines.detach(misc);
    EXPECT_EQ(threadStartLines(lines, "IntercomRx"), 1);
    EXPECT_EQ(threadStartLines(lines, "IntercomTx"), 1);
}

TEST_F(IntercomCall, AMutedMicrophoneSendsSilenceUntilTheNextCall)
{
    device(pattern(160 * 4));
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);
    ASSERT_EQ(intercom.startCall(c_peer, far.port(), local, 1), 0);
    EXPECT_FALSE(intercom.isMicMuted());
    // Muted before TALK, otherwise the first frame could go out before the mute takes hold.
    intercom.modifyCommand("MUTEMIC", 1, 0, 0, 0, 0);
    EXPECT_TRUE(intercom.isMicMuted());
    intercom.modifyCommand("TALK", 0, 0, 0, 0, 0);
    // Four packets, as many as the device has frames: later ones would be silent even without the
    // mute and prove nothing.
    for (int i = 0; i < 4; ++i) {
        auto packet = far.receiveType(0, 2000);
        ASSERT_TRUE(packet) << "packet " << i;
        EXPECT_EQ(packet->payload, std::vector<uint8_t>(160, 0xFF)) << "the device's frame " << i << " went out";
    }
    intercom.modifyCommand("MUTEMIC", 0, 0, 0, 0, 0);
    EXPECT_FALSE(intercom.isMicMuted());
    // The call has to end muted, or the check on the next call would pass without any reset.
    intercom.modifyCommand("MUTEMIC", 1, 0, 0, 0, 0);
    intercom.endCall();
    ASSERT_EQ(intercom.startCall(c_peer, far.port(), local, 1), 0);
    EXPECT_FALSE(intercom.isMicMuted()) << "a new call starts unmuted";
}

TEST_F(IntercomCall, ListenPlaysOnlyThePeersPackets)
{
    // Starts empty, so whatever the file holds later was played by the intercom.
    device({});
    RtpTestPeer far(c_peer);
    RtpTestPeer intruder(c_intruder);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);
    ASSERT_EQ(intercom.startCall(c_peer, far.port(), local, 0), 0);
    intercom.modifyCommand("LISTEN", 0, 0, 0, 0, 0);
    std::vector<uint8_t> expected;
    // Each of the peer's frames has its own byte, 0x10 to 0x13, so a lost or swapped one shows.
    // The intruder sends first in each round, so taking the first sender heard for the peer would
    // fail.
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> heard(160, static_cast<uint8_t>(0x10 + i));
        const std::vector<uint8_t> injected(160, 0x55);
        ASSERT_TRUE(intruder.send(c_local, local, 0, static_cast<uint16_t>(900 + i), 1600 * i, 0x1234, injected));
        ASSERT_TRUE(far.send(c_local, local, 0, static_cast<uint16_t>(100 + i), 160 * i, 0xABCD, heard));
        expected.insert(expected.end(), heard.begin(), heard.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    eventually([&] { return sysroot.read("/dev/dsp").size() >= expected.size(); }, std::chrono::seconds(5),
        std::chrono::milliseconds(10));
    // The expected bytes may be there already; the extra wait gives wrongly played ones time to
    // appear before the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string played = sysroot.read("/dev/dsp");
    EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.end()), expected);
    // Shows that the intruder's packets did arrive and were turned away, not merely lost.
    EXPECT_EQ(intercom.foreignPackets(), 4U);
}

TEST_F(IntercomCall, RefusesItsOwnAddressASecondCallAndBadTypes)
{
    device({});
    const uint16_t local = freeRtpPort();
    EXPECT_EQ(intercom.startCall(c_local, 5004, local, 2), -1);
    EXPECT_FALSE(intercom.isCallActive());
    EXPECT_EQ(intercom.startCall(c_peer, 5004, local, 3), -1);
    EXPECT_FALSE(intercom.isCallActive());
    EXPECT_EQ(intercom.startCall("not an address", 5004, local, 2), -1);
    // Succeeds on the same local port, so the refusals above left no call behind. The second call
    // is then refused without ending this one.
    ASSERT_EQ(intercom.startCall(c_peer, 5004, local, 2), 0);
    EXPECT_EQ(intercom.startCall(c_peer, 5004, local, 2), -1);
    EXPECT_TRUE(intercom.isCallActive());
}

TEST_F(IntercomCall, ACommandBeforeTheCallDoesNothing)
{
    // The device has sound to send, so only the missing call can keep the audio off.
    device(pattern(1600));
    intercom.modifyCommand("TALK", 0, 0, 0, 0, 0);
    EXPECT_FALSE(intercom.isAudioActive());
    EXPECT_FALSE(intercom.isCallEstablished());
}

// A member of a multicast group on the namespace's loopback.
int joinGroup(const char* group, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Bound to the group's address, the socket gets only datagrams sent to the group. The intercom
    // uses the same port, hence SO_REUSEADDR, which must be set before the bind.
    sockaddr_in self {};
    self.sin_family = AF_INET;
    self.sin_port = htons(port);
    ::inet_pton(AF_INET, group, &self.sin_addr);
    ip_mreq membership {};
    ::inet_pton(AF_INET, group, &membership.imr_multiaddr);
    ::inet_pton(AF_INET, c_local, &membership.imr_interface);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0
        || ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and closes it.
    return fd;
}

TEST_F(IntercomCall, TalksToAMulticastGroupOnLoopback)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    // A new namespace starts with its loopback down. The multicast flag and the route let packets
    // for the group go out through it.
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "multicast", "on" }));
    ASSERT_TRUE(ns.ip({ "route", "add", "224.0.0.0/4", "dev", "lo" }));
    const std::vector<uint8_t> spoken = pattern(160 * 4);
    device(spoken);
    // A socket belongs to the namespace it is made in, so the call and both peers are opened
    // inside. An ASSERT in here leaves only the lambda.
    bool ran = ns.run([&] {
        constexpr const char* group = "239.1.1.1";
        const uint16_t port = 5004;
        // Joined before the call starts, since the first frame heard is compared with the first
        // one spoken.
        const int member = joinGroup(group, port);
        ASSERT_GE(member, 0) << std::strerror(errno);
        ASSERT_EQ(intercom.startCall(group, port, port, 2), 0);
        intercom.modifyCommand("TALK", 0, 0, 0, 0, 0);
        std::vector<std::vector<uint8_t>> heard;
        for (int i = 0; i < 50 && heard.size() < 3; ++i) {
            pollfd wait { member, POLLIN, 0 };
            if (::poll(&wait, 1, 1000) != 1)
                break;
            uint8_t buffer[512];
            const ssize_t got = ::recv(member, buffer, sizeof buffer, 0);
            // 12 bytes of RTP header and 160 of sound make 172. The mask drops the marker bit, so
            // 0x80 still counts as type 0, u-law; other packets are passed over.
            if (got == 12 + 160 && (buffer[1] & 0x7F) == 0)
                heard.emplace_back(buffer + 12, buffer + got);
        }
        // Another member talks to the group: the panel plays it.
        RtpTestPeer other(c_local);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(other.send(
                group, port, 0, static_cast<uint16_t>(7 + frame), 160 * frame, 0x77, std::vector<uint8_t>(160, 0x33)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        intercom.endCall();
        ::close(member);
        // Checked after the call and the socket are closed, so that a failure here leaves neither
        // open; it also guards heard[0].
        ASSERT_EQ(heard.size(), 3U) << "the group did not hear the panel";
        EXPECT_EQ(heard[0], std::vector<uint8_t>(spoken.begin(), spoken.begin() + 160));
    });
    ASSERT_TRUE(ran);
    // Only the other member was played, not the panel's own packets that the
    // group sent back (they would have come first).
    EXPECT_EQ(sysroot.read("/dev/dsp").substr(0, 320), std::string(320, '\x33'));
}

} // namespace
