/*
 * Feeds raw bytes to a transport and checks which messages come out, which statistics are counted
 * and what is logged or answered. Small builders make frames and message headers, feed passes them
 * to onDataEvent as reads of any size, and the recording stack collects both the delivered
 * messages and the events. The parser keeps its place between reads, so a frame may be cut
 * anywhere. The last test takes its frames from the codec peer instead of the local builders.
 */
#include "VorpFakeClock.h"
#include "VorpTestTransport.h"
#include "support/LogSink.h"
#include "support/VorpCodecPeer.h"

#include "kv/kvLog.h"
#include "vorp/VorpCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A frame is the protocol byte, the payload length with its high byte first, the payload and a
// checksum. An empty payload under protocol 3 gives 3, 0, 0, 3. A checksumDelta other than zero
// spoils the checksum and leaves the rest intact.
Bytes frameOf(uint8_t protocol, const Bytes& payload, int checksumDelta = 0)
{
    Bytes f { protocol, uint8_t(payload.size() >> 8), uint8_t(payload.size()) };
    f.insert(f.end(), payload.begin(), payload.end());
    // The checksum is the low byte of the sum of all bytes before it, so it has to be added last.
    f.push_back(uint8_t(std::accumulate(f.begin(), f.end(), 0) + checksumDelta));
    return f;
}

// A Vorp message header for device dest from system 1, and its data.
Bytes message(uint16_t command, uint16_t flags = 0, uint16_t dest = 10001, const Bytes& data = {})
{
    // The header takes 19 bytes: flags, then system, device and port of the destination, the same
    // three for the source, the hop count 15, the id 0x1234 and the command. Tests that patch a
    // message rely on these offsets; the source system, for one, sits at bytes 8 and 9.
    Bytes m { uint8_t(flags >> 8), uint8_t(flags), 0, 1, uint8_t(dest >> 8), uint8_t(dest), 0, 1, 0, 1, 0, 0, 0, 1, 15,
        0x12, 0x34, uint8_t(command >> 8), uint8_t(command) };
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// These constants build on each other, and within one file they are initialised from top to
// bottom, so each must stay below those it uses.
const Bytes c_blink = message(VorpCommand::BlinkMessage_MD, 0x0201, 0, Bytes(10, 1));
const Bytes c_ping = message(VorpCommand::PingRequest_MD);
// With the 19 header bytes the payload is 2044 bytes, the longest the parser accepts.
const Bytes c_longest = message(VorpCommand::String_MD, 0, 10001, Bytes(2044 - 19, 'z'));
const Bytes c_pingFrame = frameOf(2, c_ping);
const Bytes c_longestFrame = frameOf(2, c_longest);

// The stack is registered twice on purpose: as a listener it records the statistics events, as the
// data listener it receives the messages.
class Receive : public ::testing::Test {
protected:
    void SetUp() override
    {
        transport.addListener(&stack);
        transport.setDataListener(&stack);
    }

    void feed(const Bytes& bytes) { transport.onDataEvent(bytes.data(), int(bytes.size())); }
    int statistics(uint32_t kind)
    {
        // Statistics are queued like other events, so they have to be dispatched before they can
        // be counted.
        transport.dispatchEvents();
        return stack.recorder.count(VorpTransportEvent::Statistics, kind);
    }

    FakeClock clock { 1000 };
    RecordingStack stack;
    TestTransport transport;
};

// One case: the reads as they arrive, the payloads that must come out, and the counts expected. A
// frame with a bad checksum still counts as received, and dropped counts the Vorp frames too short
// for a header.
struct StreamRow {
    const char* name;
    std::vector<Bytes> reads;
    std::vector<Bytes> delivered;
    int framesReceived;
    int checksumErrors;
    int dropped = 0;
};

// GoogleTest finds this overload by the row's type and prints the name instead of the raw bytes.
void PrintTo(const StreamRow& row, std::ostream* os)
{
    *os << row.name;
}

class ReceiveStream : public Receive, public ::testing::WithParamInterface<StreamRow> { };

TEST_P(ReceiveStream, CutsFramesOutOfTheByteStream)
{
    for (const Bytes& read : GetParam().reads)
        feed(read);
    EXPECT_EQ(stack.messages, GetParam().delivered);
    // This check comes first because statistics dispatches the queue; the checks below read the
    // recorder directly.
    EXPECT_EQ(statistics(VorpTransportEvent::FrameReceived), GetParam().framesReceived);
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::Statistics, VorpTransportEvent::ChecksumError),
        GetParam().checksumErrors);
    EXPECT_EQ(
        stack.recorder.count(VorpTransportEvent::Statistics, VorpTransportEvent::MessageDropped), GetParam().dropped);
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::Statistics, VorpTransportEvent::MessageHandled),
        int(GetParam().delivered.size()));
}

