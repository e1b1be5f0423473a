/*
 * Checks the messages a device builds for the master: their bytes, ids, timestamps, retry counts
 * and length fields. Each test calls a Generate method and then takes the finished message from
 * the device's queue, while the fake stack counts how often it was woken. The second half looks at
 * the size limit: the longest string that fits fills the frame exactly, and a table of larger
 * inputs must leave neither a queued message nor a wake.
 */
#include "VorpFakeClock.h"
#include "VorpTestDevice.h"

#include "vorp/VorpCommand.h"
#include "vorp/VorpFrameWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DeviceMessages : public ::testing::Test {
protected:
    void SetUp() override { stack.setIpv4(10, 0, 0, 5); }

    // Messages are stamped with this start value as long as no test advances the clock.
    FakeClock clock { 123456 };
    FakeDeviceStack stack;
    TestDevice device { 10001, &stack };
};

// Header, source triple and text header before the characters of a string.
constexpr int c_stringOverhead = VORPmsg::c_dataOffset + 6 + 3;
// Works out at 2016 characters: a frame of 2048 bytes less 4 for framing and checksum, 19 for the
// header, 6 for the source triple and 3 for the text header.
constexpr int c_longestString = VorpFrameWriter::c_capacity - c_stringOverhead;

} // namespace

TEST_F(DeviceMessages, InputChannelOnIsTheDocumentedFrame)
{
    // The counter is raised before use, so this message gets id 2, seen in the frame as 0x00,
    // 0x02.
    device.setMessageCounter(1);
    device.GenerateInputChannelON(0, 1, 5);
    auto msg = device.takeMessage();
    ASSERT_TRUE(msg);
    const std::vector<uint8_t> expected { 0x02, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
        0x27, 0x11, 0x00, 0x01, 0x10, 0x00, 0x02, 0x00, 0x84, 0x27, 0x11, 0x00, 0x01, 0x00, 0x01, 0x00, 0x05 };
    // The extra byte is the checksum, which the comparison below leaves out. The length field
    // 0x001B is 27, the 19 header bytes plus 8 of data.
    ASSERT_EQ(msg->getLength(), expected.size() + 1);
    EXPECT_EQ(std::vector<uint8_t>(msg->packet(), msg->packet() + expected.size()), expected);
}

TEST_F(DeviceMessages, NewIdsCountUpAndSkipZero)
{
    device.GenerateStandbyPingRequest(0);
    device.GenerateStandbyPingRequest(0);
    device.GenerateStandbyPingRequest(0);
    EXPECT_EQ(device.takeMessage()->getMessageId(), 2);
    EXPECT_EQ(device.takeMessage()->getMessageId(), 3);
    EXPECT_EQ(device.takeMessage()->getMessageId(), 4);

    // Raising 0xFFFF wraps to 0, which is not used as an id, so the next one is 1.
    device.setMessageCounter(0xFFFF);
    device.GenerateStandbyPingRequest(0);
    EXPECT_EQ(device.takeMessage()->getMessageId(), 1);
}

TEST_F(DeviceMessages, QueuedMessagesAreDueAtOnceWithTheirRetries)
{
    device.GenerateInputChannelON(0, 1, 1);
    device.GenerateDynamicAddressRequest(0);
    // One wake for each queued message.
    EXPECT_EQ(stack.wakes, 2);
    EXPECT_EQ(device.getMessageCount(), 2);

    auto ordinary = device.takeMessage();
    EXPECT_EQ(ordinary->getTimeStamp(), 123456u);
    EXPECT_EQ(ordinary->getRetryCount(), 5);
    EXPECT_EQ(ordinary->getType(), 1);

    auto oneAttempt = device.takeMessage();
    // The dynamic address request gets a single attempt, unlike the ordinary message with its 5.
    EXPECT_EQ(oneAttempt->getFlags(), 0x0026);
    EXPECT_EQ(oneAttempt->getRetryCount(), 1);
}

