// Challenges inside calls, with a plain socket as the proxy and callee: a
// 407 to the panel's INVITE is answered once with Proxy-Authorization and a
// higher CSeq, a second one goes to the application; a 401 to the panel's
// BYE gives a new BYE with the same tags, the next CSeq and credentials.
#include "SipCallFixture.h"
#include "SipUdpPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SipCallChallenge : public SipCallFixture {
protected:
    void SetUp() override
    {
        // Called before the base SetUp, which creates the SipStack.
        SipStack::drive(4000000);
        SipCallFixture::SetUp();
        ztsip_serv_config* cfg = stack->service()->config;
        // The same text as the realm in most challenges below; a challenge naming another realm is
        // the subject of two tests of their own.
        cfg->registrar = "127.0.0.1";
        cfg->auth_user = "panel";
        cfg->auth_password = "s3cret";
    }
    // Pumps the stack until the peer has received a text beginning with start, or the limit of 500
    // runs out. All matches of the last drain are returned, so a caller checking for size 1 also
    // notices a duplicate. An empty result means the whole limit passed without a match.
    std::vector<std::string> next(const std::string& start)
    {
        std::vector<std::string> out;
        stack->pumpUntil(
            [&] {
                // Draining empties the peer's queue, and texts with another start are dropped. An
                // ACK that arrives while a test waits for "INVITE " is lost to a later next("ACK
                // ").
                for (const std::string& m : peer.drain())
                    if (m.rfind(start, 0) == 0)
                        out.push_back(m);
                return !out.empty();
            },
            500);
        return out;
    }
    std::string contact() const { return "Contact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"; }
    // The panel's INVITE as the peer got it ("" when none came).
    std::string call(ztsip_dialog** d)
    {
        *d = c_ztsipNewDialog;
        // The dialog pointer starts as the new-dialog marker and is replaced by the stack, so the
        // caller can follow the call's state through d.
        if (request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), d, true) != 0)
            return "";
        std::vector<std::string> invite = next("INVITE ");
        return invite.size() == 1 ? invite[0] : "";
    }
    // A call the peer answered and the panel acknowledged.
    bool answered(ztsip_dialog** d)
    {
        std::string invite = call(d);
        if (invite.empty())
            return false;
        // The answer carries a Contact, the address to which the panel sends its ACK and later
        // requests of the call.
        peer.sendTo(stack->port(), sipAnswer(invite, "200 OK", contact()));
        return next("ACK ").size() == 1 && (*d)->state == ZTSIP_DLG_CONFIRMED;
    }
    // The panel's request once more after the peer challenged it ("" when it
    // did not come again).
    std::string challenged(const std::string& request, const std::string& status, const std::string& challenge)
    {
        peer.sendTo(stack->port(), sipAnswer(request, status, challenge));
        // The method with its trailing space is cut from the start line, so "BYE sip:..." gives
        // "BYE " and only a repeat of the same method counts.
        std::vector<std::string> again = next(request.substr(0, request.find(' ') + 1));
        return again.size() == 1 ? again[0] : "";
    }
    SipUdpPeer peer;
};

int cseqOf(const std::string& m)
{
    // sipHeader returns the whole line: of "CSeq: 2 INVITE" the first six characters are skipped,
    // and stoi stops at the space, giving 2.
    return std::stoi(sipHeader(m, "CSeq").substr(6));
}

TEST_F(SipCallChallenge, ProxyChallengeToTheInviteIsAnsweredOnce)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> first = next("INVITE ");
    ASSERT_EQ(first.size(), 1u);
    std::string challenge = "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"p1\"\r\n";
    peer.sendTo(stack->port(), sipAnswer(first[0], "407 Proxy Authentication Required", challenge));
    std::vector<std::string> again = next("INVITE ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(
        again[0].find("\r\nProxy-Authorization: Digest username=\"panel\", realm=\"127.0.0.1\""), std::string::npos)
        << again[0];
    // The first INVITE of a new call went out with 1, so the repeat has 2.
    EXPECT_EQ(sipHeader(again[0], "CSeq"), "CSeq: 2 INVITE");
    EXPECT_EQ(sipHeader(again[0], "To").find("tag="), std::string::npos) << "a new INVITE, not in the old dialog";
    EXPECT_NE(again[0].find("m=audio 50002"), std::string::npos) << "the offer goes again";
    // The same nonce is refused a second time, without a stale mark, which means that the
    // credentials themselves were wrong. Sending them once more could loop for ever.
    peer.sendTo(stack->port(), sipAnswer(again[0], "407 Proxy Authentication Required", challenge));
    std::vector<std::string> third = next("INVITE ");
    EXPECT_TRUE(third.empty()) << "refused credentials are not sent again";
    EXPECT_EQ(stack->count(ZTSIP_METHOD_RESPONSE, 407), 2) << "the application sees both challenges";
}

