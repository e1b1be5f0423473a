// What STUN holds: the line's sends wait in the transport while the NAT
// discovery runs, and leave written with what it found. The STUN server is a
// socket of the test, served between the poll passes, in a network namespace
// of the test's own; the stack's clock is driven.
#include "ScriptedStunServer.h"
#include "SipStackFixture.h"
#include "SipUdpPeer.h"
#include "support/NetNamespace.h"
#include "support/TempSysRoot.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztstun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string c_localSdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                               "m=audio 50000 RTP/AVP 0\r\nc=IN IP4 127.0.0.1\r\na=rtpmap:0 PCMU/8000\r\n";

struct DrivenClock {
    DrivenClock() { SipStack::drive(1000000); }
};

// A line behind the scripted full cone NAT whose INVITE has asked for the
// mapping of its RTP port; the next hop is a socket of the test.
struct MappingCall {
    DrivenClock clock;
    ScriptedStunServer stun;
    SipUdpPeer hop;
    SipStack stack { 1, "127.0.0.1", hop.port(), "127.0.0.1" };
    ztsdp_parms* sdp = nullptr;
    ztsip_dialog* dialog = nullptr;
    std::vector<std::string> atHop;

    ~MappingCall()
    {
        if (sdp) {
            stack.service()->sdp = nullptr;
            ztsdp_delete(sdp, nullptr);
        }
    }

    bool running() const { return (stack.service()->block.flags & ZTSIP_BLOCK_STUN_RUNNING) != 0; }

    // Poll passes, the server served between them, until the predicate holds.
    bool passes(const std::function<bool()>& until)
    {
        return stack.pumpUntil(
            [&] {
                stun.serve();
                for (std::string& m : hop.drain())
                    atHop.push_back(m);
                return until();
            },
            5000);
    }

    std::string invite() const
    {
        for (const std::string& m : atHop)
            if (m.rfind("INVITE ", 0) == 0)
                return m;
        return "";
    }

    void start()
    {
        ASSERT_TRUE(stun.ok());
        ASSERT_TRUE(stack.ok()) << stack.result();
        ztsip_serv* s = stack.service();
        ASSERT_TRUE(passes([&] { return !running(); }));
        ASSERT_EQ(s->stun.nat_type, ZTSTUN_NAT_FULL_CONE);
        sdp = ztsdp_new();
        ASSERT_EQ(ztsdp_parse(c_localSdp.c_str(), (uint32_t)c_localSdp.size(), sdp), 0);
        s->sdp = sdp;
        s->sdp_text = const_cast<char*>(c_localSdp.c_str());
        s->sdp_length = (uint32_t)c_localSdp.size();
        s->next_rtp_port = 50000;
        const std::string uri = "sip:peer@127.0.0.1:" + std::to_string(hop.port());
        ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_INVITE, uri, &dialog,
                      [](ztsip_msg* m) {
                          m->body_type = ZTSIP_BODY_SDP;
                          m->content_length = 1;
                      }),
            0);
        ASSERT_TRUE(passes([&] { return stun.mappingRequests() > 0; }));
        EXPECT_EQ(stun.mappedFrom(), 50002) << "asked from the RTP port itself";
    }
};

class SipStunBinding : public SysRootTest {
protected:
    void SetUp() override
    {
        if (!ns.ok())
            GTEST_SKIP() << ns.reason();
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    }

    NetNamespace ns;
};

// A request sent while the discovery runs waits for it and leaves with the
// mapped address it found.
TEST_F(SipStunBinding, RequestHeldByTheDiscoveryCarriesTheMappedAddress)
{
    bool entered = ns.run([&] {
        MappingCall call;
        ASSERT_TRUE(call.stun.ok());
        ASSERT_TRUE(call.stack.ok()) << call.stack.result();
        ASSERT_TRUE(call.running()) << "test I is out, unanswered so far";
        const std::string uri = "sip:peer@127.0.0.1:" + std::to_string(call.hop.port());
        ASSERT_EQ(call.stack.sendRequest(ZTSIP_METHOD_OPTIONS, uri), 0);
        std::string options;
        ASSERT_TRUE(call.passes([&] {
            for (const std::string& m : call.atHop)
                if (m.rfind("OPTIONS ", 0) == 0)
                    options = m;
            return !options.empty();
        }));
        EXPECT_EQ(call.stack.service()->stun.nat_type, ZTSTUN_NAT_FULL_CONE);
        EXPECT_NE(options.find("Via: SIP/2.0/UDP 192.0.2.10:40000"), std::string::npos) << options;
        EXPECT_NE(options.find("Contact: <sip:panel@192.0.2.10:40000>"), std::string::npos) << options;
    });
    EXPECT_TRUE(entered);
}

} // namespace