TEST_F(DeviceMessages, LengthFieldCountsFromFlagsToTheEnd)
{
    device.GenerateCommand(0, 1, VorpString("PAGE-x", 6));
    auto msg = device.takeMessage();
    // Header, source triple, text header and the six characters: 34 bytes. The frame adds 4 around
    // them.
    EXPECT_EQ(msg->getPayloadLength(), 19 + 6 + 3 + 6);
    EXPECT_EQ(msg->getLength(), msg->getPayloadLength() + 4);
    msg->setChecksum();
    EXPECT_TRUE(msg->validateMsg());
}

TEST_F(DeviceMessages, WithoutAStackTheMessageStaysQueuedForSystemZero)
{
    // With no stack there is no system number to fill in, so both addresses carry system 0.
    TestDevice alone(7, nullptr);
    alone.GenerateInputChannelON(0, 1, 1);
    auto msg = alone.takeMessage();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->getSrcAddress(), (VorpAddress { 0, 7, 1 }));
    EXPECT_EQ(msg->getDestAddress(), (VorpAddress { 0, 0, 1 }));
}

TEST_F(DeviceMessages, LongestStringFillsTheFrame)
{
    const std::string text(size_t(c_longestString), 'a');
    device.GenerateString(0, 1, VorpString(text.data(), uint32_t(text.size())));
    auto msg = device.takeMessage();
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->getLength(), 2048);
    EXPECT_EQ(msg->getPayloadLength(), QelPacketMsg::c_maxPayload);
}

struct OversizeRow {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; the long texts they
    // use have to live at namespace scope.
    void (*build)(TestDevice&);
};

// DeviceMessages is already a GoogleTest fixture, so this adds just the parameter interface.
// TestWithParam would bring in a second Test base.
class OversizeMessages : public DeviceMessages, public ::testing::WithParamInterface<OversizeRow> { };

TEST_P(OversizeMessages, AreRefusedWithNothingQueued)
{
    GetParam().build(device);
    EXPECT_EQ(device.getMessageCount(), 0);
    // The refusal has to come before the stack is woken, not just before queueing.
    EXPECT_EQ(stack.wakes, 0);
}

const std::string c_tooLong(size_t(c_longestString + 1), 'b');
// More than a 16-bit length field can hold: 70000 would wrap to 4464.
const std::string c_farTooLong(70000, 'c');

INSTANTIATE_TEST_SUITE_P(Texts, OversizeMessages,
    ::testing::Values(
        OversizeRow { "stringOneByteTooLong",
            [](TestDevice& d) { d.GenerateString(0, 1, VorpString(c_tooLong.data(), uint32_t(c_tooLong.size()))); } },
        OversizeRow { "commandLongerThanItsLengthField",
            [](TestDevice& d) {
                d.GenerateCommand(0, 1, VorpString(c_farTooLong.data(), uint32_t(c_farTooLong.size())));
            } },
        OversizeRow { "wideStringTwiceTooLong",
            [](TestDevice& d) {
                // 2017 / 2 + 1 gives 1009 characters, and at two bytes each they need 2018 bytes,
                // just over the 2016 that fit.
                d.GenerateString(0, 1, VorpString(c_tooLong.data(), uint32_t(c_tooLong.size() / 2 + 1), 2));
            } },
        OversizeRow { "customData",
            [](TestDevice& d) {
                d.GenerateCustom(
                    0, 1, 1, 1, 1, 0, 0, 0, VorpString(), VorpString(c_tooLong.data(), uint32_t(c_tooLong.size())));
            } },
        OversizeRow {
            "text0096CodedForm", [](TestDevice& d) { d.GenerateText0096(0, 0, 1, 1, c_farTooLong.c_str()); } },
        OversizeRow { "fileTransferData",
            [](TestDevice& d) {
                // Asks for 2037 bytes, above the 2025 left after the header. That is also more
                // than the string holds, so the refusal has to rest on the length, before the data
                // is read.
                d.GenerateFileTransferMsg(
                    0, 1, 0, 1, 0, 1, reinterpret_cast<const uint8_t*>(c_tooLong.data()), int(c_tooLong.size()) + 20);
            } },
        OversizeRow { "fileTransferWithoutData",
            [](TestDevice& d) { d.GenerateFileTransferMsg(0, 1, 0, 1, 0, 1, nullptr, 10); } }),
    [](const auto& info) { return std::string(info.param.name); });
