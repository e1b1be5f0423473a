// The SIP telephone of zev for the integration tests: zev started with SIP
// on toward a registrar or proxy on a loopback port, online with the master
// simulator, and waits on what the master hears and what zev logs.
#pragma once

#include "KamailioRun.h"
#include "ZevPanelTest.h"
#include "support/NetNamespace.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <thread>

constexpr std::chrono::milliseconds c_sipPollInterval { 100 };

inline std::string textOf(const std::string& hex)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

// A request of SIPp calling the panel as "Door" <sip:2001@...>; extra
// headers go before the body's.
inline std::string sippCallerRequest(
    const std::string& method, int cseq, bool peerTag, const std::string& body, const std::string& extra = "")
{
    std::string s = std::string("<send") + (method == "ACK" ? "" : " retrans=\"500\"") + "><![CDATA[\n" + method
        + " sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
          "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
          "From: \"Door\" <sip:2001@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
          "To: <sip:panel@[remote_ip]:[remote_port]>"
        + (peerTag ? "[peer_tag_param]" : "") + "\nCall-ID: [call_id]\nCSeq: " + std::to_string(cseq) + " " + method
        + "\n"
          "Contact: <sip:2001@[local_ip]:[local_port]>\n"
          "Max-Forwards: 70\n"
        + extra;
    if (body.empty())
        return s + "Content-Length: 0\n\n]]></send>\n";
    return s + "Content-Type: application/sdp\nContent-Length: [len]\n\n" + body + "]]></send>\n";
}

// The caller's answer to the panel's last request inside the call.
inline std::string sippCallerAnswer(const std::string& status, const std::string& body)
{
    std::string s = "<send><![CDATA[\nSIP/2.0 " + status
        + "\n[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"
          "Contact: <sip:2001@[local_ip]:[local_port]>\n";
    if (body.empty())
        return s + "Content-Length: 0\n\n]]></send>\n";
    return s + "Content-Type: application/sdp\nContent-Length: [len]\n\n" + body + "]]></send>\n";
}

// The call audio's card under the root: what zev plays, what it captured,
// and what its microphone hears.
constexpr const char* c_played = "/tmp/played.raw";
constexpr const char* c_captured = "/tmp/captured.raw";
constexpr const char* c_microphone = "/tmp/microphone.raw";

class ZevSipTest : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The card: playback into one file, capture from another (a quiet
        // microphone unless a test gives it a tone).
        ::unsetenv("ALSA_CONFIG_PATH");
        sysroot.write(c_microphone, "");
        sysroot.write("/etc/asound.conf",
            "pcm.!default {\n type asym\n playback.pcm \"speaker\"\n capture.pcm \"microphone\"\n}\n"
            "pcm.speaker {\n type file\n slave.pcm { type null }\n file \""
                + sysroot.path(c_played)
                + "\"\n format \"raw\"\n}\n"
                  "pcm.microphone {\n type file\n slave.pcm { type null }\n file \""
                + sysroot.path(c_captured) + "\"\n infile \"" + sysroot.path(c_microphone)
                + "\"\n format \"raw\"\n}\n");
    }

    // The last command string the master received once it matches.
    bool waitCommand(const std::regex& pattern, int ms, std::string* seen)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto last = master->ask("master-last name=Command_DM");
            if (last.ok && last.fields.count("text") != 0) {
                *seen = textOf(last["text"]);
                if (std::regex_match(*seen, pattern))
                    return true;
            }
            std::this_thread::sleep_for(c_sipPollInterval);
        }
        return false;
    }
    // zev with SIP on, its proxy and registrar on the loopback port, online
    // with the master and taking its strings.
    void startWithSip(uint16_t proxyPort, ZevLinkDeadline& deadline, const std::string& proxyAddress = "127.0.0.1")
    {
        std::string settings = sysroot.read(c_settingsFile);
        setLocalKey(settings, "sipEnabled", "1");
        setLocalKey(settings, "sipProxyAddress", proxyAddress);
        setLocalKey(settings, "sipPortNumber", std::to_string(proxyPort));
        setLocalKey(settings, "sipUserName", "panel");
        setLocalKey(settings, "sipPassword", "s3cret");
        sysroot.write(c_settingsFile, settings);
        startOnline(deadline);
        ASSERT_FALSE(HasFatalFailure());
        command("RXON");
    }
    // zev as above, registered with Kamailio.
    void startRegistered(const KamailioRun& kamailio, ZevLinkDeadline& deadline)
    {
        startWithSip(kamailio.port(), deadline);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(20000))) << kamailio.log() << output();
    }
    // How often zev's log holds the text.
    int count(const std::string& text) const
    {
        const std::string log = output();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // Its exit code, or -1 when it still runs at the deadline.
    template <typename Peer> static int waitExit(Peer& peer, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end && peer.poll() < 0)
            std::this_thread::sleep_for(c_sipPollInterval);
        return peer.poll();
    }
    // zev ends on SIGTERM, and its link's deadline is disarmed.
    void stopZev(ZevLinkDeadline& deadline)
    {
        zev->signal(SIGTERM);
        EXPECT_NE(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), -1) << output();
        deadline.watch(0);
    }
    // The body runs in a network namespace of the test's own, zev registered
    // with Kamailio there under a link deadline of the time given; zev is
    // stopped after it.
    void registeredInNamespace(int deadlineMs, const std::function<void()>& body)
    {
        NetNamespace ns;
        NETNS_OR_SKIP(ns);
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
        const bool entered = ns.run([&] {
            KamailioRun kamailio("panel", "s3cret");
            ASSERT_TRUE(kamailio.ready()) << kamailio.log();
            ZevLinkDeadline deadline { std::chrono::milliseconds(deadlineMs) };
            startRegistered(kamailio, deadline);
            ASSERT_FALSE(HasFatalFailure());
            body();
            stopZev(deadline);
        });
        EXPECT_TRUE(entered);
    }
    bool waitOutput(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (output().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(c_sipPollInterval);
        }
        return false;
    }
};
