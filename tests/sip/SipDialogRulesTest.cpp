// The receive path's own answers and the route-set rules, with a plain
// socket as the peer: malformed or unacceptable requests (406, 415, 416,
// 414, 420), requests that do not fit the dialog's state, OPTIONS, route
// sets from Record-Route in both roles, strict routing, maddr, a 2xx that
// crosses the panel's CANCEL, and the subscription refresh.
#include "SipCallFixture.h"
#include "SipUdpPeer.h"

#include "sip/ZtSipUserAgent.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_register.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The branch is built from method and CSeq (INVITE with 1 gives z9hG4bKINVITE1), so a second
// request needs another method or number to count as a new transaction. Call-ID and From tag are
// fixed; together with the panel's own tag in toTag they place a request inside an existing
// dialog, and an empty toTag leaves it outside. Lines in extra must each end with CR LF, because
// Content-Length follows directly.
std::string requestText(const std::string& method, uint16_t peer, const std::string& extra = "",
    const std::string& uri = "sip:panel@127.0.0.1", const std::string& toTag = "", int cseq = 1,
    const std::string& body = "")
{
    return method + " " + uri + " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer) + ";branch=z9hG4bK"
        + method + std::to_string(cseq) + "\r\nFrom: <sip:peer@127.0.0.1>;tag=p\r\nTo: <sip:panel@127.0.0.1>"
        + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\nCall-ID: rules-1\r\nCSeq: " + std::to_string(cseq) + " "
        + method + "\r\nContact: <sip:peer@127.0.0.1:" + std::to_string(peer) + ">\r\nMax-Forwards: 70\r\n" + extra
        + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The search includes the CR LF before the name, so the start line and text in the middle of a
// line do not match. The result is the whole line with its name but without its line end, ready to
// be pasted into an answer or extended with a tag. A missing header gives an empty string.
std::string header(const std::string& m, const std::string& name, size_t from = 0)
{
    size_t at = m.find("\r\n" + name + ":", from);
    if (at == std::string::npos)
        return "";
    return m.substr(at + 2, m.find("\r\n", at + 2) - at - 2);
}

std::vector<std::string> headers(const std::string& m, const std::string& name)
{
    std::vector<std::string> out;
    // The next search starts just behind the CR LF that was matched, so the line end between two
    // neighbouring headers is still found. The order is that of the message, which the route tests
    // depend on.
    for (size_t at = m.find("\r\n" + name + ":"); at != std::string::npos; at = m.find("\r\n" + name + ":", at + 2))
        out.push_back(m.substr(at + 2, m.find("\r\n", at + 2) - at - 2));
    return out;
}

// Base of the tests here: one UDP socket plays the far end, and its port goes into Via, Contact
// and the nearest route so that what the panel sends arrives there. Time is stepped with
// SipStack::advance, and a following exchange lets the stack act on it.
class SipDialogRules : public SipCallFixture {
protected:
    // The driven clock keeps retransmissions out of the exchanges.
    void SetUp() override
    {
        // The clock is taken over before the base class sets up, so that whatever is started there
        // already reads the driven time.
        SipStack::drive(3000000);
        SipCallFixture::SetUp();
    }
    // What the peer got within the time, after pumping the stack.
    std::vector<std::string> exchange(const std::string& text, int ms = 150)
    {
        // With an empty text nothing is sent; the call then just runs the stack and collects what
        // it sends by itself, such as a queued request or the effect of a timer.
        if (!text.empty())
            peer.sendTo(stack->port(), text);
        std::vector<std::string> got;
        stack->pumpUntil(
            [&] {
                for (std::string& m : peer.drain())
                    got.push_back(m);
                // Returning false keeps the pump going for the full time instead of stopping at
                // the first message. Tests that expect exactly one message, or none, need the
                // whole window.
                return false;
            },
            ms);
        return got;
    }
    // Matches at position 0 only. Callers pass a method with its trailing blank, such as "BYE ",
    // so that it is compared as a whole word.
    static std::vector<std::string> starting(const std::vector<std::string>& all, const std::string& start)
    {
        std::vector<std::string> out;
        for (const std::string& m : all)
            if (m.rfind(start, 0) == 0)
                out.push_back(m);
        return out;
    }
    SipUdpPeer peer;
};

// One request and its expected fate. An empty uri stands for the panel's usual address, an empty
// answerHas skips the check of the answer's further lines, and rel100 is written to the stack's
// configuration before the request goes out.
struct RefusalRow {
    const char* name;
    std::string method;
    std::string extra;
    std::string uri;
    std::string body;
    // The answer's start line ("" when the request is accepted and goes up).
    std::string answer = {};
    std::string answerHas = {};
    uint32_t rel100 = 0;
};

class SipDialogRefusal : public SipDialogRules, public ::testing::WithParamInterface<RefusalRow> { };

TEST_P(SipDialogRefusal, Answer)
{
    const RefusalRow& row = GetParam();
    stack->service()->config->rel100_flag = row.rel100;
    std::string uri = row.uri.empty() ? "sip:panel@127.0.0.1" : row.uri;
    std::vector<std::string> got = exchange(requestText(row.method, peer.port(), row.extra, uri, "", 1, row.body));
    std::vector<std::string> finals;
    // Provisional answers such as 100 do not decide anything and are dropped; what remains must be
    // the refusal alone.
    for (const std::string& m : got)
        if (m.rfind("SIP/2.0 1", 0) != 0)
            finals.push_back(m);
    if (row.answer.empty()) {
        // The message after << is evaluated only when the expectation fails, so finals[0] is not
        // read from an empty vector. No final answer is due here because the test installs no
        // handler that would respond to the INVITE.
        EXPECT_TRUE(finals.empty()) << finals[0];
        EXPECT_EQ(stack->count(ZTSIP_METHOD_INVITE), 1) << "accepted and handed up";
        return;
    }
    // Exactly one, which also holds because the clock stands still during the exchange and no
    // repeat of the answer falls due.
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].rfind(row.answer, 0), 0u) << finals[0];
    if (!row.answerHas.empty()) {
        EXPECT_NE(finals[0].find(row.answerHas), std::string::npos) << finals[0];
    }
    EXPECT_EQ(stack->count(ZTSIP_METHOD_INVITE), 0) << "a refused request never reaches the application";
}

