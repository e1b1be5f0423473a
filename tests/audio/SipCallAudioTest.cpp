// The SIP call audio on loopback: the call's ALSA device is a file PCM under
// the test's root, the far end a plain UDP peer (RFC 3550 parsed by hand) on
// another loopback address, an intruder on a third. DTMF goes through a
// bare DspSound and a call session to the same kind of peer. The platform's
// sleep manager records how the calls hold it awake; a panel that lifts
// sends silence while it is lowered.
#include "SpeechCard.h"
#include "ThreadStartLines.h"
#include "audio/CallAudioCommands.h"
#include "audio/DspSound.h"
#include "audio/G711.h"
#include "audio/IMXMediaMgr.h"
#include "audio/IMXSipUserAgent.h"
#include "audio/PanelPosition.h"
#include "base/nStringVariant.h"
#include "core/ISipUserAgent.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/PositionEvent.h"
#include "event/Router.h"
#include "event/StringCommandDispatcher.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/LogSink.h"
#include "support/RtpTestPeer.h"
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"
#include "ui/panel/Panel.h"

#include <alsa/asoundlib.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* c_peer = "127.0.0.2";
constexpr const char* c_intruder = "127.0.0.3";

uint32_t addressOf(const char* text)
{
    in_addr address {};
    ::inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

struct DtmfRow {
    const char* name;
    int duration;
    std::vector<int> durations;
};

class DtmfSending : public ::testing::TestWithParam<DtmfRow> { };

TEST_P(DtmfSending, GrowsBy160AndEndsThreeTimes)
{
    RtpTestPeer far(c_peer);
    std::string error;
    auto session = RtpCallSession::create("127.0.0.1", freeRtpPort(), 0, error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->setPeer(addressOf(c_peer), far.port(), 0));
    uint32_t ssrc, timestamp;
    uint16_t sequence;
    ASSERT_TRUE(session->openSendStream(ssrc, timestamp, sequence));
    DspSound dsp;
    dsp.DtmfSend(7, 16, GetParam().duration);
    for (int frame = 0; frame < 10; ++frame)
        dsp.sendQueuedDtmf(*session, 4000 + 160 * frame);
    EXPECT_EQ(dsp.queuedDtmf(), 0U);
    const std::vector<int>& want = GetParam().durations;
    for (std::size_t i = 0; i < want.size(); ++i) {
        auto packet = far.receive(2000);
        ASSERT_TRUE(packet) << i;
        EXPECT_EQ(packet->payloadType, 101);
        EXPECT_EQ(packet->timestamp, 4000U) << "every packet of an event carries its start";
        EXPECT_EQ(packet->marker, i == 0);
        ASSERT_EQ(packet->payload.size(), 4U);
        EXPECT_EQ(packet->payload[0], 7);
        const bool last = i + 3 >= want.size();
        EXPECT_EQ((packet->payload[1] & 0x80) != 0, last) << i;
        EXPECT_EQ(packet->payload[1] & 0x3F, 16);
        EXPECT_EQ((packet->payload[2] << 8) | packet->payload[3], want[i]) << i;
    }
    EXPECT_FALSE(far.receive(100));
}

INSTANTIATE_TEST_SUITE_P(Rows, DtmfSending,
    ::testing::Values(DtmfRow { "Duration800", 800, { 160, 320, 480, 640, 800, 800, 800 } },
        DtmfRow { "Duration100", 100, { 100, 100, 100 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DtmfQueue, TheSecondDigitStartsTheFrameAfterTheFirstEnded)
{
    RtpTestPeer far(c_peer);
    std::string error;
    auto session = RtpCallSession::create("127.0.0.1", freeRtpPort(), 0, error);
    ASSERT_TRUE(session);
    session->setPeer(addressOf(c_peer), far.port(), 0);
    uint32_t ssrc, timestamp;
    uint16_t sequence;
    session->openSendStream(ssrc, timestamp, sequence);
    DspSound dsp;
    dsp.DtmfSend(1, 16, 320);
    dsp.DtmfSend(2, 16, 160);
    for (int frame = 0; frame < 3; ++frame)
        dsp.sendQueuedDtmf(*session, 160 * (frame + 1));
    std::vector<std::pair<int, uint32_t>> seen;
    while (auto packet = far.receive(300))
        seen.emplace_back(packet->payload[0], packet->timestamp);
    ASSERT_EQ(seen.size(), 1U + 3U + 3U);
    EXPECT_EQ(seen[0], std::make_pair(1, 160U));
    EXPECT_EQ(seen[3], std::make_pair(1, 160U));
    EXPECT_EQ(seen[4], std::make_pair(2, 480U));
}

// The stack keeps telephone events apart from audio: each of the peer's
// event packets still comes out of receive(), the repeated end ones too, and
// an intruder's not at all.
TEST(RtpCallSessionEvents, EveryPacketOfThePeersDigitIsReceived)
{
    RtpTestPeer far(c_peer);
    RtpTestPeer intruder(c_intruder);
    std::string error;
    const uint16_t local = freeRtpPort();
    auto session = RtpCallSession::create("127.0.0.1", local, 0, error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->setPeer(addressOf(c_peer), far.port(), 0));
    const std::vector<std::pair<int, bool>> sent
        = { { 160, false }, { 320, false }, { 400, true }, { 400, true }, { 400, true } };
    ASSERT_TRUE(intruder.send("127.0.0.1", local, 101, 1, 9000, 0x77, { 3, 0x8A, 0, 160 }));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto [duration, end] = sent[i];
        ASSERT_TRUE(far.send("127.0.0.1", local, 101, static_cast<uint16_t>(10 + i), 8000, 0x42,
            { 4, static_cast<uint8_t>((end ? 0x80 : 0) | 10), static_cast<uint8_t>(duration >> 8),
                static_cast<uint8_t>(duration) }));
    }
    std::vector<RtpCallSession::TelephoneEvent> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
        RtpCallSession::Packet packet;
        if (session->receive(packet) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ASSERT_EQ(packet.payloadType, 101);
        EXPECT_EQ(packet.timestamp, 8000U);
        EXPECT_EQ(packet.ssrc, 0x42U);
        RtpCallSession::TelephoneEvent event;
        ASSERT_TRUE(RtpCallSession::parseTelephoneEvent(packet, event));
        got.push_back(event);
    }
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].event, 4);
        EXPECT_EQ(got[i].volume, 10);
        EXPECT_EQ(got[i].duration, sent[i].first);
        EXPECT_EQ(got[i].end, sent[i].second);
    }
    EXPECT_GE(session->foreignPackets(), 1U);
}

