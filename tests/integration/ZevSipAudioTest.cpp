// The audio of zev's SIP calls, in a network namespace of the test's own:
// SIPp calls the panel and the master answers. The panel's RTP goes to the
// endpoint of the caller's description (a plain receiver on loopback): u-law
// frames of 20 ms with IP type of service 184, and the master's digit as
// RFC 4733 events; SIPp's recorded A-law speech reaches the panel's speaker
// (a file PCM under the root). The master's hold stops the stream, its
// second hold resumes it toward the new endpoint that the caller answers
// with, where SIPp plays a recorded digit whose end packet comes three
// times, reported to the master once. The hang-up ends the stream. baresip,
// calling the panel and called by it through the proxy, hears the panel's
// microphone and is heard. A panel that lifts sends silence in place of its
// microphone while it is lowered.
#include "BaresipRun.h"
#include "KamailioRun.h"
#include "SipStackFixture.h"
#include "ZevSipSupport.h"

#include "support/LoopbackPort.h"
#include "support/NetNamespace.h"
#include "support/RtpTestPeer.h"
#include "support/TelnetClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* c_recordings = "/usr/share/sip-tester/";

std::string description(uint16_t port, const std::string& extra)
{
    return "v=0\n"
           "o=sipp 1 1 IN IP4 127.0.0.1\n"
           "s=-\n"
           "c=IN IP4 127.0.0.1\n"
           "t=0 0\n"
           "m=audio "
        + std::to_string(port)
        + " RTP/AVP 0 8 101\n"
          "a=rtpmap:0 PCMU/8000\n"
          "a=rtpmap:8 PCMA/8000\n"
          "a=rtpmap:101 telephone-event/8000\n"
        + extra;
}

std::string play(const std::string& recording)
{
    return "<nop><action><exec play_pcap_audio=\"" + std::string(c_recordings) + recording + "\" /></action></nop>\n";
}

// SIPp calls the panel, plays speech once the call stands, answers the
// panel's hold with a description that only receives and its resume with
// another port, plays a digit there and takes the panel's BYE.
std::string callerScenario(uint16_t first, uint16_t second)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"door\">\n"
        + sippCallerRequest("INVITE", 1, false, description(first, ""))
        + "<recv response=\"100\" optional=\"true\" />\n"
        + "<recv response=\"180\" />\n<recv response=\"200\" rrs=\"true\" />\n" + sippCallerRequest("ACK", 1, true, "")
        + play("g711a.pcap")
        + "<recv request=\"INVITE\"><action><ereg regexp=\"a=sendonly\" search_in=\"body\" check_it=\"true\" "
          "assign_to=\"held\" /></action></recv>\n<Reference variables=\"held\" />\n"
        + sippCallerAnswer("200 OK", description(first, "a=recvonly\n")) + "<recv request=\"ACK\" />\n"
        + "<recv request=\"INVITE\" />\n" + sippCallerAnswer("200 OK", description(second, ""))
        + "<recv request=\"ACK\" />\n" + play("dtmf_2833_1.pcap") + "<recv request=\"BYE\" />\n"
        + sippCallerAnswer("200 OK", "") + "</scenario>\n";
}

// A 400 Hz stereo tone of 8 kHz samples, raw.
std::string microphoneTone(int amplitude, int seconds)
{
    std::string tone;
    for (int i = 0; i < 8000 * seconds; ++i) {
        const auto sample = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / 20.0)));
        for (int channel = 0; channel < 2; ++channel)
            tone.append(reinterpret_cast<const char*>(&sample), 2);
    }
    return tone;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The loudest left-channel sample of a raw stereo file past offset bytes.