TEST_F(SipCallChallenge, ChallengedByeIsSentAgainWithCredentials)
{
    ztsip_dialog* d = nullptr;
    ASSERT_TRUE(answered(&d));
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    std::vector<std::string> bye = next("BYE ");
    ASSERT_EQ(bye.size(), 1u);
    peer.sendTo(stack->port(),
        sipAnswer(bye[0], "401 Unauthorized",
            "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"b1\", qop=\"auth\"\r\n"));
    std::vector<std::string> again = next("BYE ");
    ASSERT_EQ(again.size(), 1u);
    // Equal To and From lines include both tags, so the repeated BYE still belongs to the call
    // that it ends.
    EXPECT_EQ(sipHeader(again[0], "To"), sipHeader(bye[0], "To"));
    EXPECT_EQ(sipHeader(again[0], "From"), sipHeader(bye[0], "From"));
    int n1 = std::stoi(sipHeader(bye[0], "CSeq").substr(6)), n2 = std::stoi(sipHeader(again[0], "CSeq").substr(6));
    EXPECT_GT(n2, n1);
    // The leading line break matters: without it the text would also match inside a
    // Proxy-Authorization header.
    EXPECT_NE(again[0].find("\r\nAuthorization: Digest username=\"panel\""), std::string::npos) << again[0];
    // With qop "auth" the credentials carry a nonce count, and this is the first use of nonce
    // "b1".
    EXPECT_NE(again[0].find("nc=00000001"), std::string::npos) << again[0];
}

TEST_F(SipCallChallenge, TheRealmLearntFromTheRegistrarIsAnsweredInCalls)
{
    std::snprintf(stack->service()->auth_realm, sizeof stack->service()->auth_realm, "asterisk");
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> first = next("INVITE ");
    ASSERT_EQ(first.size(), 1u);
    peer.sendTo(stack->port(),
        sipAnswer(first[0], "407 Proxy Authentication Required",
            "Proxy-Authenticate: Digest realm=\"asterisk\", nonce=\"a\"\r\n"));
    std::vector<std::string> again = next("INVITE ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("realm=\"asterisk\""), std::string::npos) << again[0];
}

TEST_F(SipCallChallenge, CalleesOwnChallengeIsNotAnswered)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> first = next("INVITE ");
    ASSERT_EQ(first.size(), 1u);
    // This realm is neither the configured registrar nor a learnt one. Answering it would hand a
    // digest of the line's password to whoever was called.
    peer.sendTo(stack->port(),
        sipAnswer(first[0], "401 Unauthorized", "WWW-Authenticate: Digest realm=\"callee.example\", nonce=\"x\"\r\n"));
    EXPECT_TRUE(next("INVITE ").empty()) << "no digest of the line's password for a foreign realm";
    EXPECT_EQ(stack->count(ZTSIP_METHOD_RESPONSE, 401), 1);
}

