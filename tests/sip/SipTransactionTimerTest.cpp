// The transaction timers on the driven clock with a plain socket as the
// peer: a failed INVITE answer repeated on timer G until H or the ACK,
// timer I after the ACK, timer J of an answered non-INVITE request, and
// timer D that keeps acknowledging a repeated failure.
#include "SipStackFixture.h"
#include "SipUdpPeer.h"

#include "sip/ztsip_transaction.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Socket = SipUdpPeer;

// The Call-ID doubles as the end of the branch: "g1" gives the branch z9hG4bKg1. The To has no
// tag, so the request opens a new dialog.
std::string invite(uint16_t port, const std::string& callId)
{
    return "INVITE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(port)
        + ";branch=z9hG4bK" + callId + "\r\nFrom: <sip:peer@127.0.0.1>;tag=p\r\nTo: <sip:panel@127.0.0.1>\r\nCall-ID: "
        + callId + "\r\nCSeq: 1 INVITE\r\nContact: <sip:peer@127.0.0.1:" + std::to_string(port)
        + ">\r\nContent-Length: 0\r\n\r\n";
}

// Looks for the tag from the To line on, so the tag of a From that stands earlier is not taken.
// The 5 skips ";tag=" itself. The response must carry a To tag.
std::string toTag(const std::string& response)
{
    size_t at = response.find("\r\nTo:");
    size_t tag = response.find(";tag=", at);
    return response.substr(tag + 5, response.find("\r\n", tag) - tag - 5);
}

// Gives the first line of that name whole, name included and CR LF left off, such as "CSeq: 1
// INVITE". The header must be present and must not be the start line, since the search begins with
// a CR LF.
std::string headerOf(const std::string& m, const std::string& name)
{
    size_t at = m.find("\r\n" + name + ":");
    return m.substr(at + 2, m.find("\r\n", at + 2) - at - 2);
}

// The callee's 200 to the panel's INVITE, with its tag and Contact.
std::string okTo(const std::string& invite, uint16_t calleePort)
{
    // The tag can simply be appended to the To line because the first INVITE of a dialog has none
    // there yet.
    return "SIP/2.0 200 OK\r\n" + headerOf(invite, "Via") + "\r\n" + headerOf(invite, "From") + "\r\n"
        + headerOf(invite, "To") + ";tag=callee\r\n" + headerOf(invite, "Call-ID") + "\r\n" + headerOf(invite, "CSeq")
        + "\r\nContact: <sip:callee@127.0.0.1:" + std::to_string(calleePort) + ">\r\nContent-Length: 0\r\n\r\n";
}

class SipTransactionTimer : public ::testing::Test {
protected:
    // Runs before the test body, so the clock is already driven when a test builds its stack.
    void SetUp() override { SipStack::drive(start); }
    // Runs the stack one second at a time; the seconds (after start) at which
    // the peer got a message starting with the text.
    std::vector<uint32_t> run(SipStack& stack, const Socket& peer, int seconds, const std::string& startLine)
    {
        std::vector<uint32_t> at;
        // Makes seconds + 1 rounds: with 0 there is one round at the current time.
        for (int s = 0; s <= seconds; ++s) {
            stack.pump(3);
            for (const std::string& m : peer.drain())
                if (m.rfind(startLine, 0) == 0)
                    at.push_back((SipStack::now() - start) / 1000);
            // Moved on after the peer is drained, so a message is noted under the second in which
            // it was sent. On return the clock stands seconds + 1 further than on entry, which the
            // later sums in these tests have to count in.
            SipStack::advance(1000);
        }
        return at;
    }
    // The panel's INVITE as the callee got it ("" unless exactly one came).
    static std::string inviteTo(SipStack& stack, const Socket& callee, ztsip_dialog** d = nullptr)
    {
        if (stack.sendRequest(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(callee.port()), d) != 0)
            return "";
        stack.pump(10);
        std::vector<std::string> got = callee.drain();
        return got.size() == 1 ? got[0] : "";
    }
    static constexpr uint32_t start = 9000000;
};

