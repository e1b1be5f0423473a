// A transfer's subscription outlives its call (RFC 5057): the panel calls
// SIPp and refers it on; SIPp accepts (202) and ends the call with its own
// BYE first, as twinkle does. The dialog stays for the final NOTIFY and ends
// with it, or once the wait for it is over; timers on the driven clock.
#include "SipCallFixture.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_service.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A request of SIPp inside the call it answered, and the panel's 200 to it.
std::string calleeRequest(const std::string& method, int cseq, const std::string& rest)
{
    return "<send retrans=\"500\"><![CDATA[\n" + method
        + " [next_url] SIP/2.0\nVia: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]\n"
          "From: <sip:callee@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]\nTo:[$from]\n"
          "Call-ID: [call_id]\nCSeq: "
        + std::to_string(cseq) + " " + method + "\nMax-Forwards: 70\n" + rest + "]]></send>\n"
        + "<recv response=\"200\" />\n";
}

// SIPp as the callee: answers, accepts the REFER, leaves, and then reports
// the transfer done or not at all.
std::string transfereeScenario(bool notifies)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"transferee\">\n"
           "<recv request=\"INVITE\" rrs=\"true\"><action>"
           "<ereg regexp=\".*\" search_in=\"hdr\" header=\"From:\" assign_to=\"from\" /></action></recv>\n"
           "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n"
           "[last_Call-ID:]\n[last_CSeq:]\nContact: <sip:callee@[local_ip]:[local_port]>\n"
           "Content-Type: application/sdp\nContent-Length: [len]\n\nv=0\no=callee 5 5 IN IP4 [local_ip]\ns=-\n"
           "c=IN IP4 [local_ip]\nt=0 0\nm=audio 7000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n]]></send>\n"
           "<recv request=\"ACK\" />\n<recv request=\"REFER\" />\n"
           "<send><![CDATA[\nSIP/2.0 202 Accepted\n[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n"
           "[last_CSeq:]\nContent-Length: 0\n\n]]></send>\n"
        + calleeRequest("BYE", 1, "Content-Length: 0\n\n")
        + (notifies ? calleeRequest("NOTIFY", 2,
               "Contact: <sip:callee@[local_ip]:[local_port]>\nEvent: refer\n"
               "Subscription-State: terminated;reason=noresource\nContent-Type: message/sipfrag\n"
               "Content-Length: [len]\n\nSIP/2.0 200 Ok\n")
                    : "")
        + "<Reference variables=\"from\" />\n</scenario>\n";
}

class SipTransferKept : public SipCallFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SipStack::drive(c_start);
        SipCallFixture::SetUp();
    }
    // The stack's timers run the time on, in steps of a second.
    void runFor(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 1000) {
            SipStack::advance(1000);
            stack->pump(2);
        }
    }
    static constexpr uint32_t c_start = 9000000;
};

TEST_P(SipTransferKept, TheDialogWaitsForTheFinalNotifyOrItsTime)
{
    const bool notifies = GetParam();
    SippRun callee(transfereeScenario(notifies), { "-m", "1", "-timeout", "30s" });
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(callee.port()), &d, true), 0);
    ASSERT_TRUE(stack->pumpUntil([&] { return d->state == ZTSIP_DLG_CONFIRMED; }, 10000)) << callee.messages();

    ztsip_msg* refer = ZTSIP_MsgCreate(1);
    refer->type = ZTSIP_METHOD_REFER;
    refer->app_context = stack.get();
    ztsip_msg_set(refer, 66, 1, 0, "sip:third@127.0.0.1");
    ASSERT_EQ(ZTSIP_MsgSend(stack->service(), refer, &d), 0);
    ASSERT_TRUE(stack->pumpUntil([&] { return stack->count(ZTSIP_METHOD_BYE) == 1; }, 10000)) << callee.messages();
    if (notifies) {
        // The NOTIFY after the BYE still finds the call's dialog.
        ASSERT_TRUE(stack->pumpUntil([&] { return stack->count(ZTSIP_METHOD_NOTIFY) == 1; }, 10000))
            << callee.messages();
        for (const SipEvent& e : stack->events) {
            if (e.type == ZTSIP_METHOD_NOTIFY) {
                EXPECT_EQ(e.dialog, d);
            }
        }
        EXPECT_EQ(callee.wait(*stack, 10000), 0) << callee.output() << callee.messages();
        // The final NOTIFY ends the dialog once its transaction is done.
        runFor(40000);
        EXPECT_FALSE(ztsip_dlg_alive(stack->service(), d));
    } else {
        // The call is over; the dialog stays for the subscription.
        EXPECT_EQ(callee.wait(*stack, 10000), 0) << callee.output() << callee.messages();
        ASSERT_TRUE(ztsip_dlg_alive(stack->service(), d));
        EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
        runFor(c_ztsipReferKeptMs - 2000);
        EXPECT_TRUE(ztsip_dlg_alive(stack->service(), d)) << "gone before its time";
        runFor(3000);
        EXPECT_FALSE(ztsip_dlg_alive(stack->service(), d)) << "kept past its time";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SipTransferKept, ::testing::Values(true, false),
    [](const auto& info) { return info.param ? std::string("FinalNotifyEndsIt") : std::string("NoNotifyLapses"); });

} // namespace