// The long Request-URI is 4 + 286 + 10 = 300 characters. The expected Unsupported texts include
// the line end, so they prove that just the unmet option is listed: with 100rel switched on,
// "100rel, frobnicate" must name frobnicate alone, and with it switched off 100rel itself is
// named. An Accept list passes as soon as application/sdp is among its entries.
INSTANTIATE_TEST_SUITE_P(Rows, SipDialogRefusal,
    ::testing::Values(
        RefusalRow { "AcceptOnlyPlainText", "INVITE", "Accept: text/plain\r\n", "", "", "SIP/2.0 406 Not Acceptable" },
        RefusalRow { "NoAcceptIsAccepted", "INVITE", "", "", "", "" },
        RefusalRow { "AcceptListingSdp", "INVITE", "Accept: text/plain, application/sdp\r\n", "", "", "" },
        RefusalRow { "BodyThatIsNoSessionDescription", "INVITE", "Content-Type: text/plain\r\n", "", "hello",
            "SIP/2.0 415 Unsupported Media Type" },
        RefusalRow { "OtherScheme", "INVITE", "", "mailto:panel@127.0.0.1", "", "SIP/2.0 416" },
        RefusalRow { "TelScheme", "INVITE", "", "tel:+15551234", "", "" },
        RefusalRow { "LongRequestUri", "INVITE", "", "sip:" + std::string(286, 'p') + "@127.0.0.1", "", "SIP/2.0 414" },
        RefusalRow { "RequiresUnknownAnd100rel", "INVITE", "Require: 100rel, frobnicate\r\n", "", "",
            "SIP/2.0 420 Bad Extension", "Unsupported: frobnicate\r\n", 1 },
        RefusalRow { "Requires100relWhenOff", "INVITE", "Require: 100rel\r\n", "", "", "SIP/2.0 420",
            "Unsupported: 100rel\r\n", 0 },
        RefusalRow { "ProxyRequireIsNeverMet", "INVITE", "Proxy-Require: sec-agree\r\n", "", "", "SIP/2.0 420",
            "Unsupported: sec-agree\r\n", 1 }),
    [](const ::testing::TestParamInfo<RefusalRow>& i) { return i.param.name; });

// With no handler installed the INVITE stays unanswered beyond its 100, which holds the dialog in
// the ringing state. The peer's BYE must then leave no trace: no answer, no change of state and no
// message to the application. Reading d again afterwards relies on the dialog having survived.
TEST_F(SipDialogRules, ByeWhileRingingIsDroppedUnanswered)
{
    std::vector<std::string> got = exchange(requestText("INVITE", peer.port()));
    ASSERT_EQ(starting(got, "SIP/2.0 100").size(), 1u);
    ztsip_dialog* d = stack->service()->dialogs;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_RINGING);
    got = exchange(requestText("BYE", peer.port(), "", "sip:panel@127.0.0.1", "x", 2));
    EXPECT_TRUE(got.empty()) << got[0];
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_RINGING);
    EXPECT_EQ(stack->count(ZTSIP_METHOD_BYE), 0);
}

