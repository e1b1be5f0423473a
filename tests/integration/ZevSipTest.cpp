// The SIP telephone of zev, in a network namespace of the test's own (so
// that the panel's port 5060 is its alone): the SIP settings point it at
// Kamailio as registrar, the master simulator connects, the panel registers
// with digest; SIPp then calls the panel, the master hears
// "^PHN-INCOMING," with the caller, answers with "^PHN-ANSWER", and hears
// the call connect, held and hung up. With privacy set a call is refused 486
// unheard, without it the master's "^PHN-DECLINE" refuses it 486;
// a message-summary NOTIFY reaches the master as "^PHN-MSGWAITING,"; SIP
// switched on again re-registers through a removal first; the
// panel's own call through a SIPp proxy reports its progress; a watcher of
// the panel's presence is told it is busy; a phone offering many codecs rings.
#include "KamailioRun.h"
#include "SipStackFixture.h"
#include "ZevSipSupport.h"

#include "support/NetNamespace.h"
#include "support/RtpTestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <thread>

namespace {

// SIPp calls the panel as "Door" <sip:2001@...>, waits for the answer,
// takes the panel's hold and its BYE.
std::string callerScenario()
{
    const std::string offer = "v=0\n"
                              "o=sipp 1 1 IN IP4 [local_ip]\n"
                              "s=-\n"
                              "c=IN IP4 [local_ip]\n"
                              "t=0 0\n"
                              "m=audio 6000 RTP/AVP 0 101\n"
                              "a=rtpmap:0 PCMU/8000\n"
                              "a=rtpmap:101 telephone-event/8000\n";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"door\">\n"
        + sippCallerRequest("INVITE", 1, false, offer) + "<recv response=\"100\" optional=\"true\" />\n"
        + "<recv response=\"180\" />\n<recv response=\"200\" rrs=\"true\" />\n" + sippCallerRequest("ACK", 1, true, "")
        + "<recv request=\"INVITE\"><action><ereg regexp=\"a=sendonly\" search_in=\"body\" check_it=\"true\" "
          "assign_to=\"held\" /></action></recv>\n<Reference variables=\"held\" />\n"
        + sippCallerAnswer("200 OK", offer) + "<recv request=\"ACK\" />\n<recv request=\"BYE\" />\n"
        + sippCallerAnswer("200 OK", "") + "</scenario>\n";
}

// SIPp sends the panel one unsolicited NOTIFY of the voice-mail box.
std::string mailboxScenario()
{
    const std::string body = "Messages-Waiting: yes\nVoice-Message: 2/8 (0/1)\n";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"mwi\">\n"
           "<send retrans=\"500\"><![CDATA[\nNOTIFY sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
           "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
           "From: <sip:vm@[local_ip]:[local_port]>;tag=[pid]vm[call_number]\n"
           "To: <sip:panel@[remote_ip]:[remote_port]>\nCall-ID: [call_id]\nCSeq: 1 NOTIFY\n"
           "Contact: <sip:vm@[local_ip]:[local_port]>\nMax-Forwards: 70\nEvent: message-summary\n"
           "Subscription-State: active\nContent-Type: application/simple-message-summary\n"
           "Content-Length: [len]\n\n"
        + body + "]]></send>\n<recv response=\"200\" />\n</scenario>\n";
}

// An answer of SIPp as the proxy to the panel's last request; a dialog's
// first answers give the To its tag.
std::string proxyReply(const std::string& status, const std::string& extra, const std::string& body,
    const std::string& next = "", bool tag = true)
{
    std::string s = "<send" + (next.empty() ? std::string() : " next=\"" + next + "\"") + "><![CDATA[\nSIP/2.0 "
        + status + "\n[last_Via:]\n[last_From:]\n[last_To:]" + (tag ? ";tag=[pid]proxy[call_number]" : "")
        + "\n[last_Call-ID:]\n[last_CSeq:]\nContact: <sip:proxy@[local_ip]:[local_port]>\n" + extra;
    if (body.empty())
        return s + "Content-Length: 0\n\n]]></send>\n";
    return s + "Content-Type: application/sdp\nContent-Length: [len]\n\n" + body + "]]></send>\n";
}

std::string proxyAnswer(uint16_t mediaPort)
{
    return "v=0\no=sipp 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [local_ip]\nt=0 0\nm=audio " + std::to_string(mediaPort)
        + " RTP/AVP 0 101\na=rtpmap:0 PCMU/8000\na=rtpmap:101 telephone-event/8000\n";
}

// SIPp as the panel's proxy: every REGISTER (a call of its own to SIPp) is
// granted; the panel's call is answered after trying and ringing, and the
// panel's BYE too.
std::string proxyScenario(uint16_t mediaPort = 6002)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"proxy\">\n"
           "<recv request=\"REGISTER\" optional=\"true\" next=\"register\" />\n"
           "<recv request=\"INVITE\" />\n"
        + proxyReply("100 Trying", "", "") + "<pause milliseconds=\"700\" />\n" + proxyReply("180 Ringing", "", "")
        + "<pause milliseconds=\"700\" />\n" + proxyReply("200 OK", "", proxyAnswer(mediaPort))
        + "<recv request=\"ACK\" />\n<recv request=\"BYE\" />\n" + proxyReply("200 OK", "", "", "end")
        + "<label id=\"register\" />\n" + proxyReply("200 OK", "Expires: 3600\n", "")
        + "<label id=\"end\" />\n</scenario>\n";
}