TEST(DspSound, MulticastRange)
{
    EXPECT_TRUE(DspSound::isMulticast(addressOf("224.0.0.1")));
    EXPECT_TRUE(DspSound::isMulticast(addressOf("239.255.255.255")));
    EXPECT_FALSE(DspSound::isMulticast(addressOf("223.255.255.255")));
    EXPECT_FALSE(DspSound::isMulticast(addressOf("240.0.0.0")));
}

class SipCall : public SysRootTest {
protected:
    void SetUp() override
    {
        // A soft microphone.
        installSpeechCard(sysroot, 3000, 4);
        LocalInfo::getInstance()->setCodecGainMute(0, 0);
        ::setenv("ZEV_AEC", "off", 1);
    }
    void TearDown() override
    {
        agent.EndStream(agent.isCallActive() ? "call-1" : "none");
        LocalInfo::getInstance()->setCodecGainMute(0, 0);
        ::unsetenv("ZEV_AEC");
        ::unsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global();
    }

    // A two-way call of call-1 with the peer, its audio on.
    void talkWith(const RtpTestPeer& far)
    {
        ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), freeRtpPort(), 2, 0, "call-1"), 0);
        agent.modifyCommand("TALK", 0, 0, 0, 0, 0);
    }

    std::vector<int16_t> played()
    {
        const std::string bytes = sysroot.read("/tmp/played.raw");
        std::vector<int16_t> mono(bytes.size() / 4);
        for (std::size_t i = 0; i < mono.size(); ++i)
            std::memcpy(&mono[i], bytes.data() + 4 * i, 2);
        return mono;
    }

    // The call audio's own: the application's registry holds none of them.
    ServiceSlot<SetupInterface> setup;
    ServiceSlot<ISipUserAgent> sipAgent;
    ServiceSlot<SoundManagerInterface> sound;
    IMXSipUserAgent agent { CallAudioServices { setup.ref(), sipAgent.ref(), sound.ref() } };
};