TEST_F(SipDialogRules, OptionsIsAnsweredWithAllowAndTheLocalDescription)
{
    std::vector<std::string> got = starting(exchange(requestText("OPTIONS", peer.port())), "SIP/2.0 200");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("\r\nAllow: INVITE, ACK, BYE"), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("\r\nAccept: application/sdp\r\n"), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("m=audio 50000 RTP/AVP 0 101\r\n"), std::string::npos) << got[0];
    // The dialog made for this single request is finished at once but can still be read, since the
    // clock has not moved on to its clean-up.
    EXPECT_EQ(stack->service()->dialogs->state, (uint32_t)ZTSIP_DLG_DONE);
}

// The panel answers an INVITE with Record-Route A then B and later sends a
// BYE: its Route set is A, B, and it leaves for A.
TEST_F(SipDialogRules, ServerRouteSetKeepsTheRecordRouteOrder)
{
    // Answers from within the callback, so the 200 leaves during the same exchange that delivered
    // the INVITE. Other messages, the ACK among them, pass without a response.
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            respond(d, 200);
    };
    // The first proxy is the peer's own socket, so a request that follows the route set arrives in
    // the test. The second is a documentation address, and traffic sent there would be missed by
    // the checks below.
    std::string a = "<sip:127.0.0.1:" + std::to_string(peer.port()) + ";lr>";
    std::string rr = "Record-Route: " + a + "\r\nRecord-Route: <sip:192.0.2.77;lr>\r\n";
    std::vector<std::string> got = exchange(requestText("INVITE", peer.port(), rr));
    std::vector<std::string> oks = starting(got, "SIP/2.0 200");
    ASSERT_EQ(oks.size(), 1u);
    // The answer has to repeat the Record-Route lines unchanged and in order, because the caller
    // builds its own route set from them.
    EXPECT_EQ(headers(oks[0], "Record-Route"),
        (std::vector<std::string> { "Record-Route: " + a, "Record-Route: <sip:192.0.2.77;lr>" }));
    // The ACK must carry the tag the panel chose in its 200, or it would not belong to the dialog.
    // Everything behind "tag=" is taken, which fits as long as the tag is the last parameter of
    // To.
    exchange(requestText("ACK", peer.port(), "", "sip:panel@127.0.0.1",
        header(oks[0], "To").substr(header(oks[0], "To").find("tag=") + 4)));
    ztsip_dialog* d = stack->service()->dialogs;
    ASSERT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
    // No address is passed: inside a dialog the target is the Contact the peer gave in its INVITE,
    // as the start line checked below shows.
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    std::vector<std::string> byes = starting(exchange(""), "BYE ");
    ASSERT_EQ(byes.size(), 1u) << "the BYE reached the first route";
    EXPECT_EQ(byes[0].rfind("BYE sip:peer@127.0.0.1:" + std::to_string(peer.port()) + " SIP/2.0", 0), 0u) << byes[0];
    EXPECT_EQ(headers(byes[0], "Route"), (std::vector<std::string> { "Route: " + a, "Route: <sip:192.0.2.77;lr>" }));
}

// SIPp-less outgoing call: the callee's 2xx carries Record-Route A then B;
// the panel's requests carry Route B, A.
TEST_F(SipDialogRules, ClientRouteSetReversesTheRecordRoutes)
{
    // The constant asks for a new dialog; the call replaces it in d with the one it created, which
    // the later checks read.
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> invites = starting(exchange(""), "INVITE ");
    ASSERT_EQ(invites.size(), 1u);
    const std::string& inv = invites[0];
    std::string b = "<sip:127.0.0.1:" + std::to_string(peer.port()) + ";lr>";
    // Via, From, Call-ID and CSeq are copied from the INVITE, since an answer is matched to its
    // request by them. The To line gets the callee's tag appended, which works because header
    // returns it without its line end.
    std::string ok = "SIP/2.0 200 OK\r\n" + header(inv, "Via") + "\r\n" + header(inv, "From") + "\r\n"
        + header(inv, "To") + ";tag=callee\r\n" + header(inv, "Call-ID") + "\r\n" + header(inv, "CSeq")
        + "\r\nRecord-Route: <sip:192.0.2.66;lr>\r\nRecord-Route: " + b
        + "\r\nContact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\nContent-Length: 0\r\n\r\n";
    std::vector<std::string> acks = starting(exchange(ok), "ACK ");
    ASSERT_EQ(acks.size(), 1u) << "the core acknowledges the 2xx";
    EXPECT_EQ(headers(acks[0], "Route"), (std::vector<std::string> { "Route: " + b, "Route: <sip:192.0.2.66;lr>" }));
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
}

