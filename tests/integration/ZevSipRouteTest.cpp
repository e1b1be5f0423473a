// zev's SIP calls behind Kamailio as a record-routing proxy, with SIPp as
// the far end of the panel's calls: every request inside a call goes along
// the proxy's Route (the proxy refuses one without it), the far end's BYE
// reaches the panel, a transfer the far end refuses is reported to the
// master as failed, and a registrar that refuses the panel restarts its SIP
// service only once no call is up.
#include "KamailioRun.h"
#include "SipStackFixture.h"
#include "ZevSipSupport.h"

#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>

namespace {

constexpr const char* c_proxyAddress = "127.0.0.2";

// An answer of SIPp to the request it got last; the first one gives the
// dialog its tag and hands the proxy's Record-Route back.
std::string farAnswer(const std::string& status, bool withSdp, bool first = false)
{
    std::string s = "<send><![CDATA[\nSIP/2.0 " + status + "\n[last_Via:]\n"
        + (first ? "[last_Record-Route:]\n[last_From:]\n[last_To:];tag=[pid]far[call_number]\n"
                 : "[last_From:]\n[last_To:]\n")
        + "[last_Call-ID:]\n[last_CSeq:]\nContact: <sip:far@[local_ip]:[local_port]>\n";
    if (!withSdp)
        return s + "Content-Length: 0\n\n]]></send>\n";
    return s
        + "Content-Type: application/sdp\nContent-Length: [len]\n\nv=0\no=sipp 1 1 IN IP4 [local_ip]\ns=-\n"
          "c=IN IP4 [local_ip]\nt=0 0\nm=audio 6000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n]]></send>\n";
}

// SIPp as the far end of each call the panel makes through the proxy: it
// answers; a REFER is declined and the panel's BYE taken; a hold re-INVITE
// is answered and then SIPp hangs up itself, along the proxy's route.
std::string farEndScenario()
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"far\">\n"
           "<recv request=\"INVITE\" rrs=\"true\">\n"
           "<action><ereg regexp=\".*\" search_in=\"hdr\" header=\"From:\" assign_to=\"panel\" />"
           "<ereg regexp=\".*\" search_in=\"hdr\" header=\"To:\" assign_to=\"self\" /></action>\n</recv>\n"
        + farAnswer("200 OK", true, true)
        + "<recv request=\"ACK\" />\n"
          "<recv request=\"REFER\" optional=\"true\" next=\"refer\" />\n"
          "<recv request=\"BYE\" optional=\"true\" next=\"bye\" />\n"
          "<recv request=\"INVITE\" />\n"
        + farAnswer("200 OK", true)
        + "<recv request=\"ACK\" />\n"
          "<send retrans=\"500\"><![CDATA[\nBYE [next_url] SIP/2.0\n"
          "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n[routes]\n"
          "From:[$self];tag=[pid]far[call_number]\nTo:[$panel]\nCall-ID: [call_id]\nCSeq: 1 BYE\n"
          "Max-Forwards: 70\nContent-Length: 0\n\n]]></send>\n"
          "<recv response=\"200\" next=\"end\" />\n"
          "<label id=\"refer\" />\n"
        + farAnswer("603 Decline", false) + "<recv request=\"BYE\" />\n<label id=\"bye\" />\n"
        + farAnswer("200 OK", false) + "<label id=\"end\" />\n<Reference variables=\"panel,self\" />\n</scenario>\n";
}

