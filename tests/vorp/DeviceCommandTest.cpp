/*
 * Sends master messages to a test device and checks two results: the calls its listener records
 * and the answers waiting in its send queue. The first fixture runs a table of messages encoded by
 * a codec peer, once whole and once cut at each shorter length. The second feeds hand-written
 * bytes, for cases where a length, value or state has to disagree with the rest. In both, the
 * bytes handed over start at the flags, without the three leading frame bytes and the trailing
 * checksum. Taking from the recorder or the queue empties it, so leftovers are drained before the
 * next check. Device time comes from a fake clock that is moved by hand.
 */
#include "VorpFakeClock.h"
#include "VorpMasterMessage.h"
#include "VorpRecordingListener.h"
#include "VorpTestDevice.h"
#include "support/VorpCodecPeer.h"

#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpFileTransferEndpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace VorpCommand;
using Calls = std::vector<std::string>;
using Answers = std::vector<uint16_t>;

// One master message in one connection state and what it must cause: the
// listener calls and the commands of the answers the device queues.
struct CommandRow {
    // Becomes part of the test's name through the lambda that closes the table, so it must be
    // unique there and made of characters GoogleTest accepts in names.
    const char* name;
    // The same message can be heard in one state and ignored in another. In the table, channel
    // orders and pings get through in states 3 and 4, strings and commands sent in states 0, 1, 2
    // and 5 do not, and a dynamic address is taken in state 2 but refused in state 4.
    uint8_t state;
    // The message for the master's codec; the header goes to device 25.
    std::string request;
    // Compared in order and in full. An empty list is a check of its own: no listener call may
    // happen.
    Calls calls;
    // Commands in queue order. Empty means the device must stay silent, as for the reboot with
    // flags=1, while the same reboot without that flag is answered with CommandStatus_DM.
    Answers answers;
    // Trailing bytes a handler takes as far as they go (texts of at most 30
    // bytes, further bytes): a message cut inside them is still served.
    int optionalTail = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandRow. Without it a failing row would be shown as a dump of raw bytes.
void PrintTo(const CommandRow& row, std::ostream* os)
{
    *os << row.name;
}

// Fixture for the table: the parameter supplies state, request and expectations, and CodecSuite
// supplies the codec peer shared by the whole suite.
class DeviceCommands : public ::testing::TestWithParam<CommandRow>, public CodecSuite {
protected:
    // Both base classes have a static function of this name. GoogleTest calls it through the
    // fixture, where the lookup would be ambiguous, so the fixture names the one that is meant.
    // The same holds for the teardown.
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, which could not encode any
        // message without the codec.
        ASSERT_TRUE(s_codec->running());
        stack.setIpv4(10, 0, 0, 5);
        device.addPanelRecord();
        device.addListener(&listener);
        device.setConnectionStatus(GetParam().state);
        // A change of state can itself be reported to the listener. Dropping that call here keeps
        // it out of the lists the tests compare.
        listener.take();
    }

    // The message from its flags on, in a buffer of exactly its size.
    std::vector<uint8_t> message()
    {
        // The addresses are the same for all rows; the row adds the command, its fields and, where
        // needed, flags or an id.
        auto encoded = s_codec->ask("encode dst_system=1 dst_device=25 src_system=1 " + GetParam().request);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The code after it therefore also runs when encoding failed.
        EXPECT_TRUE(encoded.ok) << encoded.error;
        const auto frame = VorpCodecPeer::bytes(encoded["frame"]);
        // Cuts off the three bytes before the flags and the checksum at the end. The size test
        // keeps the two iterators from crossing when a failed encoding left fewer than four bytes.
        return frame.size() < 4 ? std::vector<uint8_t> {} : std::vector<uint8_t>(frame.begin() + 3, frame.end() - 1);
    }

    // Hands the device the first length bytes; length must not exceed bytes.size(). For length 0
    // the device gets a null pointer and a length of 0.
    void deliver(const std::vector<uint8_t>& bytes, size_t length)
    {
        // A heap copy of exactly length bytes: a read past it is a fault.
        std::unique_ptr<uint8_t[]> exact(length ? new uint8_t[length] : nullptr);
        std::copy(bytes.begin(), bytes.begin() + long(length), exact.get());
        device.onMessageEvent(exact.get(), int(length));
    }

    // Members are built in this order and destroyed in reverse, so the stack exists before the
    // device that is given its address and is still there when the device goes.
    FakeClock clock { 500000 };
    FakeDeviceStack stack;
    TestDevice device { 25, &stack };
    RecordingListener listener;
};