// Every request the panel makes inside a dialog behind record-routing
// proxies: the route set in the order of its role, the Request-URI the far
// end's Contact, and the panel's own Contact where the request carries one
// (RFC 3261 table 3 leaves it out of BYE).
struct InDialogRow {
    const char* name;
    uint32_t method;
    bool panelCalled; // the panel sent the INVITE (route set reversed)
    // True demands exactly one Contact, the panel's own; false demands that there is none.
    bool contact;
};

class SipInDialogRoute : public SipDialogRules, public ::testing::WithParamInterface<InDialogRow> {
protected:
    // A confirmed call through two loose routers, the first one the peer.
    ztsip_dialog* confirmedCall(bool panelCalled)
    {
        // Both roles are arranged to end in the same route set, the peer first and then
        // 192.0.2.66. As caller the panel reverses the list, so the answer names the far proxy
        // first; as called party it keeps the order, so the INVITE names the near one first. The
        // test can thus expect the same Route lines for every row. A nullptr means that the INVITE
        // or the 200 was not seen exactly once.
        const std::string far = "<sip:192.0.2.66;lr>";
        if (panelCalled) {
            ztsip_dialog* d = c_ztsipNewDialog;
            if (request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true) != 0)
                return nullptr;
            std::vector<std::string> invites = starting(exchange(""), "INVITE ");
            if (invites.size() != 1)
                return nullptr;
            const std::string& inv = invites[0];
            exchange("SIP/2.0 200 OK\r\n" + header(inv, "Via") + "\r\n" + header(inv, "From") + "\r\n"
                + header(inv, "To") + ";tag=callee\r\n" + header(inv, "Call-ID") + "\r\n" + header(inv, "CSeq")
                + "\r\nRecord-Route: " + far + "\r\nRecord-Route: " + nearRoute()
                + "\r\nContact: <sip:callee@127.0.0.1:" + std::to_string(peer.port())
                + ">\r\nContent-Length: 0\r\n\r\n");
            return d;
        }
        stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
            if (m->type == ZTSIP_METHOD_INVITE)
                respond(d, 200);
        };
        std::vector<std::string> oks
            = starting(exchange(requestText("INVITE", peer.port(),
                           "Record-Route: " + nearRoute() + "\r\nRecord-Route: " + far + "\r\n")),
                "SIP/2.0 200");
        // The handler is needed for the first INVITE only and is taken out before the ACK, so it
        // cannot respond to anything that follows in the test.
        stack->onMessage = nullptr;
        if (oks.size() != 1)
            return nullptr;
        // Checked here because the panel sends an INVITE answer in this role only; in the other
        // one the peer answers.
        EXPECT_EQ(headers(oks[0], "Contact"), std::vector<std::string> { ownContact() }) << "the answer's Contact";
        std::string to = header(oks[0], "To");
        exchange(requestText("ACK", peer.port(), "", "sip:panel@127.0.0.1", to.substr(to.find("tag=") + 4)));
        return stack->service()->dialogs;
    }
    std::string nearRoute() const { return "<sip:127.0.0.1:" + std::to_string(peer.port()) + ";lr>"; }
    std::string ownContact() const { return "Contact: <sip:panel@127.0.0.1:" + std::to_string(stack->port()) + ">"; }
};