// SIPp as the proxy of two calls of the panel: each is answered at once; the
// one that gets the panel's REFER accepts it, reports the transfer done
// (NOTIFY) and takes the panel's BYE, the other one only its BYE. A far end
// that leaves first sends its own BYE after the 202, and the NOTIFY after
// that BYE's answer (as twinkle does), or no NOTIFY at all.
enum class FarEnd { Stays, LeavesThenNotifies, LeavesSilently };

std::string transferProxyScenario(uint16_t mediaPort, FarEnd farEnd = FarEnd::Stays)
{
    const std::string cseq = farEnd == FarEnd::Stays ? "1" : "2";
    const std::string notify = "<send retrans=\"500\"><![CDATA[\nNOTIFY [next_url] SIP/2.0\n"
                               "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
                               "From:[$self]\nTo:[$panel]\nCall-ID: [call_id]\nCSeq: "
        + cseq
        + " NOTIFY\n"
          "Contact: <sip:proxy@[local_ip]:[local_port]>\nMax-Forwards: 70\nEvent: refer\n"
          "Subscription-State: terminated;reason=noresource\nContent-Type: message/sipfrag\n"
          "Content-Length: [len]\n\nSIP/2.0 200 Ok\n]]></send>\n<recv response=\"200\" />\n";
    const std::string farEndBye = "<send retrans=\"500\"><![CDATA[\nBYE [next_url] SIP/2.0\n"
                                  "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
                                  "From:[$self]\nTo:[$panel]\nCall-ID: [call_id]\nCSeq: 1 BYE\n"
                                  "Max-Forwards: 70\nContent-Length: 0\n\n]]></send>\n<recv response=\"200\" />\n";
    const std::string panelBye = "<recv request=\"BYE\" />\n" + proxyReply("200 OK", "", "", "end", false);
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"transfer\">\n"
           "<recv request=\"REGISTER\" optional=\"true\" next=\"register\" />\n"
           "<recv request=\"INVITE\" />\n"
        + proxyReply("200 OK", "", proxyAnswer(mediaPort))
        + "<recv request=\"ACK\" />\n"
          "<recv request=\"REFER\" optional=\"true\" next=\"refer\" rrs=\"true\">\n"
          "<action><ereg regexp=\".*\" search_in=\"hdr\" header=\"From:\" assign_to=\"panel\" />"
          "<ereg regexp=\".*\" search_in=\"hdr\" header=\"To:\" assign_to=\"self\" />"
          "<ereg regexp=\".*\" search_in=\"hdr\" header=\"Refer-To:\" assign_to=\"target\" /></action>\n"
          "</recv>\n"
        + panelBye + "<label id=\"refer\" />\n" + proxyReply("202 Accepted", "", "", "", false)
        + (farEnd == FarEnd::Stays                     ? notify + panelBye
                : farEnd == FarEnd::LeavesThenNotifies ? farEndBye + notify + "<nop next=\"end\" />\n"
                                                       : farEndBye + "<nop next=\"end\" />\n")
        + "<label id=\"register\" />\n" + proxyReply("200 OK", "Expires: 3600\n", "") + "<label id=\"end\" />\n"
        + "<Reference variables=\"target\" />\n</scenario>\n";
}

