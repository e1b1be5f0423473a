/*
 * Checks what Send puts on the wire and what it returns, and how prepMessage completes a frame
 * buffer. A test device builds each message, Send takes a batch of pointers, and the codec peer
 * decodes the written bytes. The result is 0 when a message is sent and finished with, -1 when it
 * is sent but must be kept, and -2 when nothing was sent.
 */
#include "VorpTestDevice.h"
#include "VorpTestTransport.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class Send : public ::testing::Test, public CodecSuite {
protected:
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }
    void SetUp() override
    {
        deviceStack.setIpv4(10, 0, 0, 5);
        // Send refuses everything while disconnected, so the tests start with the link up.
        transport.setConnected(true);
    }

    // A message as the device queues it.
    std::unique_ptr<VORPmsg> queued(uint16_t flags, uint16_t channel = 5)
    {
        // The device queues what it generates; taking it back gives the test ownership, and the
        // message has to outlive the Send that borrows it.
        device.GenerateInputChannelON(flags, 1, channel);
        return device.takeMessage();
    }
    int sendOne(VORPmsg* msg)
    {
        KvMsg* batch[] = { msg };
        return transport.Send(batch, 1);
    }
    VorpCodecPeer::Answer decodeWire(const Bytes& frame)
    {
        return s_codec->ask("decode frame=" + VorpCodecPeer::hex(frame));
    }

    // The device holds a pointer to this stack, so the stack must be declared before it.
    FakeDeviceStack deviceStack;
    TestDevice device { 10001, &deviceStack };
    TestTransport transport;
};

TEST_F(Send, NothingGoesOutWhileDisconnected)
{
    transport.setConnected(false);
    auto msg = queued(0);
    EXPECT_EQ(sendOne(msg.get()), -2);
    EXPECT_TRUE(transport.takeWritten().empty());
}

TEST_F(Send, FramesCarryTheLinksVersionHopCountAndChecksum)
{
    auto msg = queued(0);
    EXPECT_EQ(sendOne(msg.get()), 0);
    const auto written = transport.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    auto wire = decodeWire(written[0]);
    ASSERT_TRUE(wire.ok) << wire.error;
    // The message was queued with flags 0; the version bits 0x0200 are added on sending.
    EXPECT_EQ(wire.number("flags"), 0x0200);
    EXPECT_EQ(wire.number("hop"), 15);
    EXPECT_EQ(wire.number("channel"), 5);
}

TEST_F(Send, AckModeAsksForAnAcknowledgementAndKeepsTheMessage)
{
    transport.setAckMode(true);
    auto msg = queued(0);
    EXPECT_EQ(sendOne(msg.get()), -1);
    auto wire = decodeWire(transport.takeWritten().at(0));
    ASSERT_TRUE(wire.ok) << wire.error;
    // This is the version 0x0200 together with the acknowledgement request 0x0010.
    EXPECT_EQ(wire.number("flags"), 0x0210);
    EXPECT_EQ(msg->getFlags(), 0) << "the queued message stays as built";
}

TEST_F(Send, AckModeLeavesUnacknowledgedKindsAlone)
{
    transport.setAckMode(true);
    for (uint16_t flags : { uint16_t(0x0008), uint16_t(0x0001) }) {
        auto msg = queued(flags);
        EXPECT_EQ(sendOne(msg.get()), 0) << flags;
        auto wire = decodeWire(transport.takeWritten().at(0));
        ASSERT_TRUE(wire.ok) << wire.error;
        EXPECT_EQ(wire.number("flags"), 0x0200 | flags);
    }
}

// The mode sets no flag here: the frame is protocol 4, length 2, two zero bytes and the checksum 4
// + 2 = 6. The result is still -1.
TEST_F(Send, AckModeDoesNotTouchOtherProtocols)
{
    transport.setAckMode(true);
    QelPacketMsg other(2);
    other.packet()[0] = 4;
    KvMsg* batch[] = { &other };
    EXPECT_EQ(transport.Send(batch, 1), -1);
    EXPECT_EQ(transport.takeWritten().at(0), (Bytes { 4, 0, 2, 0, 0, 6 }));
}

TEST_F(Send, BatchGoesOutInOneWriteWithTheLastResult)
{
    auto first = queued(0, 1);
    auto second = queued(0x0008, 2);
    // The null entry is skipped. The first message alone would give -1 in this mode, but the
    // second carries 0x0008 and gives 0, and the last result is the one returned.
    KvMsg* batch[] = { first.get(), nullptr, second.get() };
    transport.setAckMode(true);
    EXPECT_EQ(transport.Send(batch, 3), 0);
    const auto written = transport.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), size_t(first->getLength() + second->getLength()));
    const Bytes one(written[0].begin(), written[0].begin() + first->getLength());
    const Bytes two(written[0].begin() + first->getLength(), written[0].end());
    EXPECT_EQ(decodeWire(one).number("channel"), 1);
    EXPECT_EQ(decodeWire(two).number("channel"), 2);
}

TEST_F(Send, FailedWriteIsNotSent)
{
    transport.failWrites = true;
    auto msg = queued(0);
    EXPECT_EQ(sendOne(msg.get()), -2);
}

TEST_F(Send, NothingLeftToSendIsNotSent)
{
    QelPacketMsg tooShort(-1);
    KvMsg* batch[] = { &tooShort };
    EXPECT_EQ(transport.Send(batch, 1), -2);
    EXPECT_TRUE(transport.takeWritten().empty());
}

// The size covers the whole frame, so 2049 bytes hold a payload of 2045, written as 0x07 0xFD. One
// byte more, a null buffer, or fewer than the 4 bytes of an empty frame give 0.
TEST(PrepMessage, RefusesWhatNoFrameCanHold)
{
    TestTransport transport;
    std::vector<uint8_t> buffer(2050, 0);
    buffer[0] = 3;
    EXPECT_EQ(transport.prepMessage(buffer.data(), 2049), 2049);
    EXPECT_EQ(buffer[1], 0x07);
    EXPECT_EQ(buffer[2], 0xFD);
    EXPECT_EQ(transport.prepMessage(buffer.data(), 2050), 0);
    EXPECT_EQ(transport.prepMessage(nullptr, 30), 0);
    EXPECT_EQ(transport.prepMessage(buffer.data(), 3), 0);
}

TEST(PrepMessage, ShortVorpFrameGetsNoHeaderFields)
{
    TestTransport transport;
    // The frame is only the first 4 bytes. The 0x55 stands where the checksum belongs, and the
    // spare zeros after it would show a header field written past the end.
    uint8_t frame[4 + 8] = { 2, 0, 0, 0x55 };
    EXPECT_EQ(transport.prepMessage(frame, 4), 4);
    EXPECT_EQ(frame[3], 2) << "the checksum, not a header version";
    EXPECT_EQ(frame[4 + 6], 0) << "nothing written beyond the frame";
}

} // namespace
