#include "VorpFakeClock.h"
#include "ZigBeeMemoryRadio.h"

#include "vorp/VorpZigBeeInterface.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using namespace zigbeetest;

Bytes serialAck(const Bytes& sent)
{
    return moduleFrame(sent[3], { 0xFF, 0xFD, 0xFF, 0xFD, 0xF0, sent[10] });
}

// The module's answer to a request: the request's fields with status 0 and
// the given values behind them.
Bytes answer(const Bytes& sent, const Bytes& values, uint16_t source = 0xFFFD)
{
    Bytes d { uint8_t(source >> 8), uint8_t(source), 0xFF, 0xFD, 0x00, sent[10], sent[11], sent[12], sent[13],
        sent[14] };
    d.insert(d.end(), values.begin(), values.end());
    return moduleFrame(sent[3], d);
}

Bytes incapSegment(uint8_t segment, const Bytes& payload, uint8_t status = 0xFF)
{
    Bytes d { 0x00, 0x00, 0xFF, 0xFD, status, 0x33, segment };
    d.insert(d.end(), payload.begin(), payload.end());
    return moduleFrame(0x52, d);
}

struct ZigBeeFixture : testing::Test {
    FakeClock clock { 100000 };
    MemoryRadio radio;

    int poll(std::vector<uint8_t>* frame = nullptr)
    {
        char buffer[2100];
        const int n = radio.getPacket(buffer, sizeof buffer, 0);
        if (frame && n > 0)
            frame->assign(buffer, buffer + n);
        return n;
    }

    // Start-up queues its first request; the next pass writes it.
    void startRadio()
    {
        radio.serviceRadio();
        radio.serviceRadio();
    }

    // A status push from the module, so that requests are served.
    void knowModule(bool joinedNow)
    {
        radio.feed(moduleFrame(
            0x51, { 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 1, 0xFF, 0xFD, 0x00, 0x00, 0x00, uint8_t(joinedNow ? 1 : 0) }));
        radio.serviceRadio();
    }

    // Answers every frame the panel writes as a cooperative module, until the
    // start-up is done.
    void runStartupModule()
    {
        for (int step = 0; step < 200 && radio.getStartupState() != 0xFF; ++step) {
            radio.serviceRadio();
            for (const Bytes& f : radio.takeFrames()) {
                radio.feed(serialAck(f));
                const bool toGateway = f[7] == 0 && f[8] == 0;
                const uint8_t type = f[13];
                if (f[3] == 0x50 && toGateway)
                    radio.feed(answer(f, {}, 0x0000));
                else if (f[3] == 0x50 && type == 0x80)
                    radio.feed(answer(f, { 1, 2, 3, 4, 'F', 'W', '1' }));
                else if (f[3] == 0x50 && type == 0x00)
                    radio.feed(answer(f, { 0x00, uint8_t(joined ? 1 : 0) }));
                else if (f[3] == 0x50 && type == 0x01)
                    radio.feed(answer(f, { 0x12, 0x34, 15 }));
                else if (f[3] == 0x50 && type == 0x81)
                    radio.feed(answer(f, {}));
                else if (f[3] == 0x51) {
                    radio.feed(answer(f, {}));
                    if (f[13] == 0x00 && f[14] == 2) {
                        joined = true;
                        radio.feed(
                            moduleFrame(0x51, { 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 1, 0xFF, 0xFD, 0x00, 0x00, 0x00, 0x01 }));
                    }
                }
            }
            clock.advance(100);
        }
    }
    bool joined = false;
};

} // namespace

TEST_F(ZigBeeFixture, ChecksumDecidesWhetherAFrameCounts)
{
    startRadio();
    auto frames = radio.takeFrames();
    ASSERT_EQ(frames.size(), 1u);
    Bytes bad = serialAck(frames[0]);
    bad.back() ^= 1;
    radio.feed(bad);
    radio.serviceRadio();
    EXPECT_EQ(radio.queuedFrames(), 1u);
    radio.feed(serialAck(frames[0]));
    radio.serviceRadio();
    EXPECT_EQ(radio.queuedFrames(), 0u) << "the acknowledged frame leaves the queue";

    // The frame of the example: its checksum is the two's complement of the sum.
    EXPECT_EQ(moduleFrame(0x50, { 0x33 }), (Bytes { 0xA6, 0x02, 0x00, 0x50, 0x01, 0x33, 0x7C }));
}

TEST_F(ZigBeeFixture, LengthOfNinetyResetsTheReceiver)
{
    Bytes payload(82, 0x5A);
    Bytes frame = incapSegment(0x80, payload);
    ASSERT_EQ(frame[4], 89);
    radio.feed(frame);
    Bytes got;
    EXPECT_EQ(poll(&got), 82);
    EXPECT_EQ(got, payload);

    Bytes longer = incapSegment(0x80, Bytes(83, 0x5A));
    ASSERT_EQ(longer[4], 90);
    radio.feed(longer);
    EXPECT_EQ(poll(), 0);
}