class ZevSipRoute : public ZevSipTest {
protected:
    void call(const std::string& number, int line, const SippRun& far, const KamailioRun& proxy)
    {
        std::string seen;
        command("^PHN-CALL," + number);
        EXPECT_TRUE(
            waitCommand(std::regex(R"(\^PHN-CALL,CONNECTED,)" + std::to_string(line)), testDeadlineMs(15000), &seen))
            << number << ", last: " << seen << "\n"
            << far.messages() << proxy.log() << output();
    }
    // The body runs in a network namespace of the test's own with the proxy
    // and the far end.
    void behindProxy(bool refuseRegister, const std::function<void(SippRun&, KamailioRun&)>& body)
    {
        NetNamespace ns;
        NETNS_OR_SKIP(ns);
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
        const bool entered = ns.run([&] {
            SippRun far(farEndScenario(), { "-m", "2", "-timeout", "90s" });
            KamailioRun proxy(KamailioRun::Proxy { c_proxyAddress, far.port(), refuseRegister });
            ASSERT_TRUE(proxy.ready()) << proxy.log();
            ZevLinkDeadline deadline { std::chrono::milliseconds(150000) };
            startWithSip(5060, deadline, c_proxyAddress);
            ASSERT_FALSE(HasFatalFailure());
            body(far, proxy);
            stopZev(deadline);
        });
        EXPECT_TRUE(entered);
    }
};

// Two calls through the proxy; the master transfers the first to the
// second, which the far end declines: the REFER got there along the route,
// the master hears the failure and not "^PHN-TRANSFERRED", and both calls
// stay up. The far end then hangs up the second call, and the master the
// first: each BYE reaches the other side through the proxy.
TEST_F(ZevSipRoute, RequestsInsideACallFollowTheProxysRouteAndARefusedTransferIsReported)
{
    behindProxy(false, [&](SippRun& far, KamailioRun& proxy) {
        ASSERT_TRUE(waitOutput("REGISTRATION COMPLETE", testDeadlineMs(20000))) << proxy.log() << output();
        call("2004", 0, far, proxy);
        call("2005", 1, far, proxy);
        std::string seen;
        command("^PHN-TRANSFER,0,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,ERROR)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << far.messages() << proxy.log() << output();
        EXPECT_EQ(far.received("REFER sip:far@127.0.0.1"), 1) << "the REFER went along the route\n" << proxy.log();
        EXPECT_EQ(count("^PHN-TRANSFERRED"), 0) << output();

        // The second call is held: SIPp answers and hangs up.
        command("^PHN-HOLD,1");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,1)"), testDeadlineMs(15000), &seen))
            << "the far end's BYE did not reach the panel; last: " << seen << "\n"
            << far.messages() << proxy.log();
        command("^PHN-HANGUP,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "last: " << seen << "\n"
            << far.messages() << proxy.log();
        EXPECT_EQ(waitExit(far, testDeadlineMs(15000)), 0) << far.output() << far.messages();
        EXPECT_EQ(proxy.log().find("NO ROUTE"), std::string::npos) << proxy.log();
    });
}

// The registrar refuses the panel: the service is made again every five
// seconds, but not while the master's call is up; once it is hung up, the
// panel tries again.
TEST_F(ZevSipRoute, ARefusedRegistrationRestartsOnlyOnceNoCallIsUp)
{
    behindProxy(true, [&](SippRun& far, KamailioRun& proxy) {
        const std::string refused = "SIP registration of panel refused: 403";
        ASSERT_TRUE(waitOutput(refused, testDeadlineMs(20000))) << proxy.log() << output();
        call("2004", 0, far, proxy);
        ASSERT_TRUE(
            waitOutput("the retry of the refused registration waits until no call is up", testDeadlineMs(20000)))
            << "the restart went on during the call\n"
            << output();
        const int before = count(refused);
        std::string seen;
        command("^PHN-HANGUP,0");
        EXPECT_TRUE(waitCommand(std::regex(R"(\^PHN-CALL,DISCONNECTED,0)"), testDeadlineMs(15000), &seen))
            << "the call was lost; last: " << seen << "\n"
            << far.messages() << proxy.log() << output();
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        while (Clock::now() < end && count(refused) == before)
            std::this_thread::sleep_for(c_sipPollInterval);
        EXPECT_GT(count(refused), before) << "no restart after the call\n" << output();
        far.stop();
    });
}

} // namespace