class CommandRecorder : public Router {
public:
    int commandInput(uint16_t port, const nStringVariant* text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(std::to_string(port) + ":" + std::string(text->view()));
        return 0;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The master hears the end of the intercom call on the project's port for
// telephone commands, whatever it is.
TEST_F(SipCall, TheEndOfCallNoticeGoesOnTheProjectsTelephonePort)
{
    CommandRecorder master;
    StringCommandDispatcher* strings = StringCommandDispatcher::getInstance();
    strings->registerRouter(&master, 1);
    strings->registerRouter(&master, 5);
    agent.endCallNotify();
    agent.setVoipCommandPort([] { return 5U; });
    agent.endCallNotify();
    strings->unregisterRouter(&master, 5);
    strings->unregisterRouter(&master, 1);
    EXPECT_EQ(master.lines(), (std::vector<std::string> { "1:^ICE", "5:^ICE" }));
}

// A sound manager that counts the stops of its sound.
class StoppedSound : public SoundManagerInterface {
public:
    void stopSound() override { ++stops; }
    std::atomic<int> stops { 0 };
};

// A SIP user agent that keeps the digits reported to it.
class DigitAgent : public ISipUserAgent {
public:
    void DtmfReceive(bool end, int event, uint32_t, int, int) override
    {
        if (end)
            lastDigit = event;
    }
    std::atomic<int> lastDigit { -1 };
};

// A call's start stops the sound of the sound manager the call audio was
// handed, and the peer's digits reach the SIP user agent it was handed.
TEST_F(SipCall, ReachesTheSoundManagerAndTheSipUserAgentItWasHanded)
{
    StoppedSound playing;
    sound.held = &playing;
    DigitAgent digits;
    sipAgent.held = &digits;
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), local, 2, 0, "call-1"), 0);
    EXPECT_EQ(playing.stops, 1);
    agent.modifyCommand("TALK", 0, 0, 0, 0, 0);
    EXPECT_TRUE(eventually([&] {
        far.send("127.0.0.1", local, 101, 10, 8000, 0x42, { 4, 0x8A, 0, 160 });
        return digits.lastDigit == 4;
    }));
    agent.EndStream("call-1");
    sound.held = nullptr;
    sipAgent.held = nullptr;
}

// A second call while one is up ends the first and says so; the speech
// session opens and closes through the audio control each time.
TEST_F(SipCall, ASecondCallEndsTheFirstAndSaysSo)
{
    LogSink lines;
    KvLogger* sipLog = Logger::Instance()->categoryLogger(LogCat::Sip);
    lines.attach(sipLog);
    RtpTestPeer far(c_peer);
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), freeRtpPort(), 2, 0, "call-0"), 0);
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), freeRtpPort(), 2, 0, "call-1"), 0);
    lines.detach(sipLog);
    EXPECT_EQ(lines.count("Trying to create new stream for id call-1 -- but call is still active!"), 1);
    EXPECT_EQ(lines.count("Enter bool IMXSipUserAgent::audioControl(AudioCmd), cmd Start"), 2);
    EXPECT_EQ(lines.count("Enter bool IMXSipUserAgent::audioControl(AudioCmd), cmd Stop"), 1);
}