TEST_F(ZigBeeFixture, UnansweredFrameIsResentAndTheRadioDeclaredDead)
{
    startRadio();
    const auto first = radio.takeFrames();
    ASSERT_EQ(first.size(), 1u);
    clock.advance(99);
    radio.serviceRadio();
    EXPECT_TRUE(radio.takeFrames().empty()) << "no resend before 100 ms";
    int status = 0;
    for (int i = 0; i < 15; ++i) {
        clock.advance(100);
        radio.serviceRadio();
        auto again = radio.takeFrames();
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(again.front(), first.front());
        EXPECT_EQ(radio.getTimeoutCount(), i + 1);
    }
    clock.advance(100);
    status = poll();
    EXPECT_EQ(status, VorpZigBeeInterface::RadioDead);
    EXPECT_EQ(radio.resetPulses, 3) << "every fourth time-out pulses the reset line";
    EXPECT_TRUE(radio.getStatus() & VorpZigBeeInterface::StXmodem);
}

TEST_F(ZigBeeFixture, ModuleStartsUpAndJoins)
{
    radio.setConnection("ZEVMESH1", nullptr, false);
    runStartupModule();
    EXPECT_EQ(radio.getStartupState(), 0xFF);
    EXPECT_EQ(radio.getPanId(), 0x1234);
    EXPECT_EQ(radio.getChannel(), 15);
    EXPECT_TRUE(radio.getDeviceStatus() & 1);
    bool sawDeviceInfo = false;
    for (int s; (s = poll()) != 0;)
        sawDeviceInfo = sawDeviceInfo || s == VorpZigBeeInterface::DeviceInfoReceived;
    EXPECT_TRUE(sawDeviceInfo);
}

TEST_F(ZigBeeFixture, WithoutNetworkStartupEndsAfterStatus)
{
    runStartupModule();
    EXPECT_EQ(radio.getStartupState(), 0xFF);
    EXPECT_FALSE(radio.getDeviceStatus() & 1);
}

struct IncapSendCase {
    const char* name;
    int length;
    Bytes segments;
};

class ZigBeeIncapSend : public ZigBeeFixture, public testing::WithParamInterface<IncapSendCase> { };

TEST_P(ZigBeeIncapSend, SplitsIntoSegmentsAndReportsDelivery)
{
    knowModule(true);
    radio.setDeviceStatus(3);
    EXPECT_EQ(radio.sendIncap(nullptr, 10, 0), 2);
    radio.setDeviceStatus(1);
    Bytes frame(size_t(GetParam().length), 0);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i);
    EXPECT_EQ(radio.sendIncap(reinterpret_cast<const char*>(frame.data()), int(frame.size()), 0), 1);
    radio.setDeviceStatus(3);
    EXPECT_EQ(radio.sendIncap(reinterpret_cast<const char*>(frame.data()), 2081, 0), 2);
    ASSERT_EQ(radio.sendIncap(reinterpret_cast<const char*>(frame.data()), int(frame.size()), 0), 0);
    EXPECT_EQ(radio.sendIncap(reinterpret_cast<const char*>(frame.data()), int(frame.size()), 0), 6);

    Bytes seen, joinedPayload;
    for (int round = 0; round < 20 && seen.size() < GetParam().segments.size(); ++round) {
        radio.serviceRadio();
        for (const Bytes& f : radio.takeFrames()) {
            radio.feed(serialAck(f));
            if (f[3] == 0x52) {
                seen.push_back(f[11]);
                joinedPayload.insert(joinedPayload.end(), f.begin() + 12, f.end() - 1);
            }
        }
        clock.advance(10);
    }
    EXPECT_EQ(seen, GetParam().segments);
    EXPECT_EQ(joinedPayload, frame);
    for (uint8_t s : seen) {
        EXPECT_EQ(poll(), 0);
        radio.feed(incapSegment(s, {}, 0x00));
    }
    EXPECT_EQ(poll(), VorpZigBeeInterface::IncapDelivered);
}

