/*
 * Exercises the mesh transport against an in-memory radio, with no hardware. Most tests first call
 * joinMesh, because a send is refused until the radio reports the right status bits. A batch given
 * to send ends up as the radio's pending Incap frame, which the tests read back byte by byte. That
 * frame blocks the next send until drainIncap has played the module's acknowledgements and moved
 * the fake clock on. Traffic in the other direction is injected as raw payloads or made by the
 * transport itself, and is collected by a recording listener.
 */
#include "VorpFakeClock.h"
#include "ZigBeeMemoryRadio.h"
#include "support/LogSink.h"

#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpZigBeeTransport.h"
#include "vorp/WexaMsg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace zigbeetest;

namespace {

// Builds a message around the given body and then fills the header in place. The checksum is set
// last, so that it is computed over the finished header; a field changed afterwards would need
// setChecksum again.
std::unique_ptr<VORPmsg> vorpMsg(uint16_t command, VorpAddress dst, VorpAddress src, const Bytes& data)
{
    auto msg = std::make_unique<VORPmsg>(reinterpret_cast<const char*>(data.data()), int(data.size()));
    msg->setDestAddress(dst);
    msg->setSrcAddress(src);
    msg->header()[VORPmsg::HopCountOffset] = 15;
    vorp::put16(msg->header() + VORPmsg::MessageIdOffset, 9);
    vorp::put16(msg->header() + VORPmsg::CommandOffset, command);
    msg->setChecksum();
    return msg;
}

// Members are destroyed in reverse order, so the transport, which was given the radio's address,
// goes before the radio does. Keep the transport declared after it.
struct MeshFixture : testing::Test {
    FakeClock clock { 50000 };
    MemoryRadio radio;
    VorpZigBeeTransport transport { "Mesh", &radio };

    // The module reports itself joined; the gateway reaches the master.
    void joinMesh(uint16_t status = 0x0003)
    {
        radio.feed(moduleFrame(0x51, { 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 1, 0xFF, 0xFD, 0x00, 0x00, 0x00, 0x01 }));
        radio.serviceRadio();
        // Set after serviceRadio, so that the test's status stands whatever the frame's handling
        // did. Bit 0x0002 is the one that lets a send through: 0x0003 is accepted, 0x0001 is
        // refused.
        radio.setDeviceStatus(status);
    }

    // Lets the pending Incap transmission run out, acknowledging serial frames.
    void drainIncap()
    {
        // The bound of 400 rounds, 20000 units of the fake clock, turns a transmission that never
        // ends into a failure instead of a hang.
        for (int i = 0; i < 400 && radio.isIncapPending(); ++i) {
            radio.serviceRadio();
            // Each answer repeats the request's type byte f[3] and its byte f[10], which ties it
            // to the frame it acknowledges.
            for (const Bytes& f : radio.takeFrames())
                radio.feed(moduleFrame(f[3], { 0xFF, 0xFD, 0xFF, 0xFD, 0xF0, f[10] }));
            clock.advance(50);
        }
        // A fatal assertion leaves this helper but not the calling test, which goes on with its
        // next line.
        ASSERT_FALSE(radio.isIncapPending());
    }