// SIPp calls the panel, which answers by itself, and asks it to call 2003
// instead (REFER); it takes the panel's progress reports (NOTIFY) until the
// final one and leaves its own call.
std::string referrerScenario(uint16_t mediaPort)
{
    const std::string offer = "v=0\no=sipp 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [local_ip]\nt=0 0\n"
                              "m=audio "
        + std::to_string(mediaPort) + " RTP/AVP 0 101\na=rtpmap:0 PCMU/8000\na=rtpmap:101 telephone-event/8000\n";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"referrer\">\n"
        + sippCallerRequest("INVITE", 1, false, offer) + "<recv response=\"100\" optional=\"true\" />\n"
        + "<recv response=\"180\" optional=\"true\" />\n<recv response=\"200\" rrs=\"true\" />\n"
        + sippCallerRequest("ACK", 1, true, "")
        + sippCallerRequest(
            "REFER", 2, true, "", "Refer-To: <sip:2003@127.0.0.1>\nReferred-By: <sip:2001@[local_ip]:[local_port]>\n")
        + "<recv response=\"202\" />\n<label id=\"progress\" />\n"
          "<recv request=\"NOTIFY\"><action><ereg regexp=\"SIP/2.0 200\" search_in=\"body\" check_it=\"false\" "
          "assign_to=\"final\" /></action></recv>\n"
        + sippCallerAnswer("200 OK", "") + "<nop next=\"left\" test=\"final\" />\n<nop next=\"progress\" />\n"
        + "<label id=\"left\" />\n" + sippCallerRequest("BYE", 3, true, "")
        + "<recv response=\"200\" />\n</scenario>\n";
}

// SIPp watches the panel's presence: it subscribes for the time given, takes
// the grant and the NOTIFY that says "busy", answers it and unsubscribes, or
// leaves the subscription to lapse.
std::string watcherScenario(const std::string& expires, bool unsubscribe)
{
    const std::string presence = "Event: presence\nAccept: application/pidf+xml\n";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"watcher\">\n"
        + sippCallerRequest("SUBSCRIBE", 1, false, "", presence + "Expires: " + expires + "\n")
        + "<recv response=\"200\" rrs=\"true\"><action><ereg regexp=\"Expires: " + expires
        + "\" search_in=\"msg\" check_it=\"true\" assign_to=\"granted\" /></action></recv>\n"
          "<recv request=\"NOTIFY\"><action>"
          "<ereg regexp=\"Subscription-State: active\" search_in=\"msg\" check_it=\"true\" assign_to=\"active\" />"
          "<ereg regexp=\"&lt;rpid:busy/&gt;\" search_in=\"body\" check_it=\"true\" assign_to=\"busy\" />"
          "</action></recv>\n"
        + sippCallerAnswer("200 OK", "")
        + (unsubscribe
                ? sippCallerRequest("SUBSCRIBE", 2, true, "", presence + "Expires: 0\n") + "<recv response=\"200\" />\n"
                : "")
        + "<Reference variables=\"granted,active,busy\" />\n</scenario>\n";
}

// SIPp ends a presence subscription the panel never granted (Expires 0 on
// a dialog of its own making), once per call it places.
std::string strayUnsubscribeScenario()
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"stray\">\n"
        + sippCallerRequest("SUBSCRIBE", 1, false, "", "Event: presence\nExpires: 0\n")
        + "<recv response=\"481\" />\n</scenario>\n";
}

// SIPp calls the panel offering the payload types with their rtpmap lines
// (PCMU among them or not) and takes the final answer it expects, which it
// acknowledges.
std::string manyCodecsScenario(bool pcmu, const std::string& status)
{
    std::string types, maps;
    for (int t = 96; t < 96 + 18; ++t) {
        types += " " + std::to_string(t);
        maps += "a=rtpmap:" + std::to_string(t) + " dyn" + std::to_string(t) + "/8000\n";
    }
    const std::string offer
        = "v=0\no=sipp 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [local_ip]\nt=0 0\nm=audio 6000 RTP/AVP 8"
        + std::string(pcmu ? " 0" : " 3") + types + "\n" + maps;
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"codecs\">\n"
        + sippCallerRequest("INVITE", 1, false, offer) + "<recv response=\"100\" optional=\"true\" />\n"
        + (status == "486" ? "<recv response=\"180\" />\n" : "") + "<recv response=\"" + status + "\" />\n"
        + "<send><![CDATA[\nACK sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
          "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
          "From: \"Door\" <sip:2001@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
          "To: <sip:panel@[remote_ip]:[remote_port]>[peer_tag_param]\nCall-ID: [call_id]\nCSeq: 1 ACK\n"
          "Max-Forwards: 70\nContent-Length: 0\n\n]]></send>\n</scenario>\n";
}