TEST_F(SipTransactionTimer, FailedInviteAnswerRepeatsUntilTimerH)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Socket peer;
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            stack.respond(d, 486);
    };
    // With rounds a second apart, the repeat due after T1 (500 ms) shows at 1. Waits of 1, 2 and 4
    // seconds then give 2, 4 and 8, and from there on it is 4 seconds each time up to 28. At 32 s
    // timer H ends the transaction, so no further repeat shows, and the 34 seconds run past that
    // point.
    peer.sendTo(stack.port(), invite(peer.port(), "g1"));
    // G starts at T1 and doubles up to T2 (4 s); H ends it after 64 x T1.
    EXPECT_EQ(run(stack, peer, 34, "SIP/2.0 486"), std::vector<uint32_t>({ 0, 1, 2, 4, 8, 12, 16, 20, 24, 28 }));
    EXPECT_EQ(stack.service()->dialog_count, 0) << "timer H ends the first INVITE's dialog";
}

TEST_F(SipTransactionTimer, AckStopsTheRepeatsAndTimerIEndsTheDialog)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Socket peer;
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            stack.respond(d, 486);
    };
    peer.sendTo(stack.port(), invite(peer.port(), "i1"));
    // The whole answer is kept, because the ACK has to carry the To tag that the panel chose in
    // it.
    std::string busy;
    stack.pumpUntil(
        [&] {
            for (const std::string& m : peer.drain())
                if (m.rfind("SIP/2.0 486", 0) == 0)
                    busy = m;
            return !busy.empty();
        },
        3000);
    ASSERT_FALSE(busy.empty());
    // Uses the INVITE's own branch: the ACK of a failure belongs to the INVITE's transaction and
    // is matched by it.
    std::string ack = "ACK sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port())
        + ";branch=z9hG4bKi1\r\nFrom: <sip:peer@127.0.0.1>;tag=p\r\nTo: <sip:panel@127.0.0.1>;tag=" + toTag(busy)
        + "\r\nCall-ID: i1\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n";
    peer.sendTo(stack.port(), ack);
    stack.pump(20);
    EXPECT_TRUE(run(stack, peer, 4, "SIP/2.0 486").empty()) << "no repeat after the ACK";
    EXPECT_EQ(stack.count(ZTSIP_METHOD_ACK), 0) << "the ACK of a failure stays in its transaction";
    // The rounds so far ran at seconds 0 to 4, short of T4 (5 s).
    EXPECT_EQ(stack.service()->dialog_count, 1);
    // Rounds from second 5 on take the stack past T4. The empty text matches any message, and the
    // result is not used.
    run(stack, peer, 2, "");
    EXPECT_EQ(stack.service()->dialog_count, 0) << "timer I (T4) ends it";
}

TEST_F(SipTransactionTimer, AnsweredRequestIsRepeatedFromTimerJ)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Socket peer;
    // The core answers an OPTIONS by itself; the application only sees it.
    std::string options
        = "OPTIONS sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(peer.port())
        + ";branch=z9hG4bKj1\r\nFrom: <sip:peer@127.0.0.1>;tag=p\r\nTo: <sip:panel@127.0.0.1>\r\nCall-ID: j1\r\n"
          "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    peer.sendTo(stack.port(), options);
    EXPECT_EQ(run(stack, peer, 1, "SIP/2.0 200"), std::vector<uint32_t>({ 0 }));
    // The clock stood at 2 s after the two rounds above, so the repeat is sent at 22 s, inside the
    // 32 s of timer J.
    SipStack::advance(20000);
    peer.sendTo(stack.port(), options);
    EXPECT_EQ(run(stack, peer, 0, "SIP/2.0 200").size(), 1u) << "within J the answer is repeated";
    // The repeated request was answered from the transaction and not handed up again.
    EXPECT_EQ(stack.count(ZTSIP_METHOD_OPTIONS), 1);
    // One more round has passed, so this makes 23 + 12 = 35 s. That is past J as counted from the
    // first answer; had the repeat at 22 s started J anew, the dialog would still be there.
    SipStack::advance(12000);
    stack.pump(5);
    EXPECT_EQ(stack.service()->dialog_count, 0) << "J (64 x T1) ends the new dialog";
}

