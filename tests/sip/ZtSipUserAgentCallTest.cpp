// The user agent with its service, inside a network namespace of its own
// (the service takes port 5060 of the panel's address, here 127.0.0.1 of
// the namespace's loopback): what it logs of each message it sends.
#include "SipServiceSlots.h"
#include "SipUdpPeer.h"

#include "core/App.h"
#include "core/IRtpStreamManager.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "sip/ZtSipUserAgent.h"
#include "support/CategoryLogLines.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/NetNamespace.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class SipPhal : public FakePhal {
public:
    bool supportsSip() override { return true; }
    const char* getActiveInterfaceName() override { return "lo"; }
};

// The call media path: the streams it was asked to start.
class StreamRecorder : public IRtpStreamManager {
public:
    int startStream(uint32_t address, int, int, int, int, const char*) override
    {
        in_addr ip {};
        ip.s_addr = address;
        started.push_back(inet_ntoa(ip));
        return 0;
    }
    bool EndStream(const char*) override { return false; }
    void modifyCommand(const char*, int, int, int, int, int) override { }
    void DtmfSend(int, int, int) override { }
    bool isCallActive() override { return false; }

    std::vector<std::string> started;
};

std::string incomingInvite(uint16_t port)
{
    const std::string at = "127.0.0.1:" + std::to_string(port);
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                            "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
    return "INVITE sip:panel@127.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP "
        + at
        + ";branch=z9hG4bK-door-1\r\n"
          "Max-Forwards: 70\r\n"
          "From: \"Door\" <sip:2001@"
        + at
        + ">;tag=door\r\n"
          "To: <sip:panel@127.0.0.1>\r\n"
          "Call-ID: door-call@127.0.0.1\r\n"
          "CSeq: 1 INVITE\r\n"
          "Contact: <sip:2001@"
        + at
        + ">\r\n"
          "Content-Type: application/sdp\r\n"
          "Content-Length: "
        + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

class ZtSipUserAgentCall : public SysRootTest {
protected:
    void SetUp() override
    {
        if (!ns.ok())
            GTEST_SKIP() << ns.reason();
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
        m_previous = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
    }
    void TearDown() override
    {
        if (!ns.ok())
            return;
        PHALKeeper::getInstance()->setPhal(m_previous);
        LocalInfo::getInstance()->setSipEnabled(0);
    }

    // The settings of a line registering as "panel" at the peer.
    static void useProxy(const SipUdpPeer& proxy)
    {
        LocalInfo* settings = LocalInfo::getInstance();
        settings->setSipEnabled(1);
        settings->setSipProxyAddress(GfString("127.0.0.1"));
        settings->setSipPortNumber(proxy.port());
        settings->setSipUserName(GfString("panel"));
    }

    NetNamespace ns;
    SipPhal phal;
    SipServiceSlots slots;

private:
    PHAL* m_previous = nullptr;
};

} // namespace

TEST_F(ZtSipUserAgentCall, EachSendIsLoggedWithItsStatusContactAndDialog)
{
    bool entered = ns.run([&] {
        SipUdpPeer proxy;
        useProxy(proxy);
        CategoryLogLines lines("sip");
        ZtSipUserAgent agent { slots.services() };
        agent.ConfigUpdate();
        ASSERT_NE(agent.service(), nullptr) << lines.text();

        // The panel's own call.
        int id = -1;
        ASSERT_EQ(agent.MakeCall("2002", 1, &id), 2);
        EXPECT_EQ(id, 0);
        EXPECT_TRUE(lines.contains("ZTAPP SEND msg: connid=0  method=INVITE  arg1=sip:2002@127.0.0.1"));
        EXPECT_TRUE(lines.contains("ZTAPP_SEND: connId=0  dialog_context=0\n")) << "no dialog yet";
        EXPECT_TRUE(lines.contains(" USING Contact=sip:panel@127.0.0.1 <<<"));
        EXPECT_TRUE(lines.contains("SEND msg: connId=0  method=INVITE\n"));

        // A call from the door rings on the next line: its 180 names its
        // status.
        proxy.sendTo(5060, incomingInvite(proxy.port()));
        EXPECT_TRUE(eventually([&] { return lines.contains("SEND msg: connId=1  method=RESPONSE  status_code=180"); }))
            << lines.text();
        EXPECT_TRUE(lines.contains("ZTAPP SEND msg: connid=1  method=RESPONSE  arg1=  arg2=  status_code=180"));
        EXPECT_TRUE(lines.contains("ZTAPP_SEND: connId=1  dialog_context=")) << "the call's dialog";
        agent.shutdown();
    });
    EXPECT_TRUE(entered);
}

struct ResolverRow {
    const char* name;
    const char* resolvConf;
    const char* dnsServer;
    bool started;
    std::vector<std::string> logged;
};

void PrintTo(const ResolverRow& row, std::ostream* os)
{
    *os << row.name;
}

class ZtSipUserAgentResolver : public ZtSipUserAgentCall, public ::testing::WithParamInterface<ResolverRow> { };