// What a call says of its threads and of the peer's packets: the threads'
// start with the option table's figures, each gap in the sequence, a
// payload it cannot play, and the source's count at the end.
TEST_F(SipCall, ReportsItsThreadsAndThePeersLosses)
{
    LogSink lines;
    KvLogger* sipLog = Logger::Instance()->categoryLogger(LogCat::Sip);
    lines.attach(sipLog);
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), local, 0, 0, "call-1"), 0);
    agent.modifyCommand("LISTEN", 0, 0, 0, 0, 0);
    const std::vector<uint8_t> payload(160, 0xFF);
    for (const uint16_t sequence : { 100, 101, 104 })
        ASSERT_TRUE(far.send("127.0.0.1", local, 0, sequence, 160U * sequence, 0x42, payload));
    ASSERT_TRUE(far.send("127.0.0.1", local, 99, 105, 160U * 105, 0x42, payload));
    // The last packet the peer sent is the one it cannot play.
    ASSERT_TRUE(eventually([&] { return lines.count("Unsupported RTP protocol type 0x63") == 1; }, c_eventuallyDeadline,
        std::chrono::milliseconds(10)));
    ASSERT_TRUE(agent.EndStream("call-1"));
    lines.detach(sipLog);
    EXPECT_EQ(threadStartLines(lines, "SipAudioRX"), 1);
    EXPECT_EQ(threadStartLines(lines, "SipAudioTX"), 1);
    EXPECT_EQ(lines.count("Session creation success."), 1);
    EXPECT_EQ(lines.count("Creating receive stream for desc "), 1);
    EXPECT_EQ(lines.count("Enter void IMXSipUserAgent::startRxThread()"), 1);
    EXPECT_EQ(lines.count("Starting RxThread in IMXSipUserAgent::startTxThread"), 1);
    EXPECT_EQ(lines.count("Missed RTP Seq No: ssrc 0x42, cur 104, lost 2/2 totalLost"), 1);
    EXPECT_EQ(lines.count("Seq(0x69) Ssrc(0x42)"), 1);
    EXPECT_EQ(lines.count("Starting Seq No: 100, Ending SeqNo: 104, missed packets 2/3"), 1);
    EXPECT_EQ(lines.count("IMXSipUserAgent::EndStream - closing receive stream"), 1);
}

TEST_F(SipCall, SendsUlawFramesWithTypeOfService184)
{
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    EXPECT_FALSE(agent.isAudioActive());
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), local, 2, 0, "call-1"), 0);
    EXPECT_TRUE(agent.isCallActive());
    EXPECT_TRUE(agent.isAudioActive()) << "the streams are up";
    agent.modifyCommand("TALK", 0, 0, 0, 0, 0);
    std::vector<RtpTestPacket> packets;
    const auto start = std::chrono::steady_clock::now();
    while (packets.size() < 10) {
        auto packet = far.receiveType(0, 2000);
        ASSERT_TRUE(packet);
        packets.push_back(*packet);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9 * 20 - 10));
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].payload.size(), 160U);
        EXPECT_EQ(packets[i].tos, 0xB8);
        // The first second is silence while the canceller settles.
        EXPECT_EQ(packets[i].payload, std::vector<uint8_t>(160, 0xFF));
        if (i > 0) {
            EXPECT_EQ(packets[i].timestamp, packets[i - 1].timestamp + 160);
        }
    }
    EXPECT_FALSE(agent.EndStream("another call")) << "only the current call ends";
    EXPECT_TRUE(agent.isCallActive());
    EXPECT_TRUE(agent.EndStream("call-1"));
    EXPECT_FALSE(agent.isCallActive());
    EXPECT_FALSE(agent.isAudioActive());
}