// A challenge to the PRACK of a reliable 183: the PRACK goes again with
// credentials under the next CSeq, as every request sent again with
// credentials does (RFC 3261 8.1.3.5), and with the same RAck.
TEST_F(SipCallChallenge, ChallengedPrackIsSentAgainUnderTheNextCSeq)
{
    // Set before the INVITE goes out, so that the call can use reliable provisional responses.
    stack->service()->config->rel100_flag = 1;
    ztsip_dialog* d = nullptr;
    std::string invite = call(&d);
    ASSERT_FALSE(invite.empty());
    // Require: 100rel together with an RSeq makes the 183 reliable, and that is what obliges the
    // panel to send a PRACK.
    peer.sendTo(stack->port(), sipAnswer(invite, "183 Session Progress", "Require: 100rel\r\nRSeq: 1\r\n" + contact()));
    std::vector<std::string> prack = next("PRACK ");
    ASSERT_EQ(prack.size(), 1u);
    std::string again = challenged(prack[0], "407 Proxy Authentication Required",
        "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"r1\"\r\n");
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again.find("\r\nProxy-Authorization: Digest username=\"panel\""), std::string::npos) << again;
    EXPECT_EQ(cseqOf(again), cseqOf(prack[0]) + 1) << again;
    // RAck names the provisional response being acknowledged, not the PRACK itself, so it must not
    // move along with the CSeq.
    EXPECT_EQ(sipHeader(again, "RAck"), sipHeader(prack[0], "RAck"));
}

// One request inside a call: the method to send, the start of its text at the peer, the status and
// challenge that the peer returns, and the header text expected in the repeat.
struct InCallRow {
    const char* name;
    uint32_t method;
    const char* start;
    const char* status;
    const char* challenge;
    const char* credentials;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// bytes of the struct.
void PrintTo(const InCallRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipCallChallengeInCall : public SipCallChallenge, public ::testing::WithParamInterface<InCallRow> { };

// A request of the panel inside a call that is challenged goes again inside
// the call, with credentials and a higher CSeq, and the call stays up; a
// re-INVITE keeps its offer.
TEST_P(SipCallChallengeInCall, IsSentAgainInsideTheCall)
{
    const InCallRow& row = GetParam();
    ztsip_dialog* d = nullptr;
    ASSERT_TRUE(answered(&d));
    // Only the re-INVITE carries the local description; the empty address keeps the target of the
    // existing dialog.
    ASSERT_EQ(request(row.method, "", &d, row.method == ZTSIP_METHOD_INVITE), 0);
    std::vector<std::string> first = next(row.start);
    ASSERT_EQ(first.size(), 1u);
    std::string again = challenged(first[0], row.status, row.challenge);
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again.find(row.credentials), std::string::npos) << again;
    EXPECT_EQ(sipHeader(again, "To"), sipHeader(first[0], "To")) << "inside the same dialog";
    EXPECT_EQ(cseqOf(again), cseqOf(first[0]) + 1);
    // Rejects an rport without a value that is followed by another parameter; one with a value, or
    // one at the end of the line, would pass.
    EXPECT_EQ(sipHeader(again, "Via").find("rport;"), std::string::npos) << again;
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED) << "the call is still up";
    // Compares from the first m= line to the end, so a changed o= line does not count as a
    // different offer. OPTIONS has no m= line and skips the check.
    size_t media = first[0].find("\r\nm=");
    if (media != std::string::npos) {
        EXPECT_EQ(again.substr(again.find("\r\nm=")), first[0].substr(media)) << "the same offer";
    }
    if (row.method != ZTSIP_METHOD_INVITE)
        return;
    // A repeated re-INVITE is complete only when its 200 is acknowledged, so the peer accepts it
    // and waits for the ACK.
    peer.sendTo(stack->port(), sipAnswer(again, "200 OK", contact()));
    ASSERT_EQ(next("ACK ").size(), 1u);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
}

// The two rows cover both header pairs: 407 with Proxy-Authorization and 401 with Authorization.
INSTANTIATE_TEST_SUITE_P(Rows, SipCallChallengeInCall,
    ::testing::Values(InCallRow { "ReInvite", ZTSIP_METHOD_INVITE, "INVITE ", "407 Proxy Authentication Required",
                          "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"ri\"\r\n",
                          "\r\nProxy-Authorization: Digest username=\"panel\"" },
        InCallRow { "Options", ZTSIP_METHOD_OPTIONS, "OPTIONS ", "401 Unauthorized",
            "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"o1\"\r\n",
            "\r\nAuthorization: Digest username=\"panel\"" }),
    [](const ::testing::TestParamInfo<InCallRow>& i) { return i.param.name; });

} // namespace