int loudest(const std::string& bytes, std::size_t offset)
{
    int peak = 0;
    for (std::size_t i = offset - offset % 4; i + 4 <= bytes.size(); i += 4) {
        int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + i, 2);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

class ZevSipAudio : public ZevSipTest {
protected:
    std::size_t playedSize() const { return sysroot.read(c_played).size(); }
    int loudestPlayed(std::size_t since = 0) const { return loudest(sysroot.read(c_played), since); }

    // zev registered, its microphone a tone, without echo cancelling (which
    // would take a tone heard both ways for an echo).
    // With dumps, it records its calls' signals.
    void startTalking(const KamailioRun& kamailio, ZevLinkDeadline& deadline, bool dumps = false)
    {
        sysroot.write(c_microphone, microphoneTone(8000, 120));
        ::setenv("ZEV_AEC", "off", 1);
        if (dumps)
            ::setenv("ZEV_SPEECH_DUMPS", "1", 1);
        startRegistered(kamailio, deadline);
        ::unsetenv("ZEV_AEC");
        ::unsetenv("ZEV_SPEECH_DUMPS");
    }

    // The panel plays baresip's tone and sends its microphone's until the
    // master hangs up line 0; baresip heard the panel.
    void talkAndHangUp(const BaresipRun& baresip, std::size_t answered)
    {
        std::string seen;
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        while (Clock::now() < end && loudestPlayed(answered) < 2000)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_GE(loudestPlayed(answered), 2000) << "baresip's tone was not played\n" << baresip.log() << output();
        // The panel plays and captures in lock-step: three seconds played
        // are three seconds sent, past the canceller's silent first second.
        constexpr std::size_t c_threeSeconds = 3 * 8000 * 4;
        const auto sent = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        while (Clock::now() < sent && playedSize() < answered + c_threeSeconds)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_GE(playedSize(), answered + c_threeSeconds) << output();

        command("^PHN-HANGUP,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << baresip.log();
        // baresip's file of what it heard is complete once its call ended.
        const auto heardEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        auto heard = [&] {
            int peak = 0;
            for (const auto& entry : std::filesystem::directory_iterator(baresip.folder()))
                if (entry.path().string().ends_with("-dec.wav"))
                    peak = std::max(peak, loudest(readFile(entry.path()), 44));
            return peak;
        };
        while (Clock::now() < heardEnd && heard() < 2000)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_GE(heard(), 2000) << "baresip did not hear the panel\n" << baresip.log();
    }

    // The next packet of the type that reaches the peer before the deadline.
    static std::optional<RtpTestPacket> nextOfType(RtpTestPeer& peer, int payloadType, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto packet = peer.receive(100);
            if (packet && packet->payloadType == payloadType)
                return packet;
        }
        return std::nullopt;
    }

    // Packets reach the peer until it hears nothing for a while.
    static bool fallsSilent(RtpTestPeer& peer, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            if (!peer.receive(600))
                return true;
        return false;
    }
};

TEST_F(ZevSipAudio, AnAnsweredCallCarriesAudioBothWaysHoldStopsItAndHangUpEndsIt)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    const bool entered = ns.run([&] {
        KamailioRun kamailio("panel", "s3cret");
        ASSERT_TRUE(kamailio.ready()) << kamailio.log();
        RtpTestPeer first("127.0.0.1");
        RtpTestPeer second("127.0.0.1");
        ASSERT_NE(first.port(), 0);
        ASSERT_NE(second.port(), 0);
        ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
        startRegistered(kamailio, deadline);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(first.receive(200)) << "nothing is sent before a call";

        SippRun sipp(callerScenario(first.port(), second.port()),
            { "127.0.0.1:5060", "-m", "1", "-timeout", "90s", "-mi", "127.0.0.1" });
        std::string seen;
        ASSERT_TRUE(waitCommand(std::regex(R"(\^PHN-INCOMING,Door,2001,0,.*)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << sipp.output() << output();
        command("^PHN-ANSWER,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,0)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << sipp.messages();

        const std::size_t answered = playedSize();
        // The panel's frames reach the caller's endpoint.
        std::vector<RtpTestPacket> packets;
        while (packets.size() < 5) {
            auto packet = nextOfType(first, 0, testDeadlineMs(10000));
            ASSERT_TRUE(packet) << "packet " << packets.size() << "\n" << output();
            packets.push_back(*packet);
        }
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].payload.size(), 160U);
            EXPECT_EQ(packets[i].tos, 0xB8);
            if (i > 0) {
                EXPECT_EQ(packets[i].timestamp, packets[i - 1].timestamp + 160);
            }
        }

        // The caller's A-law speech is played.
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        while (Clock::now() < end && loudestPlayed(answered) < 4000)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_GE(loudestPlayed(answered), 4000) << "the caller's speech was not played\n" << output();

        // The master's digit goes to the caller: durations grow by a frame
        // and the end comes three times, all with the digit's timestamp.
        command("^PHN-DTMF,5");
        std::vector<RtpTestPacket> digit;
        int ends = 0;
        while (ends < 3) {
            auto packet = nextOfType(first, 101, testDeadlineMs(10000));
            ASSERT_TRUE(packet) << "digit packet " << digit.size() << "\n" << output();
            ASSERT_EQ(packet->payload.size(), 4U);
            digit.push_back(*packet);
            if ((packet->payload[1] & 0x80) != 0)
                ++ends;
        }
        std::vector<int> durations;
        for (const RtpTestPacket& packet : digit) {
            EXPECT_EQ(packet.payload[0], 5);
            EXPECT_EQ(packet.timestamp, digit.front().timestamp);
            durations.push_back((packet.payload[2] << 8) | packet.payload[3]);
        }
        EXPECT_EQ(durations, (std::vector<int> { 160, 320, 480, 640, 800, 800, 800 }));

        // Held: the stream stops.
        command("^PHN-HOLD,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,HOLD,0)"), testDeadlineMs(10000), &seen)) << "last: " << seen;
        EXPECT_TRUE(fallsSilent(first, testDeadlineMs(15000))) << "the held call went on sending\n" << output();
        EXPECT_FALSE(second.receive(300));

        // Resumed: the stream goes to the caller's new endpoint.
        command("^PHN-HOLD,0");
        auto moved = nextOfType(second, 0, testDeadlineMs(15000));
        ASSERT_TRUE(moved) << "no stream to the new endpoint\n" << sipp.messages() << output();
        EXPECT_EQ(moved->tos, 0xB8);
        EXPECT_FALSE(first.receive(300)) << "the old endpoint still hears the panel";
        // The caller's digit, its end packet three times, is reported once.
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-DTMF,1)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << sipp.output() << sipp.messages() << output();

        command("^PHN-HANGUP,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << sipp.messages();
        EXPECT_TRUE(fallsSilent(second, testDeadlineMs(15000))) << "the call went on after the hang-up";
        EXPECT_EQ(waitExit(sipp, testDeadlineMs(15000)), 0) << sipp.output() << sipp.messages();

        // Long after its last packet, the caller's digit was reported once.
        EXPECT_EQ(count("DtmfReceive DTMF Event 1"), 1) << output();
        // Signal recording is off unless switched on.
        EXPECT_FALSE(sysroot.exists("/opt/nearin.raw"));

        stopZev(deadline);
    });
    EXPECT_TRUE(entered);
}