class ZevSip : public ZevSipTest {
protected:
    // A phone offering twenty codecs rings: the master hears of it, looks
    // at what it was told while the phone rings, and declines the call.
    void declineARingingCall(const std::function<void()>& whileRinging = {})
    {
        SippRun caller(manyCodecsScenario(true, "486"), { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        std::string seen;
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-INCOMING,Door,2001,0,.*)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << caller.messages() << output();
        if (whileRinging)
            whileRinging();
        command("^PHN-DECLINE,0");
        EXPECT_EQ(waitExit(caller, testDeadlineMs(15000)), 0) << caller.output() << caller.messages();
    }

    // zev registered through the transfer proxy (the far end leaving first
    // or not) makes two calls, and the master transfers the first to the
    // second; the body runs in the namespace after the transfer command.
    void masterTransfers(
        FarEnd farEnd, const std::function<void(RtpTestPeer& party, SippRun& proxy, ZevLinkDeadline& deadline)>& body)
    {
        NetNamespace ns;
        NETNS_OR_SKIP(ns);
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
        const bool entered = ns.run([&] {
            RtpTestPeer party("127.0.0.1");
            ASSERT_NE(party.port(), 0);
            SippRun proxy(transferProxyScenario(party.port(), farEnd), { "-m", "4", "-timeout", "150s" });
            ZevLinkDeadline deadline(std::chrono::milliseconds(200000));
            startWithSip(proxy.port(), deadline);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(20000))) << proxy.messages() << output();
            std::string seen;
            for (const char* call : { "^PHN-CALL,2004", "^PHN-CALL,2005" }) {
                const std::string line = call[13] == '4' ? "0" : "1";
                command(call);
                EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,)" + line), testDeadlineMs(10000), &seen))
                    << call << ", last: " << seen << "\n"
                    << proxy.messages();
            }
            command("^PHN-TRANSFER,0,1");
            body(party, proxy, deadline);
        });
        EXPECT_TRUE(entered);
    }

    // The master hangs up the second call; the far ends get the count of
    // BYEs of the panel's given.
    void hangUpTheSecondCall(SippRun& proxy, int byes)
    {
        std::string seen;
        command("^PHN-HANGUP,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,1)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages();
        const auto ended = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (Clock::now() < ended && proxy.received("BYE sip:proxy@127.0.0.1") < byes)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_EQ(proxy.received("BYE sip:proxy@127.0.0.1"), byes) << proxy.messages() << output();
    }

    // zev registered through a SIPp proxy, in a namespace of its own, with
    // the audio ends of a caller and of a party it refers the panel to; the
    // body runs in the namespace.
    void throughReferProxy(
        const std::function<void(RtpTestPeer& caller, RtpTestPeer& target, SippRun& proxy, ZevLinkDeadline& deadline)>&
            body)
    {
        NetNamespace ns;
        NETNS_OR_SKIP(ns);
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
        const bool entered = ns.run([&] {
            RtpTestPeer caller("127.0.0.1");
            RtpTestPeer target("127.0.0.1");
            ASSERT_NE(caller.port(), 0);
            ASSERT_NE(target.port(), 0);
            SippRun proxy(proxyScenario(target.port()), { "-m", "4", "-timeout", "90s" });
            ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
            startWithSip(proxy.port(), deadline);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(20000))) << proxy.messages() << output();
            body(caller, target, proxy, deadline);
        });
        EXPECT_TRUE(entered);
    }
};

