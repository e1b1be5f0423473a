/*
 * Builds link messages in memory and compares them byte by byte with the layout they must have on
 * the wire. A packet is a protocol byte, a two-byte length with the high byte first, the payload
 * and a sum checksum, so it takes four bytes more than its payload. A VORPmsg puts a 19-byte
 * header at the start of that payload, and a CardCommandMsg has a frame of its own with a one-byte
 * data length. Bytes are filled in first and setChecksum() runs last. The closing tests compare
 * whole frames with the answers of a separate codec.
 */
#include "support/VorpCodecPeer.h"

#include "vorp/CardCommandMsg.h"
#include "vorp/QelPacketMsg.h"
#include "vorp/VORPmsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A packet message holding exactly these bytes, whatever its length field says.
std::unique_ptr<QelPacketMsg> packetOf(const std::vector<uint8_t>& bytes)
{
    // The constructor takes the payload length, so bytes must hold at least the four framing
    // bytes; fewer would give a negative length and a null packet().
    auto msg = std::make_unique<QelPacketMsg>(int(bytes.size()) - 4);
    // This overwrites the length field the constructor wrote, which is how a test gets a length
    // that disagrees with the buffer.
    std::memcpy(msg->packet(), bytes.data(), bytes.size());
    return msg;
}

std::vector<uint8_t> bytesOf(const KvMsg& msg)
{
    const auto* p = reinterpret_cast<const uint8_t*>(msg.getData());
    return { p, p + msg.getLength() };
}

} // namespace

TEST(QelPacketMsg, SizedFrameValidatesAfterChecksum)
{
    QelPacketMsg msg(5);
    ASSERT_EQ(msg.getLength(), 9);
    EXPECT_EQ(msg.getPayloadLength(), 5);
    EXPECT_EQ(msg.getType(), 1);
    msg.packet()[0] = 2;
    std::memcpy(msg.packet() + 3, "\x11\x22\x33\x44\x55", 5);
    msg.setChecksum();
    // The sum is 262 and only its low byte is kept, so the checksum is 6.
    EXPECT_EQ(msg.packet()[8], uint8_t(2 + 5 + 0x11 + 0x22 + 0x33 + 0x44 + 0x55));
    EXPECT_TRUE(msg.validateMsg());
}

TEST(QelPacketMsg, EmptyPayloadIsFourBytesWithProtocolAsChecksum)
{
    QelPacketMsg msg(0);
    ASSERT_EQ(msg.getLength(), 4);
    msg.packet()[0] = 3;
    msg.setChecksum();
    EXPECT_EQ(bytesOf(msg), (std::vector<uint8_t> { 3, 0, 0, 3 }));
}

TEST(QelPacketMsg, PayloadConstructorCopiesBehindTheLength)
{
    QelPacketMsg msg("abc", 3);
    // Protocol and checksum stay 0 until the caller sets them.
    EXPECT_EQ(bytesOf(msg), (std::vector<uint8_t> { 0, 0, 3, 'a', 'b', 'c', 0 }));
    QelPacketMsg copy(&msg);
    EXPECT_EQ(bytesOf(copy), bytesOf(msg));
    // A null source gives 2000 bytes in total, not the 2004 of the default constructor.
    QelPacketMsg fromNull(static_cast<const QelPacketMsg*>(nullptr));
    EXPECT_EQ(fromNull.getLength(), 2000);
}

TEST(QelPacketMsg, DefaultHoldsTheLongestPayload)
{
    QelPacketMsg msg;
    EXPECT_EQ(msg.getLength(), 2004);
    EXPECT_EQ(msg.getPayloadLength(), 2000);
}

TEST(QelPacketMsg, UnframeableLengthLeavesNoBuffer)
{
    QelPacketMsg negative(-1);
    EXPECT_EQ(negative.packet(), nullptr);
    EXPECT_FALSE(negative.validateMsg());
    negative.setChecksum();
    // The two-byte length field ends at 65535.
    QelPacketMsg huge(70000);
    EXPECT_EQ(huge.packet(), nullptr);
    // Adding the header and framing bytes to the largest int would overflow it, so the length must
    // be refused before the sum is formed.
    VORPmsg hugeData(0x7FFFFFFF);
    EXPECT_EQ(hugeData.header(), nullptr);
}

TEST(QelPacketMsg, ChecksumPastTheBufferIsNotWritten)
{
    // A length of 9 puts the checksum at index 3 + 9 = 12, while the buffer ends at index 5.
    auto msg = packetOf({ 2, 0x00, 0x09, 1, 2, 0xEE });
    msg->setChecksum();
    EXPECT_EQ(bytesOf(*msg), (std::vector<uint8_t> { 2, 0x00, 0x09, 1, 2, 0xEE }));
}