TEST_F(SipTransactionTimer, RepeatedFailureWithinTimerDIsAcknowledgedAgain)
{
    Socket callee;
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    const std::string inv = inviteTo(stack, callee);
    ASSERT_FALSE(inv.empty());
    std::string busy = "SIP/2.0 486 Busy Here\r\n" + headerOf(inv, "Via") + "\r\n" + headerOf(inv, "From") + "\r\n"
        + headerOf(inv, "To") + ";tag=callee\r\n" + headerOf(inv, "Call-ID") + "\r\n" + headerOf(inv, "CSeq")
        + "\r\nContent-Length: 0\r\n\r\n";
    callee.sendTo(stack.port(), busy);
    stack.pump(20);
    std::vector<std::string> acks = callee.drain();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].rfind("ACK sip:callee@", 0), 0u) << acks[0];
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 486), 1);
    // 20 s lies within timer D, so the transaction is still there to take the repeat.
    SipStack::advance(20000);
    callee.sendTo(stack.port(), busy);
    stack.pump(20);
    std::vector<std::string> again = callee.drain();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], acks[0]) << "the same ACK, once more";
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 486), 1) << "the repeat is not handed up";
    // 20 + 13 reaches the 33 s exactly, counted from the first 486: the repeat does not prolong
    // timer D.
    SipStack::advance(13000);
    stack.pump(5);
    EXPECT_EQ(stack.service()->dialog_count, 0) << "timer D (33 s) ends the dialog";
}

TEST_F(SipTransactionTimer, RepeatedOkInAConfirmedDialogIsAcknowledgedAgain)
{
    Socket callee;
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ztsip_dialog* d = nullptr;
    const std::string inv = inviteTo(stack, callee, &d);
    ASSERT_FALSE(inv.empty());
    std::string ok = okTo(inv, callee.port());
    callee.sendTo(stack.port(), ok);
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_RESPONSE, 200) == 1; }, 3000));
    EXPECT_EQ(tact_debug, 0) << "a 2xx ends the INVITE client transaction at once";
    // The core acknowledges the 2xx itself; the dialog is confirmed.
    stack.pump(10);
    std::vector<std::string> acks = callee.drain();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].rfind("ACK sip:callee@", 0), 0u) << acks[0];
    EXPECT_NE(acks[0].find(";tag=callee"), std::string::npos) << acks[0];
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
    // The 2xx has already ended the client transaction, so the repeat has to be recognised by the
    // dialog, which sends the ACK again.
    callee.sendTo(stack.port(), ok);
    stack.pump(20);
    std::vector<std::string> again = callee.drain();
    ASSERT_EQ(again.size(), 1u) << "the repeated 2xx is acknowledged again";
    EXPECT_EQ(again[0].rfind("ACK sip:callee@", 0), 0u) << again[0];
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 200), 1) << "and not handed up a second time";
}

TEST_F(SipTransactionTimer, RequestWithoutBranchIsMatchedByUriCSeqAndVia)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Socket peer;
    // RFC 2543 style: no branch, or the branch "0".
    for (const char* branch : { "", ";branch=0" }) {
        // Each pass needs a Call-ID of its own, or its request would look like a repeat of the
        // pass before.
        std::string callId = std::string("nobranch") + (*branch ? "0" : "");
        std::string options = "OPTIONS sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:"
            + std::to_string(peer.port()) + branch + "\r\nFrom: <sip:peer@127.0.0.1>;tag=p\r\n"
            + "To: <sip:panel@127.0.0.1>\r\nCall-ID: " + callId + "\r\nCSeq: 7 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        // The count runs on over both passes, so the check is against its value before this pass:
        // two equal datagrams must raise it by one.
        int before = stack.count(ZTSIP_METHOD_OPTIONS);
        peer.sendTo(stack.port(), options);
        stack.pump(20);
        peer.sendTo(stack.port(), options);
        stack.pump(20);
        EXPECT_EQ(stack.count(ZTSIP_METHOD_OPTIONS), before + 1) << branch;
    }
}

