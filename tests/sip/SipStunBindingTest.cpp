// What STUN holds: the line's sends wait in the transport while the NAT
// discovery or the public mapping of an RTP port runs, and leave written with
// what it found. The mapping runs inside the poll passes: the INVITE that
// offers the port leaves once the STUN server has answered, with the public
// port; a server that stays silent ends STUN as a silent server at the start
// does (NAT type 7, local status 35 with the call's dialog) and the INVITE
// leaves unmapped.
// The STUN server is a socket of the test, served between the poll passes,
// in a network namespace of the test's own; the stack's clock is driven.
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

std::string optionsFrom(uint16_t port)
{
    const std::string at = "127.0.0.1:" + std::to_string(port);
    return "OPTIONS sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + at
        + ";branch=z9hG4bKstunopt\r\nFrom: <sip:peer@" + at
        + ">;tag=o\r\nTo: <sip:panel@127.0.0.1>\r\nCall-ID: stun-options-1\r\nCSeq: 1 OPTIONS\r\n"
        + "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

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

    void start(const std::string& local = c_localSdp)
    {
        ASSERT_TRUE(stun.ok());
        ASSERT_TRUE(stack.ok()) << stack.result();
        ztsip_serv* s = stack.service();
        ASSERT_TRUE(passes([&] { return !running(); }));
        ASSERT_EQ(s->stun.nat_type, ZTSTUN_NAT_FULL_CONE);
        sdp = ztsdp_new();
        ASSERT_EQ(ztsdp_parse(local.c_str(), (uint32_t)local.size(), sdp), 0);
        s->sdp = sdp;
        s->sdp_text = const_cast<char*>(local.c_str());
        s->sdp_length = (uint32_t)local.size();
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

    // A call whose mapping has been asked for, handed to the body inside
    // the namespace; false when the namespace could not be entered.
    bool withCall(const std::function<void(MappingCall&)>& body, const std::string& local = c_localSdp)
    {
        return ns.run([&] {
            MappingCall call;
            call.start(local);
            if (!::testing::Test::HasFatalFailure())
                body(call);
        });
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

TEST_F(SipStunBinding, InviteLeavesAfterTheAnswerWithThePublicPort)
{
    bool entered = withCall([&](MappingCall& call) {
        ztsip_serv* s = call.stack.service();
        EXPECT_EQ(s->stun.state, ZTSTUN_STATE_MAPPING);
        EXPECT_TRUE(call.running()) << "the line's sends wait for the mapping";
        EXPECT_EQ(call.invite(), "") << "the INVITE waits for the mapping";
        call.stun.answerMapping(41002);
        ASSERT_TRUE(call.passes([&] { return !call.invite().empty(); }));
        const std::string invite = call.invite();
        EXPECT_NE(invite.find("m=audio 41002 RTP/AVP 0\r\n"), std::string::npos) << invite;
        EXPECT_NE(invite.find("c=IN IP4 192.0.2.10\r\n"), std::string::npos) << invite;
        EXPECT_EQ(s->stun.state, ZTSTUN_STATE_DONE);
        EXPECT_TRUE(s->stun_enabled);
        EXPECT_FALSE(call.running());
        EXPECT_EQ(call.stack.count(ZTSIP_METHOD_LOCAL_STATUS, c_ztsipLocalStatusStun), 0);
        EXPECT_EQ(call.stun.mappingRequests(), 1) << "answered before any retransmission";
        ASSERT_TRUE(ztsip_dlg_alive(s, call.dialog));
        EXPECT_EQ(call.dialog->media_ports[0], 50002) << "the stream binds the local port";
        EXPECT_TRUE(bindable(SOCK_DGRAM, 50002)) << "the mapping's socket is closed for the stream";
    });
    EXPECT_TRUE(entered);
}

TEST_F(SipStunBinding, SilentServerEndsStunAndTheInviteLeavesUnmapped)
{
    bool entered = withCall([&](MappingCall& call) {
        ztsip_serv* s = call.stack.service();
        // The poll passes go on while the mapping waits: an OPTIONS is taken.
        SipUdpPeer caller;
        caller.sendTo(call.stack.port(), optionsFrom(caller.port()));
        ASSERT_TRUE(call.passes([&] { return call.stack.count(ZTSIP_METHOD_OPTIONS) == 1; }));
        EXPECT_EQ(s->stun.state, ZTSTUN_STATE_MAPPING) << "the OPTIONS came while the mapping waits";
        // Sent three times on the discovery's timer, given up 1.1 s after
        // the first.
        for (int step = 0; step < 30 && call.running(); ++step) {
            SipStack::advance(100);
            call.passes([] { return true; });
        }
        EXPECT_FALSE(call.running());
        EXPECT_EQ(s->stun.nat_type, ZTSTUN_NAT_BLOCKED);
        EXPECT_FALSE(s->stun_enabled);
        int reports = 0;
        for (const SipEvent& e : call.stack.events)
            if (e.type == ZTSIP_METHOD_LOCAL_STATUS && e.status == c_ztsipLocalStatusStun) {
                ++reports;
                EXPECT_EQ(e.dialog, call.dialog) << "reported with the mapping's dialog";
            }
        EXPECT_EQ(reports, 1);
        ASSERT_TRUE(call.passes([&] { return !call.invite().empty(); }));
        EXPECT_EQ(call.stun.mappingRequests(), 3);
        const std::string invite = call.invite();
        EXPECT_NE(invite.find("m=audio 50002 RTP/AVP 0\r\n"), std::string::npos) << invite;
        EXPECT_NE(invite.find("c=IN IP4 127.0.0.1\r\n"), std::string::npos) << invite;
        EXPECT_EQ(invite.find("192.0.2.10"), std::string::npos) << "STUN is off: " << invite;
        // The OPTIONS's answer, held with the INVITE, leaves too.
        bool answered = false;
        EXPECT_TRUE(call.passes([&] {
            for (const std::string& m : caller.drain())
                answered = answered || m.rfind("SIP/2.0 200", 0) == 0;
            return answered;
        }));
    });
    EXPECT_TRUE(entered);
}

// Each medium's port is mapped in turn, the INVITE waiting for the last.
TEST_F(SipStunBinding, EveryMediumIsMappedInTurn)
{
    static const std::string c_twoMedia = c_localSdp + "m=video 50002 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n";
    bool entered = withCall(
        [&](MappingCall& call) {
            call.stun.answerMapping(41002);
            ASSERT_TRUE(call.passes([&] { return call.stun.mappedFrom() == 50000; })) << "the second port's turn";
            EXPECT_EQ(call.invite(), "") << "the INVITE waits for every mapping";
            call.stun.answerMapping(41000);
            ASSERT_TRUE(call.passes([&] { return !call.invite().empty(); }));
            const std::string invite = call.invite();
            EXPECT_NE(invite.find("m=audio 41002 RTP/AVP 0\r\n"), std::string::npos) << invite;
            EXPECT_NE(invite.find("m=video 41000 RTP/AVP 96\r\n"), std::string::npos) << invite;
            EXPECT_TRUE(call.stack.service()->stun_enabled);
            EXPECT_EQ(call.stun.mappingRequests(), 2);
        },
        c_twoMedia);
    EXPECT_TRUE(entered);
}

// A call that ends while its port is being mapped is forgotten by the
// mapping, which still ends on its answer.
TEST_F(SipStunBinding, CallEndedDuringItsMappingIsForgotten)
{
    bool entered = withCall([&](MappingCall& call) {
        ztsip_serv* s = call.stack.service();
        ASSERT_EQ(ztsip_dlg_delete(call.dialog), 0);
        call.dialog = nullptr;
        EXPECT_EQ(s->stun.binding.dialog, nullptr);
        call.stun.answerMapping(41002);
        ASSERT_TRUE(call.passes([&] { return !call.running(); }));
        EXPECT_TRUE(s->stun_enabled);
        EXPECT_EQ(s->stun.state, ZTSTUN_STATE_DONE);
    });
    EXPECT_TRUE(entered);
}

} // namespace