// The whole message must cause exactly the calls and answers of its row, neither more nor fewer.
TEST_P(DeviceCommands, ReachTheListenersAndAreAnsweredByState)
{
    const auto bytes = message();
    deliver(bytes, bytes.size());
    EXPECT_EQ(listener.take(), GetParam().calls);
    EXPECT_EQ(device.takeCommands(), GetParam().answers);
}

// Feeds each proper prefix of the message, from 0 bytes up to one byte short. Below the mandatory
// part nothing may be heard or answered. Inside the optional tail the outcome is left open, and
// the delivery still exercises the exact-size buffer.
TEST_P(DeviceCommands, CutShortAreDroppedWithoutAReadPastTheirEnd)
{
    const auto bytes = message();
    // First length at which the mandatory part is complete. The status text "up" has an optional
    // tail of 2, so the two longest prefixes, with none or one of its letters, may be served. The
    // tail must not be larger than the message, or this unsigned subtraction would wrap.
    const size_t layout = bytes.size() - size_t(GetParam().optionalTail);
    for (size_t length = 0; length < bytes.size(); ++length) {
        deliver(bytes, length);
        const auto calls = listener.take();
        const auto answers = device.takeCommands();
        if (length < layout) {
            // The streamed text is evaluated only when the expectation fails, so front() is never
            // called on an empty list. The same goes for the answers.
            EXPECT_TRUE(calls.empty()) << "cut to " << length << " bytes: " << calls.front();
            EXPECT_TRUE(answers.empty()) << "cut to " << length << " bytes: answered " << answers.front();
        }
        // A dropped message may still have moved the state: start again.
        device.setConnectionStatus(GetParam().state);
        // Resetting the state can be reported as well, so the recorder is emptied after it and not
        // before.
        listener.take();
        device.takeAll();
    }
}

// The weekday counts from Monday as 0, so 6 is a Sunday.
const std::string c_time = " month=3 day=2 year=2025 hour=14 minute=5 second=9 weekday=6";
// What the listener gets for c_time. Its weekday counts from Sunday as 0, so the 6 sent arrives as
// 0. The value is taken from the message and not worked out from the date: the blinkLedOff row
// sends 0 for 1 January 2030, a Tuesday, and expects 1.
const std::string c_sunday = "2025-03-02 14:05:09 wday=0";
const std::string c_hello = VorpCodecPeer::hex(std::string("hello"));