// A phone offering twenty codecs reaches the master, which declines it; one
// whose codecs the panel has none of is refused 488 unheard.
TEST_F(ZevSip, ACallerOfferingManyCodecsRingsAndOneWithoutAUsableOneIsRefused)
{
    registeredInNamespace(90000, [&] {
        declineARingingCall();

        SippRun refused(manyCodecsScenario(false, "488"), { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        EXPECT_EQ(waitExit(refused, testDeadlineMs(15000)), 0) << refused.output() << refused.messages();
        EXPECT_EQ(count("INCOMING CALL"), 1) << "the refused call is not heard\n" << output();
    });
}

// The project names the telephone's port: the call's reports go out there.
TEST_F(ZevSip, AnIncomingCallIsReportedOnTheProjectsTelephonePort)
{
    const std::string project = "/opt/qel/user/QELPanel/prj.leq";
    std::string text = sysroot.read(project);
    const std::string setup = "<panelSetup>";
    const std::size_t at = text.find(setup);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + setup.size(), "\n    <voipCommandPort>2</voipCommandPort>");
    sysroot.write(project, text);
    registeredInNamespace(90000,
        [&] { declineARingingCall([&] { EXPECT_EQ(master->ask("master-last name=Command_DM").number("port"), 2); }); });
}

TEST_F(ZevSip, AWatcherIsToldThePanelIsBusyAndItsLineIsFreeAgainOnceItLeaves)
{
    registeredInNamespace(90000, [&] {
        SippRun watcher(watcherScenario("600", true), { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        EXPECT_EQ(waitExit(watcher, testDeadlineMs(25000)), 0) << watcher.output() << watcher.messages() << output();
        EXPECT_EQ(count("INCOMING SUBSCRIBE connid=2"), 1) << "a watcher leaves the lines of calls free\n" << output();
        std::string seen;
        command("?PHN-LINESTATE");
        EXPECT_TRUE(
            waitCommand(std::regex(R"(\^PHN-LINESTATE,0,IDLE,1,IDLE,2,IDLE,SIP,panel)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << output();

        // One that stops refreshing lapses at the end of its grant.
        SippRun gone(watcherScenario("2", false), { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        EXPECT_EQ(waitExit(gone, testDeadlineMs(25000)), 0) << gone.output() << gone.messages() << output();
        EXPECT_TRUE(waitOutput("ZTSIP_LOCAL_STATUS_WATCHER_LAPSED: Subscription ENDED connid=2", testDeadlineMs(15000)))
            << output();
    });
}

// Three datagrams that end subscriptions nobody had are refused and leave
// the panel free: the next call still rings.
TEST_F(ZevSip, StrayUnsubscribesAreRefusedAndTheNextCallStillRings)
{
    registeredInNamespace(90000, [&] {
        SippRun stray(strayUnsubscribeScenario(), { "127.0.0.1:5060", "-m", "3", "-timeout", "20s" });
        EXPECT_EQ(waitExit(stray, testDeadlineMs(25000)), 0) << stray.output() << stray.messages() << output();
        EXPECT_EQ(count("INCOMING SUBSCRIBE"), 0) << output();
        declineARingingCall();
    });
}

TEST_F(ZevSip, RegistersWithTheRegistrarAndTheMasterAnswersAnIncomingCall)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    const bool entered = ns.run([&] {
        KamailioRun kamailio("panel", "s3cret");
        ASSERT_TRUE(kamailio.ready()) << kamailio.log();
        ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
        startWithSip(kamailio.port(), deadline);
        ASSERT_FALSE(HasFatalFailure());

        // The master's connection restarts the SIP service, which registers.
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        while (Clock::now() < end && kamailio.log().find("ACCEPTED") == std::string::npos)
            std::this_thread::sleep_for(c_sipPollInterval);
        ASSERT_NE(kamailio.log().find("ACCEPTED"), std::string::npos) << kamailio.log() << output();
        EXPECT_NE(kamailio.log().find("CHALLENGE"), std::string::npos) << "digest first";
        // The password never reaches the log.
        EXPECT_EQ(output().find("s3cret"), std::string::npos);

        SippRun sipp(callerScenario(), { "127.0.0.1:5060", "-m", "1", "-timeout", "40s" });
        std::string seen;
        EXPECT_TRUE(waitCommand(
            std::regex(R"(\^PHN-INCOMING,Door,2001,0,\d+/\d+/\d{4} \d\d:\d\d:\d\d)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << sipp.output() << output();
        command("^PHN-ANSWER,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,0)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << sipp.messages();
        // Hold sends the caller a re-INVITE that only sends; then the panel
        // hangs up.
        command("^PHN-HOLD,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,HOLD,0)"), testDeadlineMs(10000), &seen)) << "last: " << seen;
        // The caller's answer restarts the streams and is acknowledged in
        // the same pass: only then the hang-up, or its BYE could overtake
        // the ACK.
        const auto held = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
        while (Clock::now() < held && count("ztapp_media_start") < 2)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_EQ(count("ztapp_media_start"), 2) << output();
        command("^PHN-HANGUP,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << sipp.messages();
        EXPECT_EQ(waitExit(sipp, testDeadlineMs(15000)), 0) << sipp.output() << sipp.messages() << output();

        // The agent's removal of its registration does not hold up the end.
        zev->signal(SIGTERM);
        EXPECT_NE(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), -1) << output();
        deadline.watch(0);
    });
    EXPECT_TRUE(entered);
}

TEST_F(ZevSip, PrivacyRefusesCallsUnheardDeclineRejectsAndTheMailboxAndLinesAreReported)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    const bool entered = ns.run([&] {
        KamailioRun kamailio("panel", "s3cret");
        ASSERT_TRUE(kamailio.ready()) << kamailio.log();
        ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
        startWithSip(kamailio.port(), deadline);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(20000))) << kamailio.log() << output();

        std::string seen;
        command("?PHN-LINESTATE");
        EXPECT_TRUE(
            waitCommand(std::regex(R"(\^PHN-LINESTATE,0,IDLE,1,IDLE,2,IDLE,SIP,panel)"), testDeadlineMs(10000), &seen))
            << "last: " << seen;

        SippRun mailbox(mailboxScenario(), { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-MSGWAITING,1,2,8,0,1)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << mailbox.messages();

        command("^PHN-PRIVACY,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-PRIVACY,1)"), testDeadlineMs(10000), &seen)) << "last: " << seen;
        const std::string busy = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"busy\">\n"
            + callerScenario().substr(callerScenario().find("<send"),
                callerScenario().find("<recv response=\"180\"") - callerScenario().find("<send"))
            + "<recv response=\"486\" />\n"
              "<send><![CDATA[\nACK sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
              "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
              "From: \"Door\" <sip:2001@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
              "To: <sip:panel@[remote_ip]:[remote_port]>[peer_tag_param]\nCall-ID: [call_id]\nCSeq: 1 ACK\n"
              "Max-Forwards: 70\nContent-Length: 0\n\n]]></send>\n</scenario>\n";
        SippRun caller(busy, { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
        while (Clock::now() < end && caller.poll() < 0)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_EQ(caller.poll(), 0) << caller.output() << caller.messages();
        EXPECT_EQ(output().find("Incoming Call from"), std::string::npos) << "the master is not told";

        // Without privacy the call rings; the master declines it.
        command("^PHN-PRIVACY,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-PRIVACY,0)"), testDeadlineMs(10000), &seen)) << "last: " << seen;
        std::string ringing = busy;
        ringing.insert(ringing.find("<recv response=\"486\""), "<recv response=\"180\" />\n");
        SippRun declined(ringing, { "127.0.0.1:5060", "-m", "1", "-timeout", "20s" });
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-INCOMING,Door,2001,0,.*)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << declined.messages() << output();
        command("^PHN-DECLINE,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,REJECTED,0)"), testDeadlineMs(10000), &seen))
            << "last: " << seen;
        const auto declineEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
        while (Clock::now() < declineEnd && declined.poll() < 0)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_EQ(declined.poll(), 0) << declined.output() << declined.messages();

        // Switching SIP on again while registered removes the registration
        // first; the service is rebuilt once the registrar confirms, and
        // registers anew.
        command("^PHN-SETUP-ENABLE");
        EXPECT_TRUE(waitOutput("Config initialization complete", testDeadlineMs(15000))) << kamailio.log() << output();
        const auto again = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
        auto registrations = [&] {
            const std::string text = output();
            int n = 0;
            for (std::size_t at = text.find("REGISTRATION COMPLETE"); at != std::string::npos;
                 at = text.find("REGISTRATION COMPLETE", at + 1))
                ++n;
            return n;
        };
        while (Clock::now() < again && registrations() < 2)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_EQ(registrations(), 2) << kamailio.log() << output();

        zev->signal(SIGTERM);
        EXPECT_NE(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), -1) << output();
        deadline.watch(0);
    });
    EXPECT_TRUE(entered);
}

TEST_F(ZevSip, ThePanelsOwnCallReportsItsProgressAndHangsUp)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    const bool entered = ns.run([&] {
        SippRun proxy(proxyScenario(), { "-m", "4", "-timeout", "60s" });
        ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
        startWithSip(proxy.port(), deadline);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(20000))) << proxy.messages() << output();

        std::string seen;
        // A dial string that would end the request line is refused.
        command("^PHN-CALL,2002\r\nX-Evil: 1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,ERROR)"), testDeadlineMs(10000), &seen)) << "last: " << seen;

        command("^PHN-CALL,2002");
        for (const char* word : { "TRYING", "RINGING", "CONNECTED" })
            EXPECT_TRUE(
                waitCommand(std::regex(std::string(R"(\^PHN-CALL,)") + word + ",0"), testDeadlineMs(10000), &seen))
                << word << ", last: " << seen << "\n"
                << proxy.messages();
        command("^PHN-HANGUP,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages();
        EXPECT_EQ(proxy.received("INVITE sip:2002@127.0.0.1"), 1) << proxy.messages();
        EXPECT_EQ(proxy.messages().find("X-Evil"), std::string::npos);
        EXPECT_EQ(count("ZtSipUserAgent::MakeCall refused the dial string: control character 0x0d at position 4"), 1)
            << output();

        // A dial string that names its own address and port is called there.
        command("^PHN-CALL,sip:alice@127.0.0.1:5070");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,0)"), testDeadlineMs(10000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages() << output();
        EXPECT_EQ(proxy.received("INVITE sip:alice@127.0.0.1:5070 SIP/2.0"), 1) << proxy.messages();

        zev->signal(SIGTERM);
        EXPECT_NE(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), -1) << output();
        deadline.watch(0);
    });
    EXPECT_TRUE(entered);
}

