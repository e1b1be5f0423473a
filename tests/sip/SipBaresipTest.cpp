// Calls with baresip as the far end: its real offer is answered with PCMU
// and the telephone-events both sides have; the panel's offer is answered
// by baresip and the call ends with the panel's BYE.
#include "BaresipRun.h"
#include "SipCallFixture.h"

#include "sip/ztsip_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SipBaresip : public SipCallFixture { };

TEST_F(SipBaresip, OfferIsAnsweredWithPcmuAndTheCommonEvents)
{
    ztsip_dialog* call = nullptr;
    // Starts at a value other than 0, because 0 is PCMU and would otherwise pass without an offer
    // ever being seen.
    uint8_t selected = 0xFF;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE && !call) {
            call = d;
            ASSERT_NE(m->sdp2, nullptr);
            ASSERT_GE(m->sdp2->media_count, 1);
            selected = m->sdp2->media[0]->selected_payload;
            respond(d, 180);
            respond(d, 200);
        }
    };
    // Baresip dials as soon as it runs, so the handler above has to be installed first.
    BaresipRun baresip("/dial sip:panel@127.0.0.1:" + std::to_string(stack->port()), false);
    ASSERT_TRUE(baresip.ready()) << baresip.log();
    ASSERT_TRUE(stack->pumpUntil([&] { return call && call->state == ZTSIP_DLG_CONFIRMED; }, 10000)) << baresip.log();
    EXPECT_EQ(selected, 0) << "PCMU";
    std::vector<std::string> oks = sent("SIP/2.0 200");
    ASSERT_EQ(oks.size(), 1u);
    // The fixture's description names port 50000, yet the answer must carry 50002.
    EXPECT_NE(oks[0].find("m=audio 50002 RTP/AVP 0 101\r\n"), std::string::npos) << oks[0];
    EXPECT_NE(oks[0].find("a=fmtp:101 0-15\r\n"), std::string::npos) << oks[0];
    EXPECT_EQ(oks[0].find("PCMA"), std::string::npos) << oks[0];
    EXPECT_EQ(s_mediaStarts, 1);
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &call), 0);
    // The panel was called here, so the only 200 it receives is the one to its BYE.
    ASSERT_TRUE(stack->pumpUntil([&] { return stack->count(ZTSIP_METHOD_RESPONSE, 200) == 1; }, 10000))
        << baresip.log();
    EXPECT_EQ(s_mediaStops, 1);
}

TEST_F(SipBaresip, PanelsOfferIsAnsweredAndTheAnswerTaken)
{
    BaresipRun baresip("", true);
    ASSERT_TRUE(baresip.ready()) << baresip.log();
    // The marker for a new dialog; request() replaces it with the dialog that the stack made,
    // which the checks below read.
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:baresip@127.0.0.1:" + std::to_string(baresip.port()), &d, true), 0);
    ASSERT_TRUE(stack->pumpUntil([&] { return d->state == ZTSIP_DLG_CONFIRMED; }, 10000)) << baresip.log();
    ASSERT_NE(d->stored->sdp, nullptr);
    ASSERT_GE(d->stored->sdp->media_count, 1);
    // The stored description must show the outcome of baresip's answer: payload 0 chosen and a
    // usable remote address and port.
    EXPECT_EQ(d->stored->sdp->media[0]->selected_payload, 0) << "PCMU";
    EXPECT_EQ(d->stored->sdp->remote[0].family, 1u) << "the far end's RTP address";
    EXPECT_NE(d->stored->sdp->remote[0].port, 0);
    EXPECT_EQ(d->oa_state, 0u);
    EXPECT_EQ(s_mediaStarts, 1);
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    // The panel placed this call, so two 200 responses arrive: one to the INVITE and one to the
    // BYE.
    ASSERT_TRUE(stack->pumpUntil([&] { return stack->count(ZTSIP_METHOD_RESPONSE, 200) >= 2; }, 10000))
        << baresip.log();
}

} // namespace