TEST_P(SipInDialogRoute, CarriesTheRouteSetAndThePanelsContact)
{
    const InDialogRow& row = GetParam();
    ztsip_dialog* d = confirmedCall(row.panelCalled);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = row.method;
    // A REFER is given an address to refer to and a re-INVITE is marked as carrying SDP. The other
    // methods go out with nothing but their type and what the dialog supplies.
    if (row.method == ZTSIP_METHOD_REFER)
        ztsip_msg_set(m, 66, 1, 0, "sip:third@192.0.2.9");
    if (row.method == ZTSIP_METHOD_INVITE) {
        m->body_type = ZTSIP_BODY_SDP;
        m->content_length = 1;
    }
    ASSERT_EQ(ZTSIP_MsgSend(stack->service(), m, &d), 0);
    const std::string method = ZtSipUserAgent::MethodName(row.method);
    std::vector<std::string> got = starting(exchange(""), method + " ");
    ASSERT_EQ(got.size(), 1u) << "the request reached the first route";
    // The far end's Contact depends on who called: the 200 named sip:callee, the peer's INVITE
    // named sip:peer. The Request-URI must be that Contact and not the proxy, since both routers
    // are loose.
    const std::string peerContact = row.panelCalled ? "sip:callee@127.0.0.1:" : "sip:peer@127.0.0.1:";
    EXPECT_EQ(got[0].rfind(method + " " + peerContact + std::to_string(peer.port()) + " SIP/2.0", 0), 0u) << got[0];
    EXPECT_EQ(
        headers(got[0], "Route"), (std::vector<std::string> { "Route: " + nearRoute(), "Route: <sip:192.0.2.66;lr>" }))
        << got[0];
    // Whole lists are compared, so a doubled Contact fails as well as a missing or unexpected one.
    EXPECT_EQ(headers(got[0], "Contact"),
        row.contact ? std::vector<std::string> { ownContact() } : std::vector<std::string> {})
        << got[0];
}

// "OfTheCaller" and "OfTheCalled" tell the panel's role in the call, not the peer's. INFO and BYE
// are the methods expected to go without a Contact.
INSTANTIATE_TEST_SUITE_P(Rows, SipInDialogRoute,
    ::testing::Values(InDialogRow { "ReferOfTheCaller", ZTSIP_METHOD_REFER, true, true },
        InDialogRow { "ReferOfTheCalled", ZTSIP_METHOD_REFER, false, true },
        InDialogRow { "OptionsOfTheCaller", ZTSIP_METHOD_OPTIONS, true, true },
        InDialogRow { "MessageOfTheCalled", ZTSIP_METHOD_MESSAGE, false, true },
        InDialogRow { "NotifyOfTheCalled", ZTSIP_METHOD_NOTIFY, false, true },
        InDialogRow { "InfoOfTheCaller", ZTSIP_METHOD_INFO, true, false },
        InDialogRow { "ReInviteOfTheCaller", ZTSIP_METHOD_INVITE, true, true },
        InDialogRow { "ReInviteOfTheCalled", ZTSIP_METHOD_INVITE, false, true },
        InDialogRow { "ByeOfTheCaller", ZTSIP_METHOD_BYE, true, false },
        InDialogRow { "ByeOfTheCalled", ZTSIP_METHOD_BYE, false, false }),
    [](const ::testing::TestParamInfo<InDialogRow>& i) { return i.param.name; });

// A first route without the lr parameter is a strict router, which expects its own address in the
// Request-URI. The panel therefore moves that route into the start line, keeps the remaining one
// as Route and appends the peer's Contact, which would otherwise be lost. For the routes S and R
// and the Contact C the BYE goes to S with Route R, C.
TEST_F(SipDialogRules, StrictRouterBecomesTheRequestUri)
{
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            respond(d, 200);
    };
    // The missing ;lr is what makes this router strict; the second one in the INVITE has it.
    std::string strict = "sip:127.0.0.1:" + std::to_string(peer.port());
    std::vector<std::string> got = exchange(
        requestText("INVITE", peer.port(), "Record-Route: <" + strict + ">\r\nRecord-Route: <sip:192.0.2.5;lr>\r\n"));
    std::vector<std::string> oks = starting(got, "SIP/2.0 200");
    ASSERT_EQ(oks.size(), 1u);
    std::string to = header(oks[0], "To");
    exchange(requestText("ACK", peer.port(), "", "sip:panel@127.0.0.1", to.substr(to.find("tag=") + 4)));
    ztsip_dialog* d = stack->service()->dialogs;
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    std::vector<std::string> byes = starting(exchange(""), "BYE ");
    ASSERT_EQ(byes.size(), 1u);
    EXPECT_EQ(byes[0].rfind("BYE " + strict + " SIP/2.0", 0), 0u) << byes[0];
    EXPECT_EQ(headers(byes[0], "Route"),
        (std::vector<std::string> {
            "Route: <sip:192.0.2.5;lr>", "Route: <sip:peer@127.0.0.1:" + std::to_string(peer.port()) + ">" }))
        << "the remote target goes last";
}