// The line's name server from the resolver configuration. The stack speaks
// IPv4: an IPv6 server listed first is passed over for the first IPv4 one.
// One the stack cannot use fails the service's creation, which is reported
// as fatal: nothing registers until the next restart.
TEST_P(ZtSipUserAgentResolver, NameServerOfTheLine)
{
    const ResolverRow& row = GetParam();
    sysroot.write("/etc/resolv.conf", row.resolvConf);
    bool entered = ns.run([&] {
        SipUdpPeer proxy;
        useProxy(proxy);
        CategoryLogLines lines("sip");
        ZtSipUserAgent agent { slots.services() };
        agent.ConfigUpdate();
        EXPECT_STREQ(agent.dnsServer(), row.dnsServer);
        EXPECT_EQ(agent.service() != nullptr, row.started);
        for (const std::string& line : row.logged)
            EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.text();
        agent.shutdown();
    });
    EXPECT_TRUE(entered);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZtSipUserAgentResolver,
    ::testing::Values(ResolverRow { "FirstIpv4ServerAfterAnIpv6One",
                          "search example\nnameserver fe80::1\nnameserver 127.0.0.53\n", "127.0.0.53", true, {} },
        ResolverRow { "UnusableServerFailsTheServiceFatally", "nameserver 127.0.0.256\n", "127.0.0.256", false,
            { "Failed to create service: result: 40", "!!!FATAL ERR: " } }),
    [](const ::testing::TestParamInfo<ResolverRow>& i) { return i.param.name; });

// A direct media call while the line is up leaves the line as it
// registered: a setting changed since (the user name) waits for the next
// restart, so the line's next request still names the registered contact
// and user.
TEST_F(ZtSipUserAgentCall, ADirectMediaCallLeavesTheLineAsItRegistered)
{
    StreamRecorder media;
    slots.callAudio = &media;
    bool entered = ns.run([&] {
        SipUdpPeer proxy;
        useProxy(proxy);
        CategoryLogLines lines("sip");
        ZtSipUserAgent agent { slots.services() };
        agent.ConfigUpdate();
        ASSERT_NE(agent.service(), nullptr) << lines.text();
        LocalInfo::getInstance()->setSipUserName(GfString("renamed"));

        agent.Call("127.0.0.2", 40000, 40001, 0);
        EXPECT_EQ(media.started, std::vector<std::string> { "127.0.0.2" });

        int id = -1;
        ASSERT_EQ(agent.MakeCall("2002", 1, &id), 2);
        std::string invite;
        EXPECT_TRUE(eventually([&] {
            for (const std::string& text : proxy.drain())
                if (text.rfind("INVITE ", 0) == 0)
                    invite = text;
            return !invite.empty();
        })) << lines.text();
        EXPECT_NE(invite.find("<sip:panel@127.0.0.1>"), std::string::npos) << invite;
        EXPECT_EQ(invite.find("renamed"), std::string::npos) << invite;
        agent.shutdown();
    });
    EXPECT_TRUE(entered);
}

// A call placed while a restart waits for the registrar to confirm the old
// registration's removal lives in the old service: the confirmation does
// not drop it unheard, and the new service registers once it is over.
TEST_F(ZtSipUserAgentCall, ACallPlacedDuringTheRemovalOutlivesItAndTheLineRegistersAfter)
{
    bool entered = ns.run([&] {
        SipUdpPeer proxy;
        useProxy(proxy);
        CategoryLogLines lines("sip");
        ZtSipUserAgent agent { slots.services() };
        // The next request of the method the peer gets.
        std::vector<std::string> got;
        auto next = [&](const std::string& method) {
            std::string found;
            eventually([&] {
                for (const std::string& text : proxy.drain())
                    got.push_back(text);
                for (auto it = got.begin(); it != got.end(); ++it)
                    if (it->rfind(method + " ", 0) == 0) {
                        found = *it;
                        got.erase(got.begin(), it + 1);
                        return true;
                    }
                return false;
            });
            return found;
        };
        const std::string contact = "Contact: <sip:2002@127.0.0.1:" + std::to_string(proxy.port()) + ">\r\n";

        agent.ConfigUpdate();
        std::string reg = next("REGISTER");
        ASSERT_FALSE(reg.empty()) << lines.text();
        proxy.sendTo(5060, sipAnswer(reg, "200 OK", contact));
        ASSERT_TRUE(eventually([&] { return agent.GetRegistrationState() == 1; })) << lines.text();

        // The restart first removes the registration; the registrar has not
        // answered yet when the call goes out.
        agent.ConfigUpdate();
        const std::string removal = next("REGISTER");
        ASSERT_NE(removal.find("Expires: 0"), std::string::npos) << removal;
        int id = -1;
        ASSERT_EQ(agent.MakeCall("2002", 1, &id), 2);
        const std::string invite = next("INVITE");
        ASSERT_FALSE(invite.empty()) << lines.text();
        const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
        proxy.sendTo(5060, sipAnswer(invite, "200 OK", contact, sdp));
        ASSERT_FALSE(next("ACK").empty()) << lines.text();

        proxy.sendTo(5060, sipAnswer(removal, "200 OK", ""));
        EXPECT_TRUE(eventually([&] {
            return lines.contains("the rebuild after the removal waits until no call is up");
        })) << lines.text();
        EXPECT_TRUE(agent.line(id).inUse) << "the call was dropped by the rebuild";

        agent.EndCall(id);
        const std::string bye = next("BYE");
        ASSERT_FALSE(bye.empty()) << lines.text();
        proxy.sendTo(5060, sipAnswer(bye, "200 OK", ""));
        const std::string again = next("REGISTER");
        EXPECT_FALSE(again.empty()) << "no new registration after the call\n" << lines.text();
        EXPECT_EQ(again.find("Expires: 0"), std::string::npos) << again;
        agent.shutdown();
    });
    EXPECT_TRUE(entered);
}