TEST_F(SipTransactionTimer, ProvisionalAnswerSlowsTimerEToT2)
{
    Socket callee;
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:callee@127.0.0.1:" + std::to_string(callee.port())), 0);
    stack.pump(10);
    std::vector<std::string> got = callee.drain();
    ASSERT_EQ(got.size(), 1u);
    const std::string& req = got[0];
    auto header = [&](const std::string& name) {
        size_t at = req.find("\r\n" + name + ":");
        return req.substr(at + 2, req.find("\r\n", at + 2) - at - 2);
    };
    std::string trying = "SIP/2.0 100 Trying\r\n" + header("Via") + "\r\n" + header("From") + "\r\n" + header("To")
        + "\r\n" + header("Call-ID") + "\r\n" + header("CSeq") + "\r\nContent-Length: 0\r\n\r\n";
    // Timer E first falls due after T1 (500 ms), so one round at 1 s finds one repeat. That round
    // leaves the clock at 2 s, where the 100 is sent.
    SipStack::advance(1000);
    EXPECT_EQ(run(stack, callee, 0, "OPTIONS").size(), 1u) << "timer E's first repeat";
    callee.sendTo(stack.port(), trying);
    stack.pump(20);
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 100), 1);
    // Proceeding: every repeat now waits T2 (4 s) until timer F.
    std::vector<uint32_t> at = run(stack, callee, 32, "OPTIONS");
    // The repeat at 2 s was already set when the 100 came, one second after the repeat before it.
    // The ones after it wait 4 s each, up to 30; the next would fall at 34, but timer F ends the
    // request at 32 s.
    EXPECT_EQ(at, std::vector<uint32_t>({ 2, 6, 10, 14, 18, 22, 26, 30 }));
    EXPECT_EQ(stack.count(ZTSIP_METHOD_LOCAL_STATUS, 6), 1);
}

} // namespace

namespace {

// A request of a method the stack does not know, inside a call: refused
// with 501, and the call's dialog stays; only a dialog that the refusal
// itself made waits out the clean-up time.
TEST_F(SipTransactionTimer, UnknownMethodInACallLeavesTheCallUp)
{
    Socket callee;
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ztsip_dialog* d = nullptr;
    const std::string inv = inviteTo(stack, callee, &d);
    ASSERT_FALSE(inv.empty());
    // Gives the header without its name but with the blank after the colon, so it can be put
    // straight behind another name.
    auto value = [&](const std::string& name) {
        std::string h = headerOf(inv, name);
        return h.substr(h.find(':') + 1);
    };
    callee.sendTo(stack.port(), okTo(inv, callee.port()));
    ASSERT_TRUE(stack.pumpUntil([&] { return d->state == ZTSIP_DLG_CONFIRMED; }, 3000));
    // Throws away the ACK of the 200, so that the one message counted below is the answer to FOO.
    callee.drain();
    // The callee sends this one, so the INVITE's To and From change places: the callee's address
    // with its tag becomes the From, and the panel's From, tag included, becomes the To. With the
    // same Call-ID this names the existing dialog.
    std::string foo = "FOO sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(callee.port())
        + ";branch=z9hG4bKfoo1\r\nFrom:" + value("To") + ";tag=callee\r\nTo:" + value("From") + "\r\n"
        + headerOf(inv, "Call-ID") + "\r\nCSeq: 1 FOO\r\nContent-Length: 0\r\n\r\n";
    callee.sendTo(stack.port(), foo);
    stack.pump(20);
    std::vector<std::string> answers = callee.drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].rfind("SIP/2.0 501", 0), 0u) << answers[0];
    EXPECT_EQ(stack.service()->dialog_count, 1) << "the refusal belongs to the call's dialog";
    // Goes past the clean-up time, so a dialog that had been marked for clean-up by the refusal
    // would be gone by the check below.
    SipStack::advance(c_ztsipCleanupMs + 1000);
    stack.pump(5);
    ASSERT_EQ(stack.service()->dialog_count, 1) << "the call outlives the clean-up time";
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CONFIRMED);
}

} // namespace