TEST_F(SipDialogRules, MaddrRouteSendsThereAndNamesItInTheVia)
{
    // The route's host is a documentation address; maddr points at the peer.
    std::string route = "sip:192.0.2.200:" + std::to_string(peer.port()) + ";lr;maddr=127.0.0.1";
    // Without the configured outbound route, the route set on the message itself decides where the
    // request goes.
    stack->service()->config->outbound_route = nullptr;
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = ZTSIP_METHOD_OPTIONS;
    ztsip_msg_set(m, 10, 1, 0, "sip:callee@192.0.2.201");
    ztsip_msg_set(m, 31, 1, 0, route.c_str());
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(ZTSIP_MsgSend(stack->service(), m, &d), 0);
    std::vector<std::string> got = starting(exchange(""), "OPTIONS ");
    // Neither the callee's nor the route's host leads to the test socket, so an arrival proves
    // that the address came from maddr and the port from the route.
    ASSERT_EQ(got.size(), 1u) << "sent to the maddr";
    EXPECT_NE(header(got[0], "Via").find(";maddr=127.0.0.1"), std::string::npos) << got[0];
}

TEST_F(SipDialogRules, OkAfterThePanelsCancelIsAcknowledgedAndEndedWithBye)
{
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(peer.port()), &d, true), 0);
    std::vector<std::string> invites = starting(exchange(""), "INVITE ");
    ASSERT_EQ(invites.size(), 1u);
    const std::string& inv = invites[0];
    // Builds answers to the one INVITE with the same To tag, so that the 180 and the later 200
    // belong to one dialog. It holds inv by reference, and the invites vector has to outlive it.
    auto answer = [&](const std::string& status) {
        return "SIP/2.0 " + status + "\r\n" + header(inv, "Via") + "\r\n" + header(inv, "From") + "\r\n"
            + header(inv, "To") + ";tag=callee\r\n" + header(inv, "Call-ID") + "\r\n" + header(inv, "CSeq")
            + "\r\nContact: <sip:callee@127.0.0.1:" + std::to_string(peer.port()) + ">\r\nContent-Length: 0\r\n\r\n";
    };
    ztsip_msg* early = ZTSIP_MsgCreate(1);
    early->type = ZTSIP_METHOD_CANCEL;
    // The refused attempt must leave the dialog usable: d goes on to receive the 180, and the
    // second CANCEL is then accepted. SIP does not allow a CANCEL before a provisional answer, as
    // the request might not have arrived yet.
    EXPECT_EQ(ZTSIP_MsgSend(stack->service(), early, &d), 26) << "no CANCEL before a provisional answer";
    exchange(answer("180 Ringing"));
    ztsip_msg* cancel = ZTSIP_MsgCreate(1);
    cancel->type = ZTSIP_METHOD_CANCEL;
    ASSERT_EQ(ZTSIP_MsgSend(stack->service(), cancel, &d), 0);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CANCELLING);
    std::vector<std::string> cancels = starting(exchange(""), "CANCEL ");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(header(cancels[0], "To").find("tag="), std::string::npos) << "a CANCEL names the INVITE's To";
    // The callee picked up before the CANCEL reached it, so a call exists at its end. The panel
    // has to acknowledge the 200 and then hang up with a BYE, and the application hears of it once
    // through a local status.
    std::vector<std::string> got = exchange(answer("200 OK"));
    EXPECT_EQ(starting(got, "ACK ").size(), 1u);
    EXPECT_EQ(starting(got, "BYE ").size(), 1u);
    EXPECT_EQ(stack->count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG), 1);
}

TEST_F(SipDialogRules, ByeOnARingingDialogClearsItWithStatus32)
{
    exchange(requestText("INVITE", peer.port()));
    ztsip_dialog* d = stack->service()->dialogs;
    ASSERT_NE(d, nullptr);
    // A called party cannot end an unanswered call with BYE, so the send returns 27 instead of 0.
    // The dialog is removed all the same, and d must not be read after this line.
    EXPECT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 27);
    EXPECT_EQ(stack->service()->dialogs, nullptr) << "the dialog is gone";
    EXPECT_EQ(stack->count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG), 1);
}

TEST_F(SipDialogRules, UnsolicitedNotifyIsAnsweredAndItsDialogCleanedUp)
{
    // Neither a SUBSCRIBE before it nor a To tag: the NOTIFY belongs to no known dialog, and the
    // stack opens one just to answer it.
    std::string notify = requestText("NOTIFY", peer.port(),
        "Event: message-summary\r\nSubscription-State: active\r\nContent-Type: application/simple-message-summary\r\n",
        "sip:panel@127.0.0.1", "", 1, "Messages-Waiting: yes\r\n");
    std::vector<std::string> got = starting(exchange(notify), "SIP/2.0 200");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(stack->count(ZTSIP_METHOD_NOTIFY), 1) << "the user agent sees it";
    EXPECT_EQ(stack->service()->dialog_count, 1);
    // Advancing only moves the clock. The empty exchange after it runs the stack, and that is when
    // the due clean-up takes place.
    SipStack::advance(10000);
    exchange("");
    EXPECT_EQ(stack->service()->dialog_count, 0) << "gone after the clean-up time";
}

