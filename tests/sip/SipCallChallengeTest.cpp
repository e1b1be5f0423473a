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

std::string header(const std::string& m, const std::string& name)
{
    size_t at = m.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return "";
    return m.substr(at + 2, m.find("\r\n", at + 2) - at - 2);
}

std::string answer(const std::string& req, const std::string& status, const std::string& extra)
{
    std::string to = header(req, "To");
    if (to.find("tag=") == std::string::npos)
        to += ";tag=far";
    return "SIP/2.0 " + status + "\r\n" + header(req, "Via") + "\r\n" + header(req, "From") + "\r\n" + to + "\r\n"
        + header(req, "Call-ID") + "\r\n" + header(req, "CSeq") + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

class SipCallChallenge : public SipCallFixture {
protected:
    void SetUp() override
    {
        SipStack::drive(4000000);
        SipCallFixture::SetUp();
        ztsip_serv_config* cfg = stack->service()->config;
        cfg->registrar = "127.0.0.1";
        cfg->auth_user = "panel";
        cfg->auth_password = "s3cret";
    }
    std::vector<std::string> next(const std::string& start)
    {
        std::vector<std::string> out;
        stack->pumpUntil(
            [&] {
                for (const std::string& m : peer.drain())
                    if (m.rfind(start, 0) == 0)
                        out.push_back(m);
                return !out.empty();
            },
            500);
        return out;
    }
    SipUdpPeer peer;
};

TEST_F(SipCallChallenge, ProxyChallengeToTheInviteIsAnsweredOnce)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> first = next("INVITE ");
    ASSERT_EQ(first.size(), 1u);
    std::string challenge = "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"p1\"\r\n";
    peer.sendTo(stack->port(), answer(first[0], "407 Proxy Authentication Required", challenge));
    std::vector<std::string> again = next("INVITE ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(
        again[0].find("\r\nProxy-Authorization: Digest username=\"panel\", realm=\"127.0.0.1\""), std::string::npos)
        << again[0];
    EXPECT_EQ(header(again[0], "CSeq"), "CSeq: 2 INVITE");
    EXPECT_EQ(header(again[0], "To").find("tag="), std::string::npos) << "a new INVITE, not in the old dialog";
    EXPECT_NE(again[0].find("m=audio 50002"), std::string::npos) << "the offer goes again";
    peer.sendTo(stack->port(), answer(again[0], "407 Proxy Authentication Required", challenge));
    std::vector<std::string> third = next("INVITE ");
    EXPECT_TRUE(third.empty()) << "refused credentials are not sent again";
    EXPECT_EQ(stack->count(ZTSIP_METHOD_RESPONSE, 407), 2) << "the application sees both challenges";
}

TEST_F(SipCallChallenge, ChallengedByeIsSentAgainWithCredentials)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> invite = next("INVITE ");
    ASSERT_EQ(invite.size(), 1u);
    peer.sendTo(stack->port(),
        answer(invite[0], "200 OK", "Contact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"));
    ASSERT_EQ(next("ACK ").size(), 1u);
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    std::vector<std::string> bye = next("BYE ");
    ASSERT_EQ(bye.size(), 1u);
    peer.sendTo(stack->port(),
        answer(bye[0], "401 Unauthorized",
            "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"b1\", qop=\"auth\"\r\n"));
    std::vector<std::string> again = next("BYE ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(header(again[0], "To"), header(bye[0], "To"));
    EXPECT_EQ(header(again[0], "From"), header(bye[0], "From"));
    int n1 = std::stoi(header(bye[0], "CSeq").substr(6)), n2 = std::stoi(header(again[0], "CSeq").substr(6));
    EXPECT_GT(n2, n1);
    EXPECT_NE(again[0].find("\r\nAuthorization: Digest username=\"panel\""), std::string::npos) << again[0];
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
        answer(first[0], "407 Proxy Authentication Required",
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
    peer.sendTo(stack->port(),
        answer(first[0], "401 Unauthorized", "WWW-Authenticate: Digest realm=\"callee.example\", nonce=\"x\"\r\n"));
    EXPECT_TRUE(next("INVITE ").empty()) << "no digest of the line's password for a foreign realm";
    EXPECT_EQ(stack->count(ZTSIP_METHOD_RESPONSE, 401), 1);
}

// A challenge to the PRACK of a reliable 183: the PRACK goes again with
// credentials under the next CSeq, as every request sent again with
// credentials does (RFC 3261 8.1.3.5), and with the same RAck.
TEST_F(SipCallChallenge, ChallengedPrackIsSentAgainUnderTheNextCSeq)
{
    stack->service()->config->rel100_flag = 1;
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> invite = next("INVITE ");
    ASSERT_EQ(invite.size(), 1u);
    peer.sendTo(stack->port(),
        answer(invite[0], "183 Session Progress",
            "Require: 100rel\r\nRSeq: 1\r\nContact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"));
    std::vector<std::string> prack = next("PRACK ");
    ASSERT_EQ(prack.size(), 1u);
    peer.sendTo(stack->port(),
        answer(prack[0], "407 Proxy Authentication Required",
            "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"r1\"\r\n"));
    std::vector<std::string> again = next("PRACK ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("\r\nProxy-Authorization: Digest username=\"panel\""), std::string::npos) << again[0];
    int n1 = std::stoi(header(prack[0], "CSeq").substr(6)), n2 = std::stoi(header(again[0], "CSeq").substr(6));
    EXPECT_EQ(n2, n1 + 1) << again[0];
    EXPECT_EQ(header(again[0], "RAck"), header(prack[0], "RAck"));
}