// One read per byte makes the parser carry its state across each boundary in the frame.
std::vector<Bytes> bytewise(const Bytes& bytes)
{
    std::vector<Bytes> out;
    for (uint8_t b : bytes)
        out.push_back({ b });
    return out;
}

// Bytes outside the protocol range 2 to 5 are skipped until a frame starts. The length 0x07FD is
// 2045, one above the longest, so the parser gives up that start and searches on from the next
// byte. A bad checksum costs only its own frame, and the next one is still delivered. An empty
// frame of protocol 3 is received but neither delivered nor dropped, while a Vorp payload of 0 or
// 18 bytes is dropped for lacking the 19 header bytes.
INSTANTIATE_TEST_SUITE_P(Streams, ReceiveStream,
    ::testing::Values(StreamRow { "wholeFrame", { frameOf(2, c_ping) }, { c_ping }, 1, 0 },
        StreamRow { "onePerRead", bytewise(frameOf(2, c_ping)), { c_ping }, 1, 0 },
        StreamRow { "splitInsideTheLength",
            { Bytes(c_pingFrame.begin(), c_pingFrame.begin() + 2), Bytes(c_pingFrame.begin() + 2, c_pingFrame.end()) },
            { c_ping }, 1, 0 },
        StreamRow { "leadingGarbageByte", { join({ { 0x07 }, frameOf(2, c_ping) }) }, { c_ping }, 1, 0 },
        StreamRow {
            "garbageRun", { join({ { 0x00, 0x01, 0x06, 0xFF, 0x80 }, frameOf(2, c_ping) }) }, { c_ping }, 1, 0 },
        StreamRow { "lengthTooLongRestartsAtTheNextByte", { join({ { 0x02, 0x07, 0xFD }, frameOf(2, c_ping) }) },
            { c_ping }, 1, 0 },
        StreamRow { "badChecksum", { frameOf(2, c_ping, 1) }, {}, 1, 1 },
        StreamRow {
            "badChecksumThenGood", { join({ frameOf(2, c_ping, -1), frameOf(2, c_blink) }) }, { c_blink }, 2, 1 },
        StreamRow {
            "twoFramesInOneRead", { join({ frameOf(2, c_ping), frameOf(2, c_blink) }) }, { c_ping, c_blink }, 2, 0 },
        StreamRow { "emptyFrameOfAnotherProtocol", { { 3, 0, 0, 3 } }, {}, 1, 0 },
        StreamRow { "emptyVorpFrameIsDropped", { { 2, 0, 0, 2 } }, {}, 1, 0, 1 },
        StreamRow { "vorpFrameShorterThanItsHeaderIsDropped", { frameOf(2, Bytes(18, 0)) }, {}, 1, 0, 1 },
        StreamRow { "longestFrame", { frameOf(2, c_longest) }, { c_longest }, 1, 0 },
        StreamRow { "longestFrameInPieces",
            { Bytes(c_longestFrame.begin(), c_longestFrame.begin() + 700),
                Bytes(c_longestFrame.begin() + 700, c_longestFrame.end()) },
            { c_longest }, 1, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Receive, BadBuffersAreRefused)
{
    transport.onDataEvent(nullptr, 5);
    // The byte is a valid protocol byte on purpose. If it were taken despite the zero length, the
    // next frame's 2 and 0 would be read as a length of 512 and the ping would not come out.
    const uint8_t b = 2;
    transport.onDataEvent(&b, 0);
    feed(frameOf(2, c_ping));
    EXPECT_EQ(stack.messages.size(), 1u);
}

TEST_F(Receive, RandomBytesNeverEscapeTheFrameBuffer)
{
    // Every bad byte is logged; this test wants the parser, not the log.
    KvLogger* log = kvLogGetLogger("comps.vorp.transport");
    const int level = kvLogGetLevel(log);
    kvLogSetLevel(log, 1);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(1319);
    for (int round = 0; round < 300; ++round) {
        Bytes noise(size_t(random() % 3000), 0);
        for (uint8_t& b : noise)
            b = uint8_t(random());
        // Bias towards plausible headers so long payloads get parsed too.
        if (!noise.empty() && round % 3 == 0)
            noise[0] = 2;
        feed(noise);
    }
    kvLogSetLevel(log, level);
    // The noise may end inside a frame, whose missing payload would swallow the ping; the reset
    // drops that partial frame.
    transport.resetParser();
    // Noise can form a valid frame by chance, so earlier deliveries are cleared before counting.
    stack.messages.clear();
    feed(frameOf(2, c_ping));
    ASSERT_EQ(stack.messages.size(), 1u);
    EXPECT_EQ(stack.messages[0], c_ping);
}

// The error lines of the transport's logger while fn runs.
std::vector<std::string> errorLines(const std::function<void()>& fn)
{
    KvLogger* log = kvLogGetLogger("comps.vorp.transport");
    const int level = kvLogGetLevel(log);
    // The level is raised so the lines reach the sink, and it is put back afterwards because the
    // logger is shared with the other tests.
    kvLogSetLevel(log, 5);
    LogSink sink;
    sink.attach(log);
    fn();
    sink.detach(log);
    kvLogSetLevel(log, level);
    std::vector<std::string> errors;
    for (const std::string& line : sink.lines())
        if (line.find("Error") != std::string::npos || line.find("failed") != std::string::npos)
            errors.push_back(line);
    return errors;
}

TEST_F(Receive, GarbageRunIsLoggedOnceWithItsCount)
{
    Bytes garbage;
    for (int i = 0; i < 1000; ++i)
        garbage.push_back(uint8_t(6 + i % 250)); // never a protocol byte 2 to 5
    const auto lines = errorLines([&] {
        // Split over reads: a run is one run whatever the reads.
        feed(Bytes(garbage.begin(), garbage.begin() + 400));
        feed(join({ Bytes(garbage.begin() + 400, garbage.end()), frameOf(2, c_ping) }));
    });
    // The run is 400 bytes in one read and 600 in the next, yet it yields a single line with the
    // sum of both.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("1000 bytes skipped"), std::string::npos) << lines[0];
    EXPECT_EQ(stack.messages, std::vector<Bytes> { c_ping });
}

TEST_F(Receive, RandomBytesLogAHandfulOfLinesNotOnePerByte)
{
    std::mt19937 random(34);
    Bytes noise(3000);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    const auto lines = errorLines([&] {
        feed(noise);
        // The reset runs inside the lambda so that anything it logs is caught by the sink as well.
        transport.resetParser();
    });
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 10u) << lines.front();
}

// The number starts at 0, and the first acknowledgement sets it to its source system, 7. A later
// one from system 9 leaves it alone, though both messages are still delivered.
TEST_F(Receive, AcknowledgementTeachesTheSystemNumberOnce)
{
    Bytes ack = message(VorpCommand::Acknowledge);
    ack[8] = 0x00; // source system 7
    ack[9] = 0x07;
    feed(frameOf(2, ack));
    EXPECT_EQ(transport.getSystemNumber(), 7);
    ack[9] = 0x09;
    feed(frameOf(2, ack));
    EXPECT_EQ(transport.getSystemNumber(), 7);
    EXPECT_EQ(stack.messages.size(), 2u);
}

TEST_F(Receive, SwapCompleteEndsTheSwapAndReachesNoDevice)
{
    stack.devices[10001] = VorpDeviceInfo {};
    stack.devices[20] = VorpDeviceInfo {};
    transport.queueAddressSwap(10001);
    transport.queueAddressSwap(20);
    transport.queueAddressSwap(10001);
    feed(frameOf(2, message(VorpCommand::AddressSwapComplete_MD, 0, 10001)));
    EXPECT_TRUE(stack.messages.empty());
    // Device 10001 was queued twice and none of its requests is left; the one that remains is for
    // device 20.
    EXPECT_EQ(transport.swapRequests(), 1);
    // The completion message also teaches the system number, as its header names system 1 as the
    // source.
    EXPECT_EQ(transport.getSystemNumber(), 1);
    transport.dispatchEvents();
    ASSERT_EQ(stack.recorder.count(VorpTransportEvent::Connection, VorpTransportEvent::AddressSwapComplete), 1);
    EXPECT_EQ(stack.recorder.events.back().device, 10001);
}

// The ping at 1000 keeps the link alive until 31000. The broadcast, marked by flag 0x0001, arrives
// at 30999 and is delivered but does not renew the time, so one more millisecond ends it.
TEST_F(Receive, TrafficKeepsTheLinkAliveButBroadcastsDoNot)
{
    feed(frameOf(2, c_ping));
    clock.advance(29999);
    EXPECT_FALSE(transport.isTransportTimedOut());
    feed(frameOf(2, message(VorpCommand::BlinkMessage_MD, 0x0001, 0, Bytes(10, 0))));
    clock.advance(1);
    EXPECT_TRUE(transport.isTransportTimedOut());
    EXPECT_EQ(stack.messages.size(), 2u);
}

// Flag 0x0010 asks for the acknowledgement. Of the three messages only the first is answered: the
// second lacks the flag, and the third is addressed to device 4242, which the stack does not know.
TEST_F(Receive, AcknowledgesWhatAsksForItOnKnownDevices)
{
    transport.acknowledge = true;
    stack.devices[10001] = VorpDeviceInfo {};
    feed(frameOf(2, message(VorpCommand::String_MD, 0x0010, 10001, { 0, 1, 0, 1, 0, 1, 1, 0, 0 })));
    feed(frameOf(2, message(VorpCommand::String_MD, 0x0000, 10001, { 0, 1, 0, 1, 0, 1, 1, 0, 0 })));
    feed(frameOf(2, message(VorpCommand::String_MD, 0x0010, 4242, { 0, 1, 0, 1, 0, 1, 1, 0, 0 })));
    const auto written = transport.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    // To the sender's system, device 0, port 1; from the addressed device; the received id.
    const Bytes expected = frameOf(2, { 0x00, 0x08, 0, 1, 0, 0, 0, 1, 0, 1, 0x27, 0x11, 0, 1, 16, 0x12, 0x34, 0, 1 });
    // Comparing the whole frame also fixes the flags 0x0008 and the hop count 16, where the
    // received message carried 15. The bytes 0x27 0x11 are device 10001.
    EXPECT_EQ(written[0], expected);
}

class MasterStream : public Receive, public CodecSuite {
protected:
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }
};