// With auto-answer on, the panel answers a caller by itself and follows its
// REFER: the call to the referred party goes through the proxy, the
// referrer hears its progress, and the audio goes to the new party.
TEST_F(ZevSip, AnAutoAnsweredCallerTransfersThePanelToAnotherParty)
{
    throughReferProxy([&](RtpTestPeer& caller, RtpTestPeer& target, SippRun& proxy, ZevLinkDeadline& deadline) {
        std::string seen;
        command("^PHN-AUTOANSWER,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-AUTOANSWER,1)"), testDeadlineMs(10000), &seen)) << "last: " << seen;

        SippRun referrer(referrerScenario(caller.port()), { "127.0.0.1:5060", "-m", "1", "-timeout", "60s" });
        EXPECT_TRUE(caller.receiveType(0, testDeadlineMs(15000))) << "the answered call carries no audio\n"
                                                                  << referrer.messages() << output();
        auto moved = target.receiveType(0, testDeadlineMs(20000));
        ASSERT_TRUE(moved) << "no audio to the referred party\n" << proxy.messages() << referrer.messages() << output();
        EXPECT_EQ(moved->tos, 0xB8);
        EXPECT_EQ(waitExit(referrer, testDeadlineMs(20000)), 0) << referrer.output() << referrer.messages();
        EXPECT_EQ(proxy.received("INVITE sip:2003@127.0.0.1"), 1) << proxy.messages();
        EXPECT_TRUE(std::regex_search(proxy.messages(), std::regex("Referred-By: +<sip:2001@"))) << proxy.messages();
        // The new call names the panel's own contact, where the new party's
        // BYE reaches it, not the REFER's To.
        const std::string messages = proxy.messages();
        const std::size_t invite = messages.find("INVITE sip:2003@");
        ASSERT_NE(invite, std::string::npos) << messages;
        std::smatch contact;
        const std::string inviteText = messages.substr(invite, messages.find("\n\n", invite) - invite);
        std::smatch registered;
        ASSERT_TRUE(std::regex_search(inviteText, contact, std::regex("Contact: *<?([^>;\r\n]+)"))) << inviteText;
        ASSERT_TRUE(std::regex_search(messages, registered, std::regex("REGISTER [\\s\\S]*?Contact: *<?([^>;\r\n]+)")))
            << messages;
        EXPECT_EQ(contact[1].str(), registered[1].str()) << "not the REFER's To\n" << inviteText;

        // The referrer's leaving does not end the new call; the master's
        // hang-up does.
        EXPECT_TRUE(target.receiveType(0, testDeadlineMs(10000))) << output();
        command("^PHN-HANGUP,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,1)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages();
        const auto quiet = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
        while (Clock::now() < quiet && target.receive(600)) { }
        EXPECT_FALSE(target.receive(600)) << "the call went on after the hang-up";

        stopZev(deadline);
    });
}