// Some expectations follow from single bits. Flag 1 marks a broadcast, which suppresses the
// answer, and flag 16 asks for an Acknowledge, which is sent even when the time itself is
// rejected. In set_flags, bit 1 makes the number count and bit 128 (129 = 128 + 1) sets zero in
// place of the number sent. A float level loses its fraction toward zero, so -2.7 arrives as -2.
// The identify call lists word_b before word_a. With mode_flags=0 its four text bytes are
// optional.
INSTANTIATE_TEST_SUITE_P(Table, DeviceCommands,
    ::testing::Values(
        CommandRow { "channelOn", 4, "cmd=OutputChannelON_MD port=1 channel=5", { "channel 1 5 on" }, {} },
        CommandRow { "channelOff", 4, "cmd=OutputChannelOFF_MD port=2 channel=300", { "channel 2 300 off" }, {} },
        CommandRow {
            "channelWhileRegistering", 3, "cmd=OutputChannelON_MD port=1 channel=5", { "channel 1 5 on" }, {} },
        CommandRow { "levelByte", 4, "cmd=LevelValue_MD port=2 level=3 value_type=16 value=200",
            { "level 2 3 type=16 value=200" }, {} },
        CommandRow { "levelSignedByte", 4, "cmd=LevelValue_MD port=1 level=1 value_type=17 value=-1",
            { "level 1 1 type=17 value=-1" }, {} },
        CommandRow { "levelSignedWord", 4, "cmd=LevelValue_MD port=1 level=1 value_type=33 value=-2",
            { "level 1 1 type=33 value=-2" }, {} },
        CommandRow { "levelLong", 4, "cmd=LevelValue_MD port=1 level=1 value_type=64 value=70000",
            { "level 1 1 type=64 value=70000" }, {} },
        CommandRow { "levelFloat", 4, "cmd=LevelValue_MD port=1 level=1 value_type=79 value=-2.7",
            { "level 1 1 type=79 value=-2" }, {} },
        CommandRow { "levelDouble", 4, "cmd=LevelValue_MD port=1 level=1 value_type=143 value=1.0",
            { "level 1 1 type=143 value=1" }, {} },
        CommandRow { "levelOfUnknownTypeIsAByteZero", 4, "cmd=LevelValue_MD port=1 level=4 value_type=51",
            { "level 1 4 type=16 value=0" }, {} },
        CommandRow { "string", 4, "cmd=String_MD port=1 text_type=1 text=" + c_hello, { "string 1 'hello'" }, {} },
        CommandRow {
            "wideString", 4, "cmd=String_MD port=1 text_type=2 text=0061006200630064", { "string 1 wide:4" }, {} },
        CommandRow { "command", 4, "cmd=Command_MD port=1 text_type=1 text=" + VorpCodecPeer::hex(std::string("PAGE-")),
            { "command 1 'PAGE-'" }, {} },
        CommandRow { "emptyCommand", 4, "cmd=Command_MD port=3 text_type=1 text=-", { "command 3 ''" }, {} },
        CommandRow { "masterStatus", 4, "cmd=MasterStatus_MD port=3 text=" + VorpCodecPeer::hex(std::string("up")),
            { "status 3 up" }, {}, 2 },
        CommandRow { "masterStatusLongTextStopsAt30", 4,
            "cmd=MasterStatus_MD port=1 text=" + VorpCodecPeer::hex(std::string(40, 's')),
            { "status 1 " + std::string(30, 's') }, {}, 40 },
        CommandRow { "standbyResponse", 4, "cmd=StandbyResponse_MD value=7", { "standby-response 7" }, {} },
        CommandRow { "goToStandby", 4, "cmd=GoToStandby_MD value=2", { "go-to-standby 2" }, {} },
        CommandRow { "standbyPingResponse", 4, "cmd=StandbyPingResponse_MD word_a=5 word_b=9 further=0102" + c_time,
            { "standby-ping 5 " + c_sunday + " 9 +2" }, {}, 2 },
        CommandRow {
            "setTimeDateIsAnswered", 4, "cmd=SetTimeDate_MD" + c_time, { "time " + c_sunday }, { CommandStatus_DM } },
        CommandRow {
            "broadcastSetTimeDateIsNot", 4, "cmd=SetTimeDate_MD flags=1" + c_time, { "time " + c_sunday }, {} },
        CommandRow { "timeReplyAcknowledgedWhenAsked", 4, "cmd=GetTimeDateReply_MD flags=16 id=4660" + c_time,
            { "time " + c_sunday }, { Acknowledge } },
        CommandRow {
            "timeReplyNotAcknowledgedOtherwise", 4, "cmd=GetTimeDateReply_MD" + c_time, { "time " + c_sunday }, {} },
        CommandRow { "setTimeDateInMonth13IsRefused", 4,
            "cmd=SetTimeDate_MD month=13 day=2 year=2025 hour=14 minute=5 second=9 weekday=6", {},
            { CommandStatus_DM } },
        CommandRow { "setTimeDateInYearZeroIsRefused", 4,
            "cmd=SetTimeDate_MD month=3 day=2 year=0 hour=14 minute=5 second=9 weekday=6", {}, { CommandStatus_DM } },
        CommandRow { "timeReplyOnDayZeroIsDroppedButAcknowledged", 4,
            "cmd=GetTimeDateReply_MD flags=16 id=4660 month=3 day=0 year=2025 hour=1 minute=2 second=3 weekday=1", {},
            { Acknowledge } },
        CommandRow { "timeRequestAnsweredWithTheTime", 4, "cmd=GetTimeDateRequest_MD", {}, { GetTimeDateReply } },
        CommandRow { "serialNumber", 4,
            "cmd=SetSerialNumber_MD serial=" + VorpCodecPeer::hex(std::string("SERIAL0123456789")),
            { "serial SERIAL0123456789" }, { CommandStatus_DM } },
        CommandRow { "rebootAnsweredAndPassedOnLater", 4, "cmd=Reboot_MD value=7", {}, { CommandStatus_DM } },
        CommandRow { "broadcastRebootNotAnswered", 4, "cmd=Reboot_MD flags=1 value=7", {}, {} },
        CommandRow { "ping", 4, "cmd=PingRequest_MD", { "ping" }, { PingResponse_DM } },
        CommandRow { "pingWhileRegistering", 3, "cmd=PingRequest_MD", { "ping" }, { PingResponse_DM } },
        CommandRow { "blink", 4,
            "cmd=BlinkMessage_MD status=1"
                + std::string(" month=3 day=2 year=2025 hour=14 minute=5 "
                              "second=9 weekday=6"),
            { "blink 1 " + c_sunday }, {} },
        CommandRow { "blinkLedOff", 4, "cmd=BlinkMessage_MD status=0 month=1 day=1 year=2030 weekday=0",
            { "blink 0 2030-01-01 00:00:00 wday=1" }, {} },
        CommandRow { "identifyWithText", 4,
            "cmd=SetIdentifyMode_MD mode_flags=2 word_a=1 word_b=2 text_type=1 text="
                + VorpCodecPeer::hex(std::string("abc")),
            { "identify 2 2 1 'abc'" }, {} },
        CommandRow { "identifyWithoutTextAcknowledged", 4,
            "cmd=SetIdentifyMode_MD flags=16 mode_flags=0 word_a=1 word_b=2 text=-", { "identify 0 2 1 ''" },
            { Acknowledge }, 4 },
        CommandRow {
            "setDeviceNumberWithoutItsBitDoesNothing", 4, "cmd=SetDeviceNumber_MD set_flags=0 number=7", {}, {} },
        CommandRow { "setDeviceNumberToItsOwnDoesNothing", 4, "cmd=SetDeviceNumber_MD set_flags=1 number=25", {}, {} },
        CommandRow { "setDeviceNumber", 4, "cmd=SetDeviceNumber_MD set_flags=1 number=7", { "online 1" },
            { CommandStatus_DM, DeviceInfo_DM, DeviceInfo_DM } },
        CommandRow { "setDeviceNumberZero", 4, "cmd=SetDeviceNumber_MD set_flags=129 number=7", { "online 1" },
            { CommandStatus_DM, DeviceInfo_DM, DynamicAddressRequest_DM } },
        CommandRow { "dynamicAddressWhenRegisteredIsRefused", 4, "cmd=DynamicAddress_MD device=10", {}, {} },
        CommandRow { "dynamicAddressWhenUnconfigured", 2, "cmd=DynamicAddress_MD device=10",
            { "online 1", "dynamic 10" }, { DeviceInfo_DM } },
        CommandRow { "dynamicAddressOfZeroAssignsNothing", 2, "cmd=DynamicAddress_MD device=0", {}, {} },
        CommandRow { "fileTransferWithoutEndpoint", 4, "cmd=FileTransfer data=0004", {}, {} },
        CommandRow { "dnsQueryIgnored", 4, "cmd=DnsQuery_MD", {}, {} },
        CommandRow { "ipQueryIgnored", 4, "cmd=IpAddressQuery_MD", {}, {} },
        CommandRow { "illegalInputChannel", 4, "cmd=InputChannelON_DM port=1 channel=1", {}, {} },
        CommandRow { "illegalLevel", 4, "cmd=LevelValue_DM port=1 level=1 value_type=16 value=1", {}, {} },
        CommandRow { "illegalDeviceInfo", 4, "cmd=DeviceInfo_DM addr_type=0 addr=-", {}, {} },
        CommandRow { "unconnectedHearsNothing", 0, "cmd=Command_MD port=1 text_type=1 text=" + c_hello, {}, {} },
        CommandRow { "unregisteredHearsNoString", 1, "cmd=String_MD port=1 text_type=1 text=" + c_hello, {}, {} },
        CommandRow { "unconfiguredHearsNoString", 2, "cmd=String_MD port=1 text_type=1 text=" + c_hello, {}, {} },
        CommandRow { "identifyModeHearsNothing", 5, "cmd=Command_MD port=1 text_type=1 text=" + c_hello, {}, {} },
        CommandRow { "unregisteredIgnoresAPing", 1, "cmd=PingRequest_MD", {}, {} },
        CommandRow { "unregisteredTakesAStrayAckQuietly", 1, "cmd=Acknowledge id=999", {}, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// The master's messages with a layout the codec keeps consistent, cut or
// stretched by hand.
class DeviceInput : public ::testing::Test {
protected:
    // Puts the device in state 4, where the table's commands are served, so a dropped message is
    // due to its bytes and not to the state.
    void SetUp() override
    {
        stack.setIpv4(10, 0, 0, 5);
        device.addPanelRecord();
        device.addListener(&listener);
        device.setConnectionStatus(4);
        listener.take();
    }
    void deliver(const std::vector<uint8_t>& m)
    {
        // Sized to the message, so that a handler trusting a length field inside it would read
        // outside the allocation.
        auto exact = std::make_unique<uint8_t[]>(m.size());
        std::copy(m.begin(), m.end(), exact.get());
        device.onMessageEvent(exact.get(), int(m.size()));
    }

    FakeClock clock { 500000 };
    FakeDeviceStack stack;
    TestDevice device { 25, &stack };
    RecordingListener listener;
};

TEST_F(DeviceInput, TextWhoseLengthRunsPastTheMessageIsDropped)
{
    // 8-bit text claiming 300 characters with 5 there.
    deliver(masterMessage(String_MD, { 0, 25, 0, 1, 0, 1, 1, 0x01, 0x2C, 'h', 'e', 'l', 'l', 'o' }));
    // 16-bit text of 5 characters needs 10 bytes; 5 are there.
    deliver(masterMessage(Command_MD, { 0, 25, 0, 1, 0, 1, 2, 0x00, 0x05, 0, 'a', 0, 'b', 0 }));
    // Three 16-bit characters need 6 bytes, and 4 follow the length. The identify message has its
    // own layout in front of the text, so it needs a bounds case of its own.
    deliver(masterMessage(SetIdentifyMode_MD, { 0x02, 0, 1, 0, 2, 0, 2, 0x00, 0x03, 0, 'a', 0, 'b' }));
    EXPECT_TRUE(listener.take().empty());
    // The same 16-bit text with its 10 bytes is heard.
    deliver(masterMessage(Command_MD, { 0, 25, 0, 1, 0, 1, 2, 0x00, 0x05, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e' }));
    // The count is in characters, not bytes: the 10 bytes of text are 5 characters.
    EXPECT_EQ(listener.take(), Calls { "command 1 wide:5" });
}

TEST_F(DeviceInput, MessageShorterThanItsHeaderOrNullIsDropped)
{
    auto header = masterMessage(Command_MD);
    // The header from the flags to the command takes 19 bytes, so this is one byte too few.
    header.resize(18);
    deliver(header);
    // The length claims 40 bytes, so the null pointer has to be noticed by itself.
    device.onMessageEvent(nullptr, 40);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_EQ(device.getConnectionStatus(), 4);
}

TEST_F(DeviceInput, RebootIsPassedOnTwoSecondsLaterWithoutHoldingTheThread)
{
    const auto started = std::chrono::steady_clock::now();
    deliver(masterMessage(Reboot_MD, { 0x00, 0x07 }));
    // Measured on the real clock, because a sleeping handler would not move the fake one.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "the receiving thread slept";
    auto answers = device.takeAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->getCommand(), CommandStatus_DM);
    // The data of a CommandStatus_DM follows the 19 header bytes: first the command being answered
    // as a 16-bit word, then a status byte, 1 for accepted and 0 for refused.
    EXPECT_EQ(vorp::get16(answers[0]->header() + 19), Reboot_MD);
    EXPECT_EQ(answers[0]->header()[19 + 2], 1);
    EXPECT_TRUE(listener.take().empty());

    // One millisecond before the delay ends nothing may be passed on; the next step reaches
    // exactly 2000 and must be enough. The call comes out of checkDeviceTimeout, not out of the
    // delivery.
    clock.advance(1999);
    device.checkDeviceTimeout();
    EXPECT_TRUE(listener.take().empty());
    clock.advance(1);
    device.checkDeviceTimeout();
    EXPECT_EQ(listener.take(), Calls { "reboot 7" });
    clock.advance(5000);
    device.checkDeviceTimeout();
    EXPECT_TRUE(listener.take("reboot").empty()) << "passed on twice";
}

TEST_F(DeviceInput, SerialNumberNobodyTakesIsAnsweredWithStatusZero)
{
    // With the listener from SetUp gone, no one accepts the number, and the answer has to say so
    // instead of being left out.
    device.removeListener(&listener);
    deliver(masterMessage(SetSerialNumber_MD, std::vector<uint8_t>(16, 'x')));
    auto answers = device.takeAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(vorp::get16(answers[0]->header() + 19), SetSerialNumber_MD);
    EXPECT_EQ(answers[0]->header()[19 + 2], 0);
}

TEST_F(DeviceInput, ATimeOutsideTheCalendarIsAnsweredWithStatusZero)
{
    // Month 13 of 2025, 14:05:09, a Saturday.
    deliver(masterMessage(SetTimeDate, { 0, 13, 0, 2, 0x07, 0xE9, 0, 14, 0, 5, 0, 9, 0, 5 }));
    auto answers = device.takeAll();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(vorp::get16(answers[0]->header() + 19), SetTimeDate);
    EXPECT_EQ(answers[0]->header()[19 + 2], 0);
    // The refused time must not reach the listener either; the status byte is the sole effect.
    EXPECT_TRUE(listener.take().empty());
}

TEST_F(DeviceInput, AnswersCarryTheIdsTheMasterPairsThemBy)
{
    // The 14 zero bytes are no valid date, yet flag 0x0010 still earns an Acknowledge. Both
    // messages are delivered before the queue is read, so this also checks that answers keep the
    // order of arrival.
    deliver(masterMessage(GetTimeDateReply, std::vector<uint8_t>(14, 0), { .flags = 0x0010, .id = 0x1234 }));
    deliver(masterMessage(PingRequest_MD, {}, { .id = 0x0777 }));
    auto answers = device.takeAll();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->getCommand(), Acknowledge);
    EXPECT_EQ(answers[0]->getMessageId(), 0x1234);
    EXPECT_EQ(answers[1]->getCommand(), PingResponse_DM);
    EXPECT_EQ(answers[1]->getMessageId(), 0x0777);
    EXPECT_EQ(answers[1]->getFlags(), 0x0008);
}

TEST_F(DeviceInput, SetDeviceNumberZeroGoesOfflineAndAsksForANumber)
{
    TestDevice ten(10, &stack);
    ten.addPanelRecord();
    ten.setConnectionStatus(4);
    // 0x81 joins the bit that makes the number count with the one that sets it to zero, so the 7
    // that follows is not used.
    auto m = masterMessage(SetDeviceNumber_MD, { 0x81, 0x00, 0x07 }, { .dstDevice = 10 });
    ten.onMessageEvent(m.data(), int(m.size()));
    EXPECT_EQ(ten.getDeviceNumber(), 0);
    auto answers = ten.takeAll();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]->getCommand(), CommandStatus_DM);
    EXPECT_EQ(vorp::get16(answers[0]->header() + 19), SetDeviceNumber_MD);
    EXPECT_EQ(answers[1]->getCommand(), DeviceInfo_DM);
    // The offline message has to be built before the number changes, or the master could not tell
    // which device has left.
    EXPECT_EQ(answers[1]->getSrcAddress().device, 10) << "the offline message is the old number's";
    EXPECT_EQ(answers[2]->getCommand(), DynamicAddressRequest_DM);
}

TEST_F(DeviceInput, BlinkWithTheRegisterBitStartsTheRegistrationAgain)
{
    // The device has to be online first, so that the restart shows as a step offline and back. The
    // calls from getting there are dropped.
    device.setOnline(true);
    listener.take();
    device.takeAll();
    // The second byte carries the register bit 0x80. The expected list has no blink call: the
    // message restarts the registration and is not passed on as a blink.
    deliver(masterMessage(BlinkMessage_MD, { 0, 0x80, 1, 1, 0x07, 0xE9, 0, 0, 0, 0 }));
    EXPECT_EQ(listener.take(), (Calls { "online 0", "online 1" }));
    auto all = device.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getFlags(), 0x0012);
}

TEST_F(DeviceInput, CorruptedStateIsSetToNormalByTheNextMessage)
{
    // State 9 is not a valid one. The message that finds it repairs the state and is itself
    // dropped, which is why the list holds "online 4" but no command.
    device.setConnectionStatus(9);
    listener.take();
    deliver(masterMessage(Command_MD, { 0, 25, 0, 1, 0, 1, 1, 0, 1, 'x' }));
    EXPECT_EQ(device.getConnectionStatus(), 4);
    EXPECT_EQ(listener.take(), Calls { "online 4" });
}

TEST_F(DeviceInput, FileTransferGoesToItsEndpointWhole)
{
    struct Endpoint : VorpFileTransferEndpoint {
        void ProcessFileTransferMessage(uint8_t* message, int length) override
        {
            // Copies the bytes, because the buffer deliver() made is freed when it returns.
            got.assign(message, message + length);
        }
        std::vector<uint8_t> got;
    } endpoint;
    device.setFileTransfer(&endpoint);
    const auto m = masterMessage(FileTransfer, { 0x00, 0x04, 0x01 });
    deliver(m);
    // The endpoint gets the message with its header, not just the data after it.
    EXPECT_EQ(endpoint.got, m);
}

} // namespace