// The panel's own "refer" SUBSCRIBE to a watcher, granted with the Expires
// line; the dialog, or nullptr when no SUBSCRIBE left.
ztsip_dialog* subscribeGranted(SipStack& stack, SipUdpPeer& peer, const std::string& expires,
    const std::function<std::vector<std::string>(const std::string&)>& exchange)
{
    // The test fixture's exchange comes in as a function, because this helper stands outside the
    // class. The SUBSCRIBE asks for 600 seconds in every case; what varies is the Expires text of
    // the peer's answer, so a test can grant more or less than was asked.
    ztsip_dialog* d = c_ztsipNewDialog;
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = ZTSIP_METHOD_SUBSCRIBE;
    m->expires = 600;
    m->event_package = 0;
    ztsip_msg_set(m, 74, 1, 0, "refer");
    std::string uri = "sip:watcher@127.0.0.1:" + std::to_string(peer.port());
    ztsip_msg_set(m, 10, 1, 0, uri.c_str());
    if (ZTSIP_MsgSend(stack.service(), m, &d) != 0)
        return nullptr;
    std::vector<std::string> subs;
    for (const std::string& got : exchange(""))
        if (got.rfind("SUBSCRIBE ", 0) == 0)
            subs.push_back(got);
    // Anything but one SUBSCRIBE means the set-up failed; callers check for nullptr before they
    // look at the dialog.
    if (subs.size() != 1)
        return nullptr;
    const std::string& s = subs[0];
    std::string ok = "SIP/2.0 200 OK\r\n" + header(s, "Via") + "\r\n" + header(s, "From") + "\r\n" + header(s, "To")
        + ";tag=w\r\n" + header(s, "Call-ID") + "\r\n" + header(s, "CSeq") + "\r\nExpires: " + expires
        + "\r\nContact: <" + uri + ">\r\nContent-Length: 0\r\n\r\n";
    // The answer has to be processed before returning, as it sets the grant and the refresh timer
    // that callers check.
    exchange(ok);
    return d;
}

TEST_F(SipDialogRules, ReferSubscriptionRefreshAsksForPidf)
{
    ztsip_dialog* d = subscribeGranted(*stack, peer, "600", [this](const std::string& t) { return exchange(t); });
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
    ASSERT_NE(d->sub_timer, nullptr);
    // The timer counts milliseconds: (600 - 120) x 1000 = 480000. Advancing by just that amount
    // makes the refresh due.
    EXPECT_EQ(d->sub_timer->duration, 480000u) << "600 s granted, renewed 120 s before";
    SipStack::advance(480000);
    std::vector<std::string> refresh = starting(exchange(""), "SUBSCRIBE ");
    ASSERT_EQ(refresh.size(), 1u);
    // Each text is enclosed in line ends, so the complete header line must match and not merely
    // its beginning.
    EXPECT_NE(refresh[0].find("\r\nEvent: refer\r\n"), std::string::npos) << refresh[0];
    EXPECT_NE(refresh[0].find("\r\nAccept: application/pidf+xml\r\n"), std::string::npos) << refresh[0];
    EXPECT_NE(refresh[0].find("\r\nExpires: 600\r\n"), std::string::npos) << refresh[0];
}

TEST_F(SipDialogRules, AWatcherThatStopsRefreshingLapsesAtTheEndOfItsGrant)
{
    // The fixture grants watchers by itself here, so the 200 comes without a handler in the test.
    std::string subscribe = requestText("SUBSCRIBE", peer.port(), "Event: presence\r\nExpires: 60\r\n");
    std::vector<std::string> ok = starting(exchange(subscribe), "SIP/2.0 200");
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_NE(ok[0].find("\r\nExpires: 60\r\n"), std::string::npos) << ok[0];
    ztsip_dialog* d = stack->service()->dialogs;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
    // A refresh in time grants the watcher its time again.
    SipStack::advance(50000);
    // Carries the tag from the first 200 and the next CSeq, which makes it a refresh within the
    // dialog and not a second watcher.
    exchange(requestText("SUBSCRIBE", peer.port(), "Event: presence\r\nExpires: 60\r\n", "sip:panel@127.0.0.1",
        header(ok[0], "To").substr(header(ok[0], "To").find("tag=") + 4), 2));
    // In seconds from the start: granted until 60, refreshed at 50 and thus until 110. Now it is
    // 100, past the first end but within the second, so nothing may have lapsed. The next step
    // reaches 110 and must report the lapse once, and 10 seconds later the dialog itself is gone.
    SipStack::advance(50000);
    exchange("");
    EXPECT_EQ(stack->count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_WATCHER_LAPSED), 0);
    SipStack::advance(10000);
    exchange("");
    EXPECT_EQ(stack->count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_WATCHER_LAPSED), 1)
        << "the user agent hears the watcher is gone";
    // The first request and its refresh; the lapse must not show up as another SUBSCRIBE.
    EXPECT_EQ(stack->count(ZTSIP_METHOD_SUBSCRIBE), 2);
    SipStack::advance(10000);
    exchange("");
    EXPECT_EQ(stack->service()->dialog_count, 0) << "gone after the clean-up time";
}