INSTANTIATE_TEST_SUITE_P(Table, ZigBeeIncapSend,
    testing::Values(IncapSendCase { "OneFullSegment", 65, { 0xA0 } },
        IncapSendCase { "TwoSegments", 130, { 0x20, 0xA1 } },
        IncapSendCase { "ThreeSegments", 131, { 0x20, 0x21, 0xA2 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZigBeeFixture, UnacknowledgedIncapIsSentOncePerRetry)
{
    knowModule(true);
    radio.setDeviceStatus(3);
    Bytes frame(100, 7);
    ASSERT_EQ(radio.sendIncap(reinterpret_cast<const char*>(frame.data()), 100, 2), 0);
    std::vector<uint64_t> sendTimes;
    for (int step = 0; step < 200; ++step) {
        radio.serviceRadio();
        for (const Bytes& f : radio.takeFrames()) {
            radio.feed(serialAck(f));
            if (f[3] == 0x52 && f[11] == 0x20)
                sendTimes.push_back(clock.get());
        }
        clock.advance(10);
    }
    ASSERT_EQ(sendTimes.size(), 3u);
    EXPECT_EQ(sendTimes[1] - sendTimes[0], 400u);
    EXPECT_EQ(sendTimes[2] - sendTimes[1], 400u);
}

TEST_F(ZigBeeFixture, IncapReassemblyIgnoresRepeatsAndRefusesHighIndexes)
{
    Bytes a(65, 1), b(65, 2), c { 3, 3, 3 };
    radio.feed(incapSegment(0x40, a));
    radio.feed(incapSegment(0x41, b));
    radio.feed(incapSegment(0x41, b));
    radio.feed(incapSegment(0xC2, c));
    Bytes got;
    ASSERT_EQ(poll(&got), 133);
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(poll(), 0) << "assembled once";

    // Index 16 and above have no slot; a refused end segment completes nothing.
    radio.feed(incapSegment(0x20, a));
    radio.feed(incapSegment(0x90 | 0x20, c));
    radio.feed(incapSegment(0x3F, a));
    EXPECT_EQ(poll(), 0);
    // A segment of a new message throws the partial one away.
    radio.feed(incapSegment(0x60, a));
    radio.feed(incapSegment(0xE1, c));
    ASSERT_EQ(poll(&got), 68);
}

TEST_F(ZigBeeFixture, NetworkEntriesEndAtTheirCount)
{
    zigbeeNetwork entry {};
    EXPECT_EQ(radio.getMeshNetworkEntry(&entry, 0), -1);
    radio.feed(moduleFrame(0x51,
        { 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 9, 0xFF, 0xFD, 0x82, 0xFF, 0, 7, 1, 0, 0x12, 0x34, 'A', 'B', 'C', 'D', 'E', 'F',
            'G', 'H', 0, 0 }));
    radio.serviceRadio();
    ASSERT_EQ(radio.getMeshNetworkEntry(&entry, 0), 0);
    EXPECT_EQ(std::string(entry.extPanId, 8), "ABCDEFGH");
    EXPECT_EQ(radio.getMeshNetworkEntry(&entry, 1), -1);
}

namespace {

// The response carries the request's id, and the serial acknowledgement
// removes every queued frame of that id: requests get ids of their own.
Bytes pushedBlock(int number, uint8_t fill, uint8_t id)
{
    Bytes d { 0x00, 0x00, 0xFF, 0xFD, 0xFF, id, 0x00, 0x00, 0x02, 0xFF, uint8_t(number >> 8), uint8_t(number) };
    d.insert(d.end(), 64, fill);
    return moduleFrame(0x51, d);
}

// The status of every gateway-info response the panel wrote.
Bytes responses(MemoryRadio& radio)
{
    Bytes statuses;
    for (int i = 0; i < 4 && radio.queuedFrames(); ++i) {
        radio.serviceRadio();
        for (const Bytes& f : radio.takeFrames()) {
            radio.feed(serialAck(f));
            if (f[3] == 0x51 && f[13] == 0x02)
                statuses.push_back(f[9]);
        }
        radio.serviceRadio();
    }
    return statuses;
}

} // namespace

TEST_F(ZigBeeFixture, PushedFirmwareBlocksFillTheImageInOrder)
{
    radio.feed(pushedBlock(0, 1, 10));
    radio.feed(pushedBlock(1, 2, 11));
    radio.feed(pushedBlock(1, 2, 12));
    radio.feed(pushedBlock(3, 3, 13));
    radio.serviceRadio();
    EXPECT_EQ(radio.getImageLength(), 128);
    Bytes statuses;
    for (int i = 0; i < 20 && radio.queuedFrames(); ++i) {
        const Bytes more = responses(radio);
        statuses.insert(statuses.end(), more.begin(), more.end());
    }
    EXPECT_EQ(statuses, (Bytes { 0, 0, 0, 0x42 })) << "a repeat is answered with success, a gap is refused";
}

TEST_F(ZigBeeFixture, PushedBlockBeyondTheImageBufferIsRefused)
{
    for (int n = 0; n < 2048; ++n) {
        radio.feed(pushedBlock(n, uint8_t(n), uint8_t(n % 200 + 10)));
        radio.serviceRadio();
    }
    EXPECT_EQ(radio.getImageLength(), 128 * 1024);
    radio.feed(pushedBlock(2048, 9, 7));
    radio.serviceRadio();
    EXPECT_EQ(radio.getImageLength(), 128 * 1024) << "nothing is written past the buffer";
}

TEST_F(ZigBeeFixture, GatewayStatusIsNotGivenUpWhileTheModuleHasNotAnswered)
{
    // The module acknowledges every frame on the line but never reports its
    // own status (12 s of passes): the gateway's status time-out must not run.
    const auto acknowledgeOnly = [this] {
        for (int step = 0; step < 120; ++step) {
            radio.serviceRadio();
            for (const Bytes& f : radio.takeFrames())
                radio.feed(serialAck(f));
            clock.advance(100);
        }
    };
    acknowledgeOnly();
    EXPECT_FALSE(radio.getStatus() & VorpZigBeeInterface::StModuleKnown);
    EXPECT_FALSE(radio.getStatus() & VorpZigBeeInterface::StGatewayReported);

    // Once the module is known and the gateway stays silent, it is given up.
    knowModule(true);
    acknowledgeOnly();
    EXPECT_TRUE(radio.getStatus() & VorpZigBeeInterface::StGatewayReported);
}