// A challenge to the panel's re-INVITE inside a call: the re-INVITE goes
// again with credentials, inside the same dialog, and the call stays up.
TEST_F(SipCallChallenge, ChallengedReInviteIsSentAgainInsideTheCall)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> invite = next("INVITE ");
    ASSERT_EQ(invite.size(), 1u);
    const std::string contact = "Contact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n";
    peer.sendTo(stack->port(), answer(invite[0], "200 OK", contact));
    ASSERT_EQ(next("ACK ").size(), 1u);
    ASSERT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "", &d, true), 0);
    std::vector<std::string> reinvite = next("INVITE ");
    ASSERT_EQ(reinvite.size(), 1u);
    peer.sendTo(stack->port(),
        answer(reinvite[0], "407 Proxy Authentication Required",
            "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"ri\"\r\n"));
    std::vector<std::string> again = next("INVITE ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("\r\nProxy-Authorization: Digest username=\"panel\""), std::string::npos) << again[0];
    EXPECT_EQ(header(again[0], "To"), header(reinvite[0], "To")) << "inside the same dialog";
    int n1 = std::stoi(header(reinvite[0], "CSeq").substr(6)), n2 = std::stoi(header(again[0], "CSeq").substr(6));
    EXPECT_GT(n2, n1);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED) << "the call is still up";
    const std::string media = reinvite[0].substr(reinvite[0].find("\r\nm="));
    EXPECT_EQ(again[0].substr(again[0].find("\r\nm=")), media) << "the same offer";
    EXPECT_EQ(header(again[0], "Via").find("rport;"), std::string::npos) << again[0];
    peer.sendTo(stack->port(), answer(again[0], "200 OK", contact));
    ASSERT_EQ(next("ACK ").size(), 1u);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
}

// An OPTIONS inside a call that is challenged goes again inside the call,
// with credentials and the next CSeq.
TEST_F(SipCallChallenge, ChallengedOptionsInACallIsSentAgainInsideIt)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> invite = next("INVITE ");
    ASSERT_EQ(invite.size(), 1u);
    peer.sendTo(stack->port(),
        answer(invite[0], "200 OK", "Contact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\n"));
    ASSERT_EQ(next("ACK ").size(), 1u);
    ASSERT_EQ(request(ZTSIP_METHOD_OPTIONS, "", &d), 0);
    std::vector<std::string> options = next("OPTIONS ");
    ASSERT_EQ(options.size(), 1u);
    peer.sendTo(stack->port(),
        answer(options[0], "401 Unauthorized", "WWW-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"o1\"\r\n"));
    std::vector<std::string> again = next("OPTIONS ");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("\r\nAuthorization: Digest username=\"panel\""), std::string::npos) << again[0];
    EXPECT_EQ(header(again[0], "To"), header(options[0], "To")) << "inside the same dialog";
    int n1 = std::stoi(header(options[0], "CSeq").substr(6)), n2 = std::stoi(header(again[0], "CSeq").substr(6));
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED) << "the call is still up";
}

} // namespace