// A new watcher that the application never answers (no 200 went out
// before it) does not stay: its dialog goes after the clean-up time.
TEST_F(SipDialogRules, AWatcherNobodyAnswersIsDroppedAfterTheCleanUpTime)
{
    // Turns off the fixture's own answer, so the request is handed up and left without a response.
    stack->grantWatchers = false;
    std::string subscribe = requestText("SUBSCRIBE", peer.port(), "Event: presence\r\nExpires: 60\r\n");
    EXPECT_TRUE(starting(exchange(subscribe), "SIP/2.0 200").empty());
    EXPECT_EQ(stack->count(ZTSIP_METHOD_SUBSCRIBE), 1);
    // The dialog has to be there first, or the zero after the clean-up time would prove nothing.
    ASSERT_EQ(stack->service()->dialog_count, 1);
    SipStack::advance(10000);
    exchange("");
    EXPECT_EQ(stack->service()->dialog_count, 0);
}

// A subscription's grant and the wait before its refresh (0: none).
struct SubscribeGrantRow {
    const char* name;
    // Goes into the peer's 200 exactly as written here.
    const char* expires;
    // The seconds the dialog must record, which differ from the text when the grant is capped.
    uint32_t grant;
    uint32_t refreshMs;
};

class SipSubscribeGrant : public SipDialogRules, public ::testing::WithParamInterface<SubscribeGrantRow> { };

TEST_P(SipSubscribeGrant, RefreshWait)
{
    const SubscribeGrantRow& row = GetParam();
    ztsip_dialog* d = subscribeGranted(*stack, peer, row.expires, [this](const std::string& t) { return exchange(t); });
    ASSERT_NE(d, nullptr);
    // Both pointers are asserted before use, so a failed set-up ends the test instead of reading
    // through null.
    ASSERT_NE(d->subs, nullptr);
    EXPECT_EQ(d->subs->expires, row.grant);
    if (row.refreshMs) {
        ASSERT_NE(d->sub_timer, nullptr);
        EXPECT_EQ(d->sub_timer->duration, row.refreshMs);
    } else {
        // A grant of zero ends the subscription, so no timer may be left that would renew it.
        EXPECT_EQ(d->sub_timer, nullptr);
    }
}

// The 120 s margin is taken off long grants only; 100 s is shorter than the margin and is waited
// out in full. 4295087 - 120 = 4294967 s is 4294967000 ms, which still fits below the 32-bit limit
// of 4294967295. One second more gives 4294968000, which would wrap to 704 ms and is held at
// 4294967000 instead. The year is one of 366 days: 366 x 86400 = 31622400 s.
INSTANTIATE_TEST_SUITE_P(Rows, SipSubscribeGrant,
    ::testing::Values(SubscribeGrantRow { "TenMinutesLeave120s", "600", 600, 480000 },
        SubscribeGrantRow { "ShortGrantHasNoMargin", "100", 100, 100000 },
        SubscribeGrantRow { "ZeroLeavesNoRefresh", "0", 0, 0 },
        // A timer holds 32-bit milliseconds: a longer wait is the longest
        // one it holds, never a wrapped remainder.
        SubscribeGrantRow { "LongestGrantATimerHolds", "4295087", 4295087, 4294967000u },
        SubscribeGrantRow { "GrantBeyondTheTimerWaitsTheLongestItHolds", "4295088", 4295088, 4294967000u },
        SubscribeGrantRow { "AboveAYearIsHeldToAYear", "31622401", 31622400, 4294967000u }),
    [](const ::testing::TestParamInfo<SubscribeGrantRow>& i) { return i.param.name; });

} // namespace