TEST_F(SipCall, PlaysThePeersToneAndNotTheIntruders)
{
    RtpTestPeer far(c_peer);
    RtpTestPeer intruder(c_intruder);
    const uint16_t local = freeRtpPort();
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), local, 0, 0, "call-1"), 0);
    agent.modifyCommand("LISTEN", 0, 0, 0, 0, 0);
    std::vector<int16_t> tone;
    for (int i = 0; i < 160 * 25; ++i)
        tone.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * i / 32.0))));
    for (int frame = 0; frame < 25; ++frame) {
        uint8_t coded[160];
        G711::ulawEncode(coded, tone.data() + 160 * frame, 160);
        std::vector<uint8_t> payload(coded, coded + 160);
        ASSERT_TRUE(intruder.send("127.0.0.1", local, 0, static_cast<uint16_t>(5000 + frame), 160 * frame, 0x99,
            std::vector<uint8_t>(160, 0x00)));
        ASSERT_TRUE(far.send("127.0.0.1", local, 0, static_cast<uint16_t>(1 + frame), 160 * frame, 0x42, payload));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A decoded frame of the middle of the tone lies in the output as it is,
    // past the quarter period over which a frame after a concealed one is
    // faded in (the null card takes frames faster than they arrive).
    std::vector<int16_t> expected(160);
    uint8_t coded[160];
    G711::ulawEncode(coded, tone.data() + 160 * 12, 160);
    G711::ulawDecode(expected.data(), coded, 160);
    auto heard = [&] {
        const std::vector<int16_t> out = played();
        return out.size() > 160U * 25
            && std::search(out.begin(), out.end(), expected.begin() + 40, expected.end()) != out.end();
    };
    eventually(
        [&] { return agent.receivedPackets() >= 25 && heard(); }, c_eventuallyDeadline, std::chrono::milliseconds(10));
    EXPECT_EQ(agent.receivedPackets(), 25U);
    EXPECT_GE(agent.foreignPackets(), 25U);
    ASSERT_TRUE(agent.EndStream("call-1"));
    EXPECT_TRUE(heard()) << "the tone was not played";
    const std::vector<int16_t> out = played();
    ASSERT_FALSE(out.empty());
    // The intruder's u-law 0x00 would decode near -32124.
    EXPECT_GT(*std::min_element(out.begin(), out.end()), -8500) << "the intruder's frames were played";
}

TEST_F(SipCall, PlaysAGStreamerPeersUlawTone)
{
    const uint16_t local = freeRtpPort();
    ASSERT_EQ(agent.startStream(addressOf(c_peer), 5004, local, 0, 0, "call-1"), 0);
    agent.modifyCommand("LISTEN", 0, 0, 0, 0, 0);
    // One second of a loud 500 Hz tone, payloaded by GStreamer and sent
    // from the negotiated peer's address.
    const std::string command = "GST_REGISTRY='" + sysroot.path("/tmp/gst-registry.bin")
        + "' timeout 20 gst-launch-1.0 -q audiotestsrc num-buffers=50 samplesperbuffer=160 freq=500 volume=0.5 "
          "is-live=true"
          " ! audio/x-raw,format=S16LE,rate=8000,channels=1 ! mulawenc ! rtppcmupay ! udpsink host=127.0.0.1 port="
        + std::to_string(local) + " bind-address=" + c_peer + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    eventually([&] { return agent.receivedPackets() >= 45; }, c_eventuallyDeadline, std::chrono::milliseconds(10));
    EXPECT_GE(agent.receivedPackets(), 45U);
    ASSERT_TRUE(agent.EndStream("call-1"));
    const std::vector<int16_t> out = played();
    ASSERT_FALSE(out.empty());
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 12000) << "the tone was not played";
}