    // The elements of an initializer list are const, so they are copied into a vector to get the
    // mutable pointer array that Send takes. The messages stay owned by the test.
    int send(std::initializer_list<KvMsg*> msgs)
    {
        std::vector<KvMsg*> list(msgs);
        return transport.Send(list.data(), int(list.size()));
    }
};

struct KeyCase {
    const char* name;
    const char* text;
    bool valid;
};

class MeshAesKey : public testing::TestWithParam<KeyCase> { };

TEST_P(MeshAesKey, Converts)
{
    uint8_t key[16] {};
    EXPECT_EQ(VorpZigBeeTransport::convertAesKey(GetParam().text, key), GetParam().valid);
}

// ThreeDigitGroup still has 32 digits and the usual total length, since 001:1 replaces 00:11. It
// is refused for its grouping, which a mere count of digits would miss.
INSTANTIATE_TEST_SUITE_P(Table, MeshAesKey,
    testing::Values(KeyCase { "ColonSeparated", "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:FF", true },
        KeyCase { "AllZeroIsNoKey", "00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00", false },
        KeyCase { "OneDigitMissing", "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:F", false },
        KeyCase { "TooLong", "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:00", false },
        KeyCase { "ThreeDigitGroup", "001:1:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff", false },
        KeyCase { "Empty", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(MeshAesKeyValue, BytesAreTheHexPairs)
{
    uint8_t key[16] {};
    // Dashes separate the pairs as well as colons do, and upper and lower case digits may be
    // mixed.
    ASSERT_TRUE(VorpZigBeeTransport::convertAesKey("01-23-45-67-89-AB-CD-EF-fe-dc-ba-98-76-54-32-10", key));
    const uint8_t expected[16] { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54,
        0x32, 0x10 };
    // Wrapped in vectors because plain arrays would be compared by address.
    EXPECT_EQ(Bytes(key, key + 16), Bytes(expected, expected + 16));
}

// The channel goes into the last byte of the message body, so a case must keep it at 255 or below.
struct RetryCase {
    const char* name;
    uint16_t command;
    uint16_t channel;
    int retries;
};

class MeshRetries : public MeshFixture, public testing::WithParamInterface<RetryCase> { };

TEST_P(MeshRetries, InputChannelOffOfTheSensorChannelsGetsMore)
{
    joinMesh();
    auto msg
        = vorpMsg(GetParam().command, { 0, 0, 1 }, { 0, 10, 1 }, { 0, 10, 0, 1, 0, 0, 0, uint8_t(GetParam().channel) });
    // Nothing acknowledges this transmission, so it is still pending when the second send at the
    // end of the test is refused.
    ASSERT_EQ(send({ msg.get() }), 0);
    EXPECT_EQ(radio.getIncapRetries(), GetParam().retries);
    const Bytes& frame = radio.incapFrame();
    // Fatal, because the next line indexes the frame.
    ASSERT_GE(frame.size(), 12u);
    EXPECT_EQ(frame[0], WexaMsg::c_protocol) << "the mesh carries the short form";
    EXPECT_EQ(send({ msg.get() }), -2) << "one transmission at a time";
}

// Only command 0x0085 on channels 24 and 25 gets four retries. Channel 26 with the same command,
// or channel 25 with 0x0084, stays at two, so both the command and the channel take part in the
// choice.
INSTANTIATE_TEST_SUITE_P(Table, MeshRetries,
    testing::Values(RetryCase { "Channel25", 0x0085, 25, 4 }, RetryCase { "Channel24", 0x0085, 24, 4 },
        RetryCase { "Channel26", 0x0085, 26, 2 }, RetryCase { "ChannelOn25", 0x0084, 25, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshFixture, SendNeedsTheMasterReachable)
{
    joinMesh(0x0001);
    auto msg = vorpMsg(0x0084, { 0, 0, 1 }, { 0, 10, 1 }, { 0, 10, 0, 1, 0, 0, 0, 1 });
    // A busy radio also answers -2, so the connection status is checked next to show that here the
    // missing master is the cause.
    EXPECT_EQ(send({ msg.get() }), -2);
    EXPECT_EQ(transport.getConnectionStatus(), VorpTransport::StatusNotConnected);
}

TEST_F(MeshFixture, RegistrationFilteringAfterTheFirstRegistration)
{
    joinMesh(0x0013);
    auto level = vorpMsg(0x0092, { 0, 0, 1 }, { 0, 10, 1 }, { 0, 10, 0, 1, 0, 0, 0, 1 });
    auto channel = vorpMsg(0x0006, { 0, 10, 1 }, { 0, 0, 1 }, { 0, 10, 0, 1, 0, 0, 0, 2 });
    // Sending this message completes the first registration. It travels in the same batch as the
    // level count, which therefore still passes unfiltered.
    auto done = vorpMsg(0x00A8, { 0, 0, 1 }, { 0, 10, 1 }, { 0, 10, 0, 0 });
    ASSERT_EQ(send({ level.get(), done.get() }), 0);
    // The command in the frame is neither 0x0092 nor 0x00A8, the two that were handed over.
    EXPECT_EQ(vorp::get16(radio.incapFrame().data() + 9), 0x0024) << "before the first registration nothing is dropped";
    // Without this the second send would be refused as busy, and the filter would not be reached.
    drainIncap();
    ASSERT_EQ(send({ level.get(), channel.get() }), 0);
    const Bytes& frame = radio.incapFrame();
    ASSERT_GE(frame.size(), 12u);
    // Here the frame carries the channel message's own command, 0x0006, with nothing left beside
    // it.
    EXPECT_EQ(vorp::get16(frame.data() + 9), 0x0006) << "the level count is filtered, the channel passes alone";
}

TEST_F(MeshFixture, EachMessageSentIsLoggedWithItsDevice)
{
    joinMesh(0x0003);
    auto toMaster = vorpMsg(0x0084, { 0, 0, 1 }, { 0, 10, 1 }, { 0, 10, 0, 1, 0, 0, 0, 1 });
    WexaMsg shortOne(reinterpret_cast<const char*>(Bytes { 0, 1, 0, 2 }.data()), 4);
    shortOne.setDevice(12);
    shortOne.setCommand(0x0085);
    shortOne.setChecksum();
    KvLogger* logger = kvLogGetLogger("comps.vorp.transport");
    // The logger is shared by name across the process, so its level is remembered and put back
    // after the send.
    const int level = kvLogGetLevel(logger);
    kvLogSetLevel(logger, 5);
    LogSink sink;
    sink.attach(logger);
    ASSERT_EQ(send({ toMaster.get(), &shortOne }), 0);
    sink.detach(logger);
    kvLogSetLevel(logger, level);
    std::vector<std::string> devices;
    // Each line is cut from the method name onward, which drops the prefix in front of it. Lines
    // without a device are passed over.
    for (const std::string& line : sink.lines())
        if (auto at = line.find("VorpZigBeeTransport::Send ");
            at != std::string::npos && line.find(" dev:", at) != std::string::npos)
            devices.push_back(line.substr(at));
    EXPECT_EQ(devices,
        (std::vector<std::string> {
            "VorpZigBeeTransport::Send VORP dev:10", "VorpZigBeeTransport::Send WEXA dev:12" }));
}

TEST_F(MeshFixture, MasterIpComesFromTheProxyResponse)
{
    joinMesh();
    EXPECT_STREQ(transport.getMasterIp(), "0.0.0.0");
    // Byte 8 is the outcome, 0 here and 1 in the response below. Bytes 11 to 14 are the gateway's
    // address and the text from byte 15 is the master's. A failed response must leave the stored
    // address alone.
    Bytes failed { 0, 0, 0, 0, 0, 0, 0x02, 0x14, 0, 0, 0, 10, 0, 0, 1, '1' };
    transport.onShortMessageEvent(failed.data(), int(failed.size()));
    EXPECT_STREQ(transport.getMasterIp(), "0.0.0.0");
    Bytes payload { 0, 0, 0, 0, 0, 0, 0x02, 0x14, 1, 0, 0, 192, 168, 1, 2 };
    for (char c : std::string("10.0.0.5"))
        payload.push_back(uint8_t(c));
    transport.onShortMessageEvent(payload.data(), int(payload.size()));
    EXPECT_STREQ(transport.getMasterIp(), "10.0.0.5");
    EXPECT_EQ(transport.getGatewayIp(), "192.168.1.2");
    radio.setDeviceStatus(1);
    EXPECT_STREQ(transport.getMasterIp(), "0.0.0.0") << "only while connected";
}

TEST_F(MeshFixture, DownloadProgressWithoutImageIsComplete)
{
    EXPECT_EQ(transport.getDownloadProgress(), 100);
    Bytes image(256, 1);
    radio.meshDownload(image.data(), int(image.size()));
    // A loaded image of which no block has been accepted counts as 0, whereas no image at all
    // counts as 100.
    EXPECT_EQ(transport.getDownloadProgress(), 0);
}

namespace {

// The stack's side of a transport, keeping the messages delivered to it.
class RecordingStack : public VorpStackTransportInterface {
public:
    std::vector<Bytes> messages;
    // Answered to every device query. The periodic blink test sets it to 10001; the direct one
    // leaves it at 0, as it names the device itself.
    uint16_t device = 0;

    // Copies the bytes, so that they can be examined after the callback's buffer is gone.
    void onMessageEvent(uint8_t* header, int length) override { messages.emplace_back(header, header + length); }
    bool getEncryptData(uint16_t, VorpEncryptData*) override { return false; }
    bool setEncryptData(uint16_t, const VorpEncryptData*) override { return false; }
    uint16_t getDeviceInfo(uint16_t, uint8_t, VorpDeviceInfo*) override { return device; }
    void checkStackTimeout() override { }
    void onTransportEvent(int, uintptr_t, uint16_t) override { }
};

TEST_F(MeshFixture, BlinkMadeHereReachesTheStackAsTheMastersWithTheToggleFlipping)
{
    RecordingStack stack;
    transport.setDataListener(&stack);
    transport.setSystemNumber(7);
    transport.generateBlink(10001);
    transport.generateBlink(10001);
    ASSERT_EQ(stack.messages.size(), 2u);
    const Bytes& blink = stack.messages[0];
    ASSERT_EQ(blink.size(), size_t(VorpZigBeeTransport::c_blinkSize - 4));
    EXPECT_EQ(vorp::get16(blink.data() + VORPmsg::CommandOffset), 0x0502);
    EXPECT_EQ(vorp::get16(blink.data() + VORPmsg::DestOffset), 7);
    EXPECT_EQ(vorp::get16(blink.data() + VORPmsg::DestOffset + 2), 10001);
    // Device 0, port 1 as the source: the blink looks as if the master had sent it.
    EXPECT_EQ(vorp::get16(blink.data() + VORPmsg::SrcOffset + 2), 0);
    EXPECT_EQ(vorp::get16(blink.data() + VORPmsg::SrcOffset + 4), 1);
    const uint8_t* data = blink.data() + VORPmsg::c_headerSize;
    EXPECT_EQ(data[0], 0x32);
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[10], 0x80);
    // The second body byte goes from 0 to 1 between two otherwise equal calls, which lets a
    // receiver tell a new blink from a repeated one.
    EXPECT_EQ(stack.messages[1][VORPmsg::c_headerSize + 1], 1);
    // The listener is a local of this test and dies before the fixture's transport, so it must be
    // taken off first.
    transport.setDataListener(nullptr);
}

TEST_F(MeshFixture, BlinkEveryFiveSecondsWhileTheMasterIsReachable)
{
    RecordingStack stack;
    stack.device = 10001;
    transport.setDataListener(&stack);
    transport.wantConnection(true);
    joinMesh(0x0023);
    // The radio's waits run on the library's clock: it moves on by itself.
    std::atomic<bool> ticking { true };
    std::thread ticker([&] {
        while (ticking) {
            clock.advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The limit uses the real steady clock, because the fake one is being pushed forward by the
    // ticker thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Two messages are awaited, since a single one would not show that the blink repeats.
    while (stack.messages.size() < 2 && std::chrono::steady_clock::now() < end) {
        transport.runOnce();
        radio.takeFrames();
        // The gateway's answers are not played here: its status stays given.
        radio.setDeviceStatus(0x0023);
    }
    // The thread is stopped and joined before the fatal assertion, because leaving the test with a
    // joinable std::thread would terminate the process.
    ticking = false;
    ticker.join();
    ASSERT_GE(stack.messages.size(), 2u);
    EXPECT_EQ(vorp::get16(stack.messages[0].data() + VORPmsg::CommandOffset), 0x0502);
    transport.setDataListener(nullptr);
}

} // namespace