// baresip (a 440 Hz tone as its microphone, what it hears into a file)
// calls the panel; the master answers. Each side hears the other, and the master's
// hang-up ends the call.
TEST_F(ZevSipAudio, ABaresipCallCarriesAudioBothWays)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    const bool entered = ns.run([&] {
        KamailioRun kamailio("panel", "s3cret");
        ASSERT_TRUE(kamailio.ready()) << kamailio.log();
        ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
        startTalking(kamailio, deadline);
        ASSERT_FALSE(HasFatalFailure());

        BaresipRun baresip("/dial sip:panel@127.0.0.1:5060", false, 120);
        ASSERT_TRUE(baresip.ready()) << baresip.log();
        std::string seen;
        ASSERT_TRUE(waitCommand(std::regex(R"(\^PHN-INCOMING,.*)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << baresip.log() << output();
        const std::size_t answered = playedSize();
        command("^PHN-ANSWER,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,0)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << baresip.log();

        talkAndHangUp(baresip, answered);

        stopZev(deadline);
    });
    EXPECT_TRUE(entered);
}

// The panel calls baresip, which answers by itself, through the proxy; the
// master hears the call's progress and the audio goes both ways.
TEST_F(ZevSipAudio, ACallToBaresipReportsItsProgressAndCarriesAudioBothWays)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    const bool entered = ns.run([&] {
        BaresipRun baresip("", true, 120);
        ASSERT_TRUE(baresip.ready()) << baresip.log();
        KamailioRun kamailio("panel", "s3cret", baresip.port());
        ASSERT_TRUE(kamailio.ready()) << kamailio.log();
        ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
        startTalking(kamailio, deadline, true);
        ASSERT_FALSE(HasFatalFailure());

        const std::size_t dialled = playedSize();
        command("^PHN-CALL,baresip");
        std::string seen;
        ASSERT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << baresip.log() << kamailio.log() << output();
        // baresip rings and answers at once (with no 100 through a stateless
        // proxy): the master's last report is the connection, the log holds
        // the ringing before it.
        EXPECT_EQ(count("sending ^PHN-CALL,RINGING,0"), 1) << output();
        talkAndHangUp(baresip, dialled);

        // Switched on, the call's signals are recorded when it ends: the
        // microphone's tone is in the near-end input.
        const auto dumped = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (Clock::now() < dumped && sysroot.read("/opt/nearin.raw").size() < 44 + 1049600)
            std::this_thread::sleep_for(c_sipPollInterval);
        const std::string nearIn = sysroot.read("/opt/nearin.raw");
        ASSERT_EQ(nearIn.size(), 44U + 1049600U) << output();
        EXPECT_EQ(nearIn.substr(0, 4), "RIFF");
        int peak = 0;
        for (std::size_t i = 44; i + 2 <= nearIn.size(); i += 2) {
            int16_t sample = 0;
            std::memcpy(&sample, nearIn.data() + i, 2);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GE(peak, 7000);
        for (const char* file : { "/opt/farin.raw", "/opt/nearout.raw", "/opt/playback.pcm", "/opt/plcout.raw" })
            EXPECT_EQ(sysroot.read(file).size(), 44U + 1049600U) << file;

        stopZev(deadline);
    });
    EXPECT_TRUE(entered);
}

// The 10" lift panel, its microphone a tone heard at once (no echo
// cancelling), its console open for the position override.
class ZevLiftPanel : public ZevSipTest {
protected:
    void SetUp() override
    {
        ZevSipTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The 10" root, with the call audio's card kept.
        const std::string card = sysroot.read("/etc/asound.conf");
        ASSERT_EQ(installExamples(sysroot, "1024x600"), "");
        sysroot.write("/etc/asound.conf", card);
        sysroot.write("/proc/qel_board_id/name", "ZT-10LL\n");
        const char* size = std::getenv("P7_FB_SIZE");
        m_previousSize = size ? size : "";
        ::setenv("P7_FB_SIZE", "1024x600", 1);
        std::string settings = sysroot.read(c_settingsFile);
        setLocalKey(settings, "telnetActive", "1");
        sysroot.write(c_settingsFile, settings);
        m_telnetPort = freeLoopbackTcpPort();
        ASSERT_GT(m_telnetPort, 0);
        ::setenv("P7_TELNET_PORT", std::to_string(m_telnetPort).c_str(), 1);
        sysroot.write(c_microphone, microphoneTone(8000, 120));
        ::setenv("ZEV_AEC", "off", 1);
    }
    void TearDown() override
    {
        ::unsetenv("ZEV_AEC");
        ::unsetenv("P7_TELNET_PORT");
        if (m_previousSize.empty())
            ::unsetenv("P7_FB_SIZE");
        else
            ::setenv("P7_FB_SIZE", m_previousSize.c_str(), 1);
        ZevSipTest::TearDown();
    }

    // The console, past its passcode.
    std::unique_ptr<TelnetClient> openConsole()
    {
        auto console = std::make_unique<TelnetClient>(m_telnetPort);
        EXPECT_TRUE(console->connected());
        EXPECT_TRUE(console->waitFor("Enter protected password: ", 10000)) << console->received();
        console->send("1988\r");
        EXPECT_TRUE(console->waitFor("****\r\n>", 10000)) << console->received();
        console->take();
        return console;
    }
    // The console overrides the position, and the panel takes it.
    void move(TelnetClient& console, bool raised, size_t moves)
    {
        console.send(raised ? "position 1\r" : "position 2\r");
        ASSERT_TRUE(console.waitFor(raised ? "Raised" : "Lowered", 10000)) << console.received();
        console.take();
        ASSERT_TRUE(waitOutputCount("Position changed. Now flipped", moves, testDeadlineMs(10000))) << output();
    }
    // Among the next packets of the peer, one that is not silence.
    static bool hearsTheMicrophone(RtpTestPeer& peer, int packets)
    {
        for (int i = 0; i < packets; ++i) {
            auto packet = peer.receiveType(0, 2000);
            if (!packet)
                return false;
            if (packet->payload != std::vector<uint8_t>(160, 0xFF))
                return true;
        }
        return false;
    }

private:
    std::string m_previousSize;
    int m_telnetPort = 0;
};

TEST_F(ZevLiftPanel, ALoweredPanelSendsSilenceInItsCall)
{
    RtpTestPeer peer("127.0.0.2");
    ASSERT_NE(peer.port(), 0);
    const uint16_t local = freeRtpPort();
    ASSERT_NE(local, 0);
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    std::unique_ptr<TelnetClient> console = openConsole();
    ASSERT_FALSE(HasFatalFailure());

    command("^ICS-127.0.0.2," + std::to_string(peer.port()) + "," + std::to_string(local) + ",2");
    command("^ICM-TALK,0,0,0,0,0,0");
    ASSERT_TRUE(hearsTheMicrophone(peer, 100)) << "the microphone's tone never came\n" << output();

    ASSERT_NO_FATAL_FAILURE(move(*console, false, 1));
    // Frames under way end; then silence, still a frame every 20 ms.
    for (int i = 0; i < 5; ++i)
        peer.receiveType(0, 2000);
    for (int i = 0; i < 10; ++i) {
        auto packet = peer.receiveType(0, 2000);
        ASSERT_TRUE(packet) << output();
        EXPECT_EQ(packet->payload, std::vector<uint8_t>(160, 0xFF)) << "frame " << i;
    }

    // Raised again, the call's echo canceller starts afresh and settles for a
    // second (50 frames), as at the call's start.
    ASSERT_NO_FATAL_FAILURE(move(*console, true, 2));
    EXPECT_TRUE(hearsTheMicrophone(peer, 100)) << "the raised panel's microphone is not heard\n" << output();
    EXPECT_NE(output().find("restart AEC when Orlavane switched to raised position"), std::string::npos);

    command("^ICE");
    console->send("exit\r");
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