TEST_F(SipCall, MuteSendsSilenceAndHoldsTheDigits)
{
    RtpTestPeer far(c_peer);
    ASSERT_NO_FATAL_FAILURE(talkWith(far));
    // Past the canceller's first second the microphone is heard.
    bool heard = false;
    for (int i = 0; i < 80 && !heard; ++i) {
        auto packet = far.receiveType(0, 2000);
        ASSERT_TRUE(packet);
        heard = i > 50 && packet->payload != std::vector<uint8_t>(160, 0xFF);
    }
    ASSERT_TRUE(heard) << "the microphone's tone never came";

    EXPECT_FALSE(agent.isMicMuted());
    agent.modifyCommand("MUTEMIC", 1, 0, 0, 0, 0);
    EXPECT_TRUE(agent.isMicMuted()) << "the intercom's mute is the one the call sends silence for";
    agent.DtmfSend(9, 16, 800);
    // Frames already under way end; then only silence, and no digit.
    for (int i = 0; i < 3; ++i)
        far.receive(2000);
    for (int i = 0; i < 10; ++i) {
        auto packet = far.receive(2000);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->payloadType, 0) << "a digit went out while muted";
        EXPECT_EQ(packet->payload, std::vector<uint8_t>(160, 0xFF));
    }
    EXPECT_EQ(agent.queuedDtmf(), 1U);

    agent.modifyCommand("MUTEMIC", 0, 0, 0, 0, 0);
    EXPECT_FALSE(agent.isMicMuted());
    auto digit = far.receiveType(101, 2000);
    ASSERT_TRUE(digit) << "the held digit was not sent after unmuting";
    EXPECT_EQ(digit->payload[0], 9);
}

TEST_F(SipCall, ANegotiatedALawCallSendsAndPlaysALaw)
{
    RtpTestPeer far(c_peer);
    const uint16_t local = freeRtpPort();
    // The SIP side passes the negotiated payload type as the stream number.
    ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), local, 2, 8, "call-1"), 0);
    agent.modifyCommand("TALK", 0, 0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        auto packet = far.receive(5000);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->payloadType, 8);
        // The canceller's first second is silence: A-law 0xD5.
        EXPECT_EQ(packet->payload, std::vector<uint8_t>(160, 0xD5));
    }
    std::vector<int16_t> tone;
    for (int i = 0; i < 160 * 25; ++i)
        tone.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(2 * std::numbers::pi * i / 32.0))));
    for (int frame = 0; frame < 25; ++frame) {
        uint8_t coded[160];
        G711::alawEncode(coded, tone.data() + 160 * frame, 160);
        ASSERT_TRUE(far.send("127.0.0.1", local, 8, static_cast<uint16_t>(1 + frame), 160 * frame, 0x42,
            std::vector<uint8_t>(coded, coded + 160)));
        // Sent at the pace of a call: the playback ring takes 100 ms ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A frame of the middle of the tone, A-law coded and decoded, lies in
    // the output as it is.
    std::vector<int16_t> expected(160);
    uint8_t coded[160];
    G711::alawEncode(coded, tone.data() + 160 * 12, 160);
    G711::alawDecode(expected.data(), coded, 160);
    auto heard = [&] {
        const std::vector<int16_t> out = played();
        return std::search(out.begin(), out.end(), expected.begin() + 40, expected.end()) != out.end();
    };
    eventually(heard, c_eventuallyDeadline, std::chrono::milliseconds(10));
    EXPECT_TRUE(heard()) << "the A-law tone was not played as A-law";
    EXPECT_TRUE(agent.EndStream("call-1"));
}

// Installs a platform for the scope of a test.
class PlatformScope {
public:
    explicit PlatformScope(PHAL* platform)
        : m_previous(PHALKeeper::getInstance()->phal())
    {
        PHALKeeper::getInstance()->setPhal(platform);
    }
    ~PlatformScope() { PHALKeeper::getInstance()->setPhal(m_previous); }
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    PHAL* m_previous;
};

// The real count, and each call of the audio into it.
class RecordingSleep : public SleepManager {
public:
    void suspendSleep(suspendPriority priority) override
    {
        calls.push_back("suspend");
        SleepManager::suspendSleep(priority);
    }
    void resumeSleep(suspendPriority priority) override
    {
        calls.push_back("resume");
        SleepManager::resumeSleep(priority);
    }
    std::vector<std::string> calls;
};