struct ValidateRow {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
};

class QelPacketMsgValidate : public ::testing::TestWithParam<ValidateRow> { };

TEST_P(QelPacketMsgValidate, ChecksAgainstTheReceivedBytesOnly)
{
    EXPECT_EQ(packetOf(GetParam().bytes)->validateMsg(), GetParam().valid);
}

// The good row sums 2 + 0 + 2 + 0x10 + 0x20 = 0x34. In the last row the length 1 puts the checksum
// at index 4, where 2 + 0 + 1 + 0x10 = 0x13 matches, and the trailing 0x99 is ignored.
INSTANTIATE_TEST_SUITE_P(Frames, QelPacketMsgValidate,
    ::testing::Values(ValidateRow { "good", { 2, 0, 2, 0x10, 0x20, 0x34 }, true },
        ValidateRow { "emptyPayload", { 5, 0, 0, 5 }, true },
        ValidateRow { "badChecksum", { 2, 0, 2, 0x10, 0x20, 0x35 }, false },
        ValidateRow { "lengthPastBuffer", { 2, 0, 3, 0x10, 0x20, 0x35 }, false },
        ValidateRow { "lengthFarPastBuffer", { 2, 0xFF, 0xFF, 0x10, 0x20, 0x35 }, false },
        ValidateRow { "shorterLengthIsChecked", { 2, 0, 1, 0x10, 0x13, 0x99 }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VORPmsg, HeaderOnlyMessageIsTwentyThreeBytes)
{
    VORPmsg msg(0);
    ASSERT_EQ(msg.getLength(), 23);
    EXPECT_EQ(msg.packet()[0], 2);
    EXPECT_EQ(msg.getPayloadLength(), 19);
    msg.setChecksum();
    EXPECT_TRUE(msg.validateMsg());
}

TEST(VORPmsg, DataGoesBehindTheHeader)
{
    VORPmsg msg("xy", 2);
    ASSERT_EQ(msg.getLength(), 25);
    // Data starts at 3 framing bytes + 19 header bytes = 22; index 24 is left for the checksum.
    EXPECT_EQ(msg.packet()[22], 'x');
    EXPECT_EQ(msg.packet()[23], 'y');
    VORPmsg empty;
    EXPECT_EQ(empty.getLength(), 2004);
    EXPECT_EQ(empty.packet()[0], 2);
}

TEST(VORPmsg, ValidationWantsProtocolTwo)
{
    VORPmsg msg(0);
    msg.setChecksum();
    msg.packet()[0] = 4;
    // Raising the protocol from 2 to 4 adds 2 to the sum, so the checksum rises by 2 as well. The
    // base check then passes and the protocol alone makes the derived check fail.
    msg.packet()[22] = uint8_t(msg.packet()[22] + 2);
    EXPECT_TRUE(msg.QelPacketMsg::validateMsg());
    EXPECT_FALSE(msg.validateMsg());
}

TEST(VORPmsg, RawFrameIsSizedByItsLengthField)
{
    VorpRawMsgStruct raw {};
    raw.protocol = 7; // copied unchanged
    raw.length[1] = 21;
    // With a length of 21 this is the last payload byte, at packet index 3 + 20 = 23.
    raw.payload[20] = 0xAB;
    VORPmsg msg(&raw);
    ASSERT_EQ(msg.getLength(), 25);
    EXPECT_EQ(msg.packet()[0], 7);
    EXPECT_EQ(msg.packet()[23], 0xAB);

    VORPmsg none(static_cast<const VorpRawMsgStruct*>(nullptr));
    EXPECT_EQ(none.getLength(), 2004);
}

TEST(VORPmsg, RawFrameLongerThanAFrameIsRefused)
{
    VorpRawMsgStruct raw {};
    raw.protocol = 2;
    raw.length[0] = 0x07;
    // 0x07FD is one more than the 2044 payload bytes the codec comparison goes up to.
    raw.length[1] = 0xFD; // 2045
    VORPmsg msg(&raw);
    EXPECT_EQ(msg.packet(), nullptr);
    EXPECT_EQ(msg.header(), nullptr);
    EXPECT_FALSE(msg.validateMsg());
}

TEST(VORPmsg, AddressesAreHeaderBytesTwoToThirteen)
{
    VORPmsg msg(0);
    // Each of the three 16-bit parts is stored high byte first, destination before source.
    msg.setDestAddress({ 0x0102, 0x0304, 0x0506 });
    msg.setSrcAddress({ 0x0A0B, 0x0C0D, 0x0E0F });
    const std::vector<uint8_t> expected { 1, 2, 3, 4, 5, 6, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F };
    EXPECT_EQ(std::vector<uint8_t>(msg.header() + 2, msg.header() + 14), expected);
    EXPECT_EQ(msg.getDestAddress(), (VorpAddress { 0x0102, 0x0304, 0x0506 }));
    EXPECT_EQ(msg.getSrcAddress(), (VorpAddress { 0x0A0B, 0x0C0D, 0x0E0F }));
}

TEST(CardCommandMsg, ChecksumMakesTheFrameSumToZero)
{
    const uint8_t data[] = { 1, 2, 3 };
    CardCommandMsg msg(data, 3);
    ASSERT_EQ(msg.getLength(), 9);
    EXPECT_EQ(msg.getType(), 2);
    msg.frame()[2] = 0x00;
    msg.frame()[3] = 0x52;
    msg.setChecksum();
    // From index 2 on the bytes sum to 0x52 + 3 + 1 + 2 + 3 = 0x5B, and 0xA5 brings that to 0x100,
    // whose low byte is 0.
    EXPECT_EQ(msg.frame()[8], 0xA5);
    EXPECT_TRUE(msg.validateMsg());
    msg.frame()[6] = 9;
    EXPECT_FALSE(msg.validateMsg());
}

TEST(CardCommandMsg, DefaultHoldsTheLongestData)
{
    CardCommandMsg msg;
    EXPECT_EQ(msg.getLength(), 261);
    EXPECT_EQ(msg.frame()[4], 255);
}

TEST(CardCommandMsg, DataLengthPastTheBufferIsRefused)
{
    CardCommandMsg msg(uint8_t(2));
    // The frame has 2 + 6 = 8 bytes, but a data length of 200 would put the checksum at index 205.
    msg.frame()[4] = 200;
    const std::vector<uint8_t> before = bytesOf(msg);
    msg.setChecksum();
    EXPECT_EQ(bytesOf(msg), before);
    EXPECT_FALSE(msg.validateMsg());
}

class MessageObjectsAgainstCodec : public ::testing::Test, public CodecSuite {
protected:
    // Both bases have static functions of these names, so without the two forwarders the lookup by
    // googletest would be ambiguous.
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }
};

TEST_F(MessageObjectsAgainstCodec, PacketChecksumsMatchTheMaster)
{
    ASSERT_TRUE(s_codec->running());
    for (int protocol = 2; protocol <= 5; ++protocol) {
        // 300 is 0x012C, so it also exercises the high length byte.
        for (int length : { 0, 1, 19, 300, 2044 }) {
            QelPacketMsg msg(length);
            msg.packet()[0] = uint8_t(protocol);
            for (int i = 0; i < length; ++i)
                msg.packet()[3 + i] = uint8_t(i * 7 + protocol);
            msg.setChecksum();
            auto answer = s_codec->ask("frame protocol=" + std::to_string(protocol)
                + " payload=" + VorpCodecPeer::hex(msg.packet() + 3, size_t(length)));
            ASSERT_TRUE(answer.ok) << answer.error;
            EXPECT_EQ(VorpCodecPeer::hex(bytesOf(msg)), answer["frame"]) << protocol << "/" << length;
        }
    }
}

TEST_F(MessageObjectsAgainstCodec, CardFramesMatchTheRadioLayout)
{
    ASSERT_TRUE(s_codec->running());
    for (int length : { 0, 1, 89, 255 }) {
        std::vector<uint8_t> data(static_cast<size_t>(length), 0);
        // Past i = 240 the difference is negative and wraps, so 241 gives 0xFF.
        for (int i = 0; i < length; ++i)
            data[size_t(i)] = uint8_t(0xF0 - i);
        CardCommandMsg msg(data.data(), uint8_t(length));
        msg.frame()[2] = 0x00;
        msg.frame()[3] = 0x31;
        msg.setChecksum();
        // The codec takes decimal values: 49 is the 0x31 set above.
        auto answer = s_codec->ask("card b2=0 b3=49 data=" + VorpCodecPeer::hex(data));
        ASSERT_TRUE(answer.ok) << answer.error;
        EXPECT_EQ(VorpCodecPeer::hex(bytesOf(msg)), answer["frame"]) << length;
    }
}
