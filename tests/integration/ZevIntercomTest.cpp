// The intercom of the running panel: the master starts a talk-only call
// with "^ICS" to a receiver on another loopback address, "^ICM-TALK" switches
// its audio on, and the receiver gets the panel's sound device (a file of
// u-law bytes under the root) as RTP frames of 20 ms; "^ICE" ends the call
// and the packets stop.
#include "ZevPanelTest.h"
#include "support/RtpTestPeer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

constexpr const char* c_receiver = "127.0.0.2";

// A local RTP port whose RTCP port (+1) is free as well.
uint16_t freeRtpPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        RtpTestPeer probe("127.0.0.1");
        const uint16_t port = probe.port();
        if (port % 2 != 0 || port == 65534)
            continue;
        RtpTestPeer next("127.0.0.1", static_cast<uint16_t>(port + 1));
        if (next.port() != 0)
            return port;
    }
    return 0;
}

class ZevIntercom : public ZevPanelTest { };

TEST_F(ZevIntercom, IcsFromTheMasterSendsTheDeviceAsRtp)
{
    std::string spoken;
    for (int i = 0; i < 160 * 3; ++i)
        spoken += static_cast<char>(i * 5 + 1);
    sysroot.write("/dev/dsp", spoken);
    RtpTestPeer receiver(c_receiver);
    ASSERT_NE(receiver.port(), 0);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);

    ZevLinkDeadline deadline(testDeadlineMs(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(receiver.receive(200)) << "nothing is sent before the call";

    command("^ICS-" + std::string(c_receiver) + "," + std::to_string(receiver.port()) + "," + std::to_string(local)
        + ",1");
    command("^ICM-TALK,0,0,0,0,0,0");
    std::vector<RtpTestPacket> packets;
    while (packets.size() < 5) {
        auto packet = receiver.receiveType(0, testDeadlineMs(10000));
        ASSERT_TRUE(packet) << "packet " << packets.size() << "\n" << output();
        packets.push_back(*packet);
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].version, 2);
        ASSERT_EQ(packets[i].payload.size(), 160U);
        if (i > 0) {
            EXPECT_EQ(packets[i].timestamp, packets[i - 1].timestamp + 160);
            EXPECT_EQ(packets[i].sequence, static_cast<uint16_t>(packets[i - 1].sequence + 1));
        }
        const std::string payload(packets[i].payload.begin(), packets[i].payload.end());
        if (i < 3)
            EXPECT_EQ(payload, spoken.substr(160 * i, 160)) << "frame " << i;
        else
            EXPECT_EQ(payload, std::string(160, '\xFF')) << "past the device's end: u-law silence";
    }

    command("^ICE");
    // Packets already on their way drain; then the call is silent.
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (receiver.receive(300) && Clock::now() < end) {
    }
    EXPECT_FALSE(receiver.receive(300)) << "the call went on after ^ICE";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