// Steps of the SIP side: "start" the streams of call-1, "talk" or "listen",
// "end" call-1 or end "other" (a call that is not the current one). A hold
// ends the streams and a resume starts them again.
struct SleepRow {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> calls;
    // A finger on the screen holds the panel awake all along.
    bool touched = false;
};

class SipCallSleep : public SipCall, public ::testing::WithParamInterface<SleepRow> {
protected:
    void SetUp() override
    {
        SipCall::SetUp();
        phal.m_sleep = &sleep;
        m_platform = std::make_unique<PlatformScope>(&phal);
    }
    void TearDown() override
    {
        SipCall::TearDown();
        m_platform.reset();
    }

    void run(const std::string& step)
    {
        if (step == "start")
            ASSERT_EQ(agent.startStream(addressOf(c_peer), far.port(), freeRtpPort(), 2, 0, "call-1"), 0);
        else if (step == "end")
            EXPECT_TRUE(agent.EndStream("call-1"));
        else if (step == "other")
            EXPECT_FALSE(agent.EndStream("other"));
        else
            agent.modifyCommand(step.c_str(), 0, 0, 0, 0, 0);
    }

    RtpTestPeer far { c_peer };
    RecordingSleep sleep;
    FakePhal phal;

private:
    std::unique_ptr<PlatformScope> m_platform;
};

TEST_P(SipCallSleep, HoldsTheSleepManagerOncePerCallAndGivesItBack)
{
    const SleepRow& row = GetParam();
    if (row.touched)
        sleep.suspendSleep(SleepManager::SUSPEND_TOUCH);
    sleep.calls.clear();
    for (const std::string& step : row.steps) {
        run(step);
        ASSERT_FALSE(HasFatalFailure()) << step;
    }
    EXPECT_EQ(sleep.calls, row.calls);
    EXPECT_EQ(sleep.getSuspendCount(), row.touched ? 1 : 0) << "the holds do not balance";
    EXPECT_EQ(sleep.isSleepAllowed(), !row.touched);
}

