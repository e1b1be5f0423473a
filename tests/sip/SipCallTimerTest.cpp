// The call timers of the user-agent core on the driven clock, with a plain
// socket as the caller: an unacknowledged 2xx repeated at T1, 2, 4, 8 and
// 16 x T1 and then given up with local status 34; a reliable 180 never
// PRACKed repeated five times and then answered 504.
#include "SipCallFixture.h"
#include "SipUdpPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string invite(uint16_t port, const std::string& extra = "")
{
    return "INVITE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port)
        + ";branch=z9hG4bKcall1\r\nFrom: <sip:peer@127.0.0.1>;tag=p\r\nTo: <sip:panel@127.0.0.1>\r\n"
          "Call-ID: timers-1\r\nCSeq: 1 INVITE\r\nContact: <sip:peer@127.0.0.1:"
        + std::to_string(port) + ">\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

class SipCallTimer : public SipCallFixture {
protected:
    void SetUp() override
    {
        SipStack::drive(start);
        SipCallFixture::SetUp();
    }
    // Runs the stack in half-second steps; the seconds (from start) at which
    // the peer got a message beginning with the text.
    std::vector<double> run(const SipUdpPeer& peer, int halfSeconds, const std::string& startLine)
    {
        std::vector<double> at;
        for (int s = 0; s <= halfSeconds; ++s) {
            stack->pump(3);
            for (const std::string& m : peer.drain())
                if (m.rfind(startLine, 0) == 0)
                    at.push_back((SipStack::now() - start) / 1000.0);
            SipStack::advance(500);
        }
        return at;
    }
    static constexpr uint32_t start = 7000000;
};

TEST_F(SipCallTimer, UnacknowledgedOkIsRepeatedThenGivenUpWithStatus34)
{
    SipUdpPeer peer;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            respond(d, 200);
    };
    peer.sendTo(stack->port(), invite(peer.port()));
    std::vector<double> at = run(peer, 70, "SIP/2.0 200");
    EXPECT_EQ(at, (std::vector<double> { 0, 0.5, 1.5, 3.5, 7.5, 15.5 })) << "first, then after T1, 2, 4, 8, 16 x T1";
    EXPECT_EQ(stack->count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_TIMER_2XX), 1);
}

TEST_F(SipCallTimer, ReliableRingingNeverPrackedIsRepeatedFiveTimesThenAnswered504)
{
    SipUdpPeer peer;
    stack->service()->config->rel100_flag = 1;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            respond(d, 180);
    };
    peer.sendTo(stack->port(), invite(peer.port(), "Require: 100rel\r\n"));
    std::vector<std::string> got;
    std::vector<double> rings, failures;
    for (int s = 0; s <= 80; ++s) {
        stack->pump(3);
        for (const std::string& m : peer.drain()) {
            double t = (SipStack::now() - start) / 1000.0;
            if (m.rfind("SIP/2.0 180", 0) == 0) {
                rings.push_back(t);
                EXPECT_NE(m.find("RSeq: 1\r\n"), std::string::npos) << "a repeat is the same response";
            }
            if (m.rfind("SIP/2.0 504", 0) == 0)
                failures.push_back(t);
        }
        SipStack::advance(500);
    }
    EXPECT_EQ(rings, (std::vector<double> { 0, 0.5, 1.5, 3.5, 7.5, 15.5 }));
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(), 31.5) << "16 s after the fifth repeat (then repeated by timer G until an ACK)";
}

} // namespace