// A caller that the master answered may transfer the panel as well: the
// REFER is accepted and the referred party called.
TEST_F(ZevSip, ACallerTheMasterAnsweredTransfersThePanelToo)
{
    throughReferProxy([&](RtpTestPeer& caller, RtpTestPeer&, SippRun& proxy, ZevLinkDeadline& deadline) {
        SippRun referrer(referrerScenario(caller.port()), { "127.0.0.1:5060", "-m", "1", "-timeout", "60s" });
        std::string seen;
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-INCOMING,Door,2001,0,.*)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << referrer.messages() << output();
        command("^PHN-ANSWER,0");
        EXPECT_EQ(waitExit(referrer, testDeadlineMs(30000)), 0) << referrer.output() << referrer.messages() << output();
        EXPECT_EQ(proxy.received("INVITE sip:2003@127.0.0.1"), 1) << proxy.messages();
        command("^PHN-HANGUP,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,1)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages();
        stopZev(deadline);
    });
}

} // namespace

namespace {

// The master has the panel make two calls and transfer the first to the
// second: the first party gets a REFER to the second's contact that replaces
// the second call and reports it done, and the panel leaves the first call;
// the second call and its audio go on.
TEST_F(ZevSip, TheMastersTransferRefersTheFirstCallToTheSecond)
{
    masterTransfers(FarEnd::Stays, [&](RtpTestPeer& party, SippRun& proxy, ZevLinkDeadline& deadline) {
        std::string seen;
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages() << output();
        EXPECT_EQ(proxy.received("REFER sip:proxy@127.0.0.1"), 1) << proxy.messages();
        // Heard once the far end's NOTIFY told of the answered call.
        EXPECT_EQ(count("TransferReport sending ^PHN-TRANSFERRED,1 "), 1) << output();
        const std::string messages = proxy.messages();
        std::smatch callId;
        // The second call's Call-ID, escaped into the Refer-To's Replaces.
        const std::size_t second = messages.find("INVITE sip:2005@");
        ASSERT_NE(second, std::string::npos) << messages;
        const std::string afterSecond = messages.substr(second);
        ASSERT_TRUE(std::regex_search(afterSecond, callId, std::regex("Call-ID: ([^\r\n]+)")));
        EXPECT_TRUE(std::regex_search(messages,
            std::regex("Refer-To: <?sip:proxy@127.0.0.1[^\r\n]*\\?Replaces=" + callId[1].str() + "%3Bfrom-tag%3D")))
            << messages;

        // The second call still carries audio; the master ends it. Both
        // parties got the panel's BYE: the first once the transfer was done,
        // the second at the hang-up.
        EXPECT_TRUE(party.receiveType(0, testDeadlineMs(10000))) << output();
        hangUpTheSecondCall(proxy, 2);
        stopZev(deadline);
    });
}

// The far end of the transferred call leaves before its final NOTIFY (its
// BYE right after the 202, as twinkle does): the BYE ends the call, not the
// transfer, and the master hears "^PHN-TRANSFERRED," once that NOTIFY tells
// of the answered call.
TEST_F(ZevSip, ATransferWhoseFarEndLeavesBeforeItsNotifyIsReportedDone)
{
    masterTransfers(FarEnd::LeavesThenNotifies, [&](RtpTestPeer&, SippRun& proxy, ZevLinkDeadline& deadline) {
        std::string seen;
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-TRANSFERRED,1)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages() << output();
        EXPECT_EQ(count("TransferReport sending ^PHN-TRANSFERRED,1 "), 1) << output();
        EXPECT_EQ(count("TransferReport sending ^PHN-CALL,ERROR"), 0) << output();
        EXPECT_EQ(count("ZTSIP_METHOD_BYE: >>> DISCONNECTED connId=0 "), 1) << output();
        // The first call got no BYE of the panel's, its far end having ended it.
        hangUpTheSecondCall(proxy, 1);
        stopZev(deadline);
    });
}

// A far end that leaves and never sends its final NOTIFY: once the wait for
// it is over (a minute) the master hears the transfer failed, and the line
// is free again.
TEST_F(ZevSip, ATransferWhoseFarEndLeavesWithoutANotifyIsReportedFailedInTime)
{
    masterTransfers(FarEnd::LeavesSilently, [&](RtpTestPeer&, SippRun& proxy, ZevLinkDeadline& deadline) {
        ask("net-keepalive interval=5000");
        EXPECT_TRUE(waitOutput("waits for the transfer's final NOTIFY", testDeadlineMs(15000))) << output();
        std::string seen;
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,ERROR)"), testDeadlineMs(90000), &seen))
            << "last: " << seen << "\n"
            << proxy.messages() << output();
        EXPECT_EQ(count("TransferReport sending ^PHN-TRANSFERRED"), 0) << output();
        EXPECT_EQ(count("ended without its final NOTIFY"), 1) << output();
        hangUpTheSecondCall(proxy, 1);
        stopZev(deadline);
    });
}

} // namespace