INSTANTIATE_TEST_SUITE_P(Rows, SipCallSleep,
    ::testing::Values(SleepRow { "TalkHoldsEndGivesBack", { "start", "talk", "end" }, { "suspend", "resume" } },
        SleepRow { "ListenHoldsToo", { "start", "LISTEN", "end" }, { "suspend", "resume" } },
        SleepRow { "LevelsAndMuteTakeNoHold", { "start", "MUTEMIC", "SPEAKERLEVEL", "end" }, {} },
        SleepRow {
            "SecondTalkTakesNoSecondHold", { "start", "TALK", "TALK", "LISTEN", "end" }, { "suspend", "resume" } },
        SleepRow { "AnotherCallsEndKeepsTheHold", { "start", "TALK", "other", "end" }, { "suspend", "resume" } },
        SleepRow { "HoldResumeHangUp", { "start", "TALK", "end", "start", "TALK", "end" },
            { "suspend", "resume", "suspend", "resume" } },
        SleepRow { "ANewCallEndsTheOldOnesHold", { "start", "TALK", "start", "TALK", "end" },
            { "suspend", "resume", "suspend", "resume" } },
        SleepRow { "EndWithoutTalkGivesNothingBack", { "start", "end" }, {}, true },
        SleepRow { "ATouchOutlastsTheCall", { "start", "TALK", "end" }, { "suspend", "resume" }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SipCall, ACallWithoutASleepManagerStillTalks)
{
    FakePhal bare;
    PlatformScope platform(&bare);
    RtpTestPeer far(c_peer);
    ASSERT_NO_FATAL_FAILURE(talkWith(far));
    EXPECT_TRUE(far.receiveType(0, 5000));
    EXPECT_TRUE(agent.EndStream("call-1"));
}

class LiftPhal : public FakePhal {
public:
    bool hasPositionSensor() override { return true; }
};

// The panel moved as its position sensor reports it.
void movePanel(bool raised)
{
    PositionEvent event(Event::Position, 0, raised ? 1 : 0);
    Panel::Instance()->input().event(&event);
}

// The call asks the panel's input for the position, as the program has it.
struct PanelPositionScope {
    PanelPositionScope()
    {
        PanelPosition::setRaisedQuery([] { return Panel::Instance()->input().isFlippedUp(); });
    }
    ~PanelPositionScope() { PanelPosition::setRaisedQuery({}); }
};

TEST_F(SipCall, ALoweredPanelSendsSilenceUntilItIsRaised)
{
    LiftPhal lift;
    PlatformScope platform(&lift);
    PanelPositionScope position;
    LogSink lines;
    KvLogger* sipLog = Logger::Instance()->categoryLogger(LogCat::Sip);
    lines.attach(sipLog);
    RtpTestPeer far(c_peer);
    ASSERT_NO_FATAL_FAILURE(talkWith(far));
    const std::vector<uint8_t> silence(160, 0xFF);
    // A frame of the microphone's tone among the next ones, past the first
    // skipped.
    auto hearsTheMicrophone = [&](int skipped) {
        for (int i = 0; i < skipped + 50; ++i) {
            auto packet = far.receiveType(0, 2000);
            if (!packet)
                return false;
            if (i >= skipped && packet->payload != silence)
                return true;
        }
        return false;
    };
    // Past the canceller's first second.
    ASSERT_TRUE(hearsTheMicrophone(50)) << "the microphone's tone never came";

    movePanel(false);
    // Frames already under way end; then only silence, still every frame.
    for (int i = 0; i < 3; ++i)
        far.receive(2000);
    std::optional<RtpTestPacket> previous;
    for (int i = 0; i < 10; ++i) {
        auto packet = far.receiveType(0, 2000);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->payload, silence) << "frame " << i;
        if (previous) {
            EXPECT_EQ(packet->timestamp, previous->timestamp + 160);
        }
        previous = packet;
    }

    // Raised again, the echo canceller starts afresh and settles for its
    // first second, as at the call's start.
    movePanel(true);
    for (int i = 0; i < SpeechMedia::c_warmupFrames - 10; ++i) {
        auto packet = far.receiveType(0, 2000);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->payload, silence) << "frame " << i << " while the restarted canceller settles";
    }
    EXPECT_TRUE(hearsTheMicrophone(10)) << "the raised panel's microphone is not heard";
    const std::vector<std::string> logged = lines.lines();
    const auto restarts = std::count_if(logged.begin(), logged.end(),
        [](const std::string& l) { return l.find("restart AEC when Orlavane switched to raised position") == 0; });
    EXPECT_EQ(restarts, 1);
    lines.detach(sipLog);
    EXPECT_TRUE(agent.EndStream("call-1"));
}

struct WordRow {
    const char* name;
    const char* text;
    CallAudioCommands::Word word;
};

class CallWords : public ::testing::TestWithParam<WordRow> { };

TEST_P(CallWords, Parse)
{
    EXPECT_EQ(CallAudioCommands::parse(GetParam().text), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Rows, CallWords,
    ::testing::Values(WordRow { "LowerCaseTalk", "talk", CallAudioCommands::Word::Talk },
        WordRow { "TalkPrefix", "TALKING", CallAudioCommands::Word::Talk },
        WordRow { "Listen", "Listen", CallAudioCommands::Word::Listen },
        WordRow { "MuteMic", "MUTEMIC", CallAudioCommands::Word::MuteMic },
        WordRow { "SpeakerLevel", "speakerlevel", CallAudioCommands::Word::SpeakerLevel },
        WordRow { "MicLevel", "MICLEVEL", CallAudioCommands::Word::MicLevel },
        WordRow { "ShortWord", "TAL", CallAudioCommands::Word::Other },
        WordRow { "Empty", "", CallAudioCommands::Word::Other }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