TEST_F(MasterStream, MasterMessagesArriveWholeThroughGarbageAndSplits)
{
    ASSERT_TRUE(s_codec->running());
    const char* header = " flags=0 dst_system=1 dst_device=10001 dst_port=1 src_system=1 src_device=0 src_port=1 id=9 ";
    const std::vector<std::string> requests {
        "cmd=OutputChannelON_MD device=10001 port=1 system=1 channel=17",
        "cmd=LevelValue_MD device=10001 port=2 system=1 level=3 value_type=143 value=0.25",
        "cmd=String_MD device=10001 port=1 system=1 text_type=1 text=" + VorpCodecPeer::hex(std::string(500, 's')),
        "cmd=Command_MD device=10001 port=1 system=1 text_type=2 text=00410042",
        "cmd=BlinkMessage_MD status=129 month=3 day=2 year=2025 hour=14 minute=5 second=9 weekday=6",
        "cmd=SetDeviceNumber_MD set_flags=1 number=10002",
        "cmd=StandbyPingResponse_MD word_a=1 month=1 day=1 year=2000 hour=0 minute=0 second=0 weekday=5 word_b=2",
        "cmd=DynamicAddress_MD device=10001",
        "cmd=Reboot_MD value=1",
    };
    Bytes stream;
    std::vector<Bytes> payloads;
    for (const std::string& request : requests) {
        auto answer = s_codec->ask("encode" + std::string(header) + request);
        ASSERT_TRUE(answer.ok) << answer.error;
        const Bytes frame = VorpCodecPeer::bytes(answer["frame"]);
        // Only the payload is delivered, so the three leading frame bytes and the checksum are cut
        // off for the comparison.
        payloads.emplace_back(frame.begin() + 3, frame.end() - 1);
        stream.push_back(0x09); // garbage between frames
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Steps of 37 bytes bear no relation to the frame sizes, so cuts fall inside headers and
    // payloads alike; the last piece may be shorter.
    for (size_t at = 0; at < stream.size(); at += 37)
        feed(Bytes(stream.begin() + long(at), stream.begin() + long(std::min(at + 37, stream.size()))));
    EXPECT_EQ(stack.messages, payloads);
}

} // namespace
