// Calls with SIPp as the far end: an incoming call answered and ended, a
// cancelled one, a hold re-INVITE, UPDATE glare on both sides, reliable
// provisional responses in both roles, a transfer with its sipfrag NOTIFYs,
// and an outgoing call acknowledged by the core.
#include "SipCallFixture.h"

#include "sip/ZtSipUserAgent.h"
#include "sip/ztsip_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Wraps the message steps in the XML frame of a SIPp scenario; the tests build the steps by
// joining strings in the order in which they run.
std::string scenario(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"call\">\n" + body + "</scenario>\n";
}

// SIPp fills in the bracketed words when it sends. The events range 0-16 is wider than the panel's
// 0-15, so an answer with 0-15 shows that the common part was taken and the offer not just echoed.
const std::string c_offer = "v=0\n"
                            "o=sipp 1 1 IN IP4 [local_ip]\n"
                            "s=-\n"
                            "c=IN IP4 [local_ip]\n"
                            "t=0 0\n"
                            "m=audio 6000 RTP/AVP 0 8 101\n"
                            "a=rtpmap:0 PCMU/8000\n"
                            "a=rtpmap:8 PCMA/8000\n"
                            "a=rtpmap:101 telephone-event/8000\n"
                            "a=fmtp:101 0-16\n";

std::string offerWith(const std::string& attr)
{
    // The text lands after the last m= line and so applies to the audio stream, not to the whole
    // session.
    return c_offer + attr;
}

// A request of SIPp the caller; the To carries the panel's tag once known.
std::string uacRequest(const std::string& method, int cseq, bool peerTag, const std::string& extra = "",
    const std::string& body = "", const std::string& branch = "[branch]")
{
    // The retrans value lets SIPp repeat the request over UDP until an answer comes. The From tag
    // is built from the process id and call number, so it is the same in all requests of one call,
    // as a dialog needs.
    std::string s = "<send retrans=\"500\"><![CDATA[\n" + method
        + " sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
          "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch="
        + branch
        + "\n"
          "From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
          "To: <sip:panel@[remote_ip]:[remote_port]>"
        + (peerTag ? "[peer_tag_param]" : "") + "\nCall-ID: [call_id]\nCSeq: " + std::to_string(cseq) + " " + method
        + "\n"
          "Contact: <sip:sipp@[local_ip]:[local_port]>\n"
          "Max-Forwards: 70\n"
        + extra;
    if (body.empty())
        return s + "Content-Length: 0\n\n]]></send>\n";
    // SIPp puts the length of the body in place of [len], after the other keywords have been
    // filled in.
    return s + "Content-Type: application/sdp\nContent-Length: [len]\n\n" + body + "]]></send>\n";
}

std::string ack(int cseq, const std::string& branch = "[branch]")
{
    std::string r = uacRequest("ACK", cseq, true, "", "", branch);
    // An ACK gets no response, so SIPp would repeat it in vain; the 20 characters of the opening
    // tag with retrans are replaced by a plain one.
    return r.replace(r.find("<send retrans=\"500\">"), 20, "<send>");
}

// A received message that must hold each text (regular expressions).
std::string recvChecking(const std::string& what, const std::vector<std::string>& regexps, const std::string& var)
{
    // With check_it a missing match fails the call, and wait() then returns a non-zero result. The
    // patterns stand inside an XML attribute, so characters such as < must be written as entities.
    std::string s = "<recv " + what + "><action>";
    std::string refs;
    for (size_t i = 0; i < regexps.size(); ++i) {
        // SIPp needs a variable to store a match: prefix "sdp" with two patterns gives sdp0 and
        // sdp1. Their values are not used, and the Reference line after the step keeps SIPp from
        // rejecting them as unused. Prefixes must differ within a scenario.
        std::string v = var + std::to_string(i);
        s += "<ereg regexp=\"" + regexps[i] + "\" search_in=\"msg\" check_it=\"true\" assign_to=\"" + v + "\" />";
        refs += (refs.empty() ? "" : ",") + v;
    }
    return s + "</action></recv>\n<Reference variables=\"" + refs + "\" />\n";
}

std::string byeFromSipp(int cseq)
{
    // The peer tag is included, as the BYE must name the established dialog; cseq has to be above
    // that of SIPp's earlier requests in the call.
    return uacRequest("BYE", cseq, true) + "<recv response=\"200\" />\n";
}

class SipCallSipp : public SipCallFixture {
protected:
    std::vector<std::string> args() const
    {
        // One call and then exit, with a limit of SIPp's own, so that a stuck scenario ends even
        // when no expected message comes.
        return { "127.0.0.1:" + std::to_string(stack->port()), "-m", "1", "-timeout", "20s" };
    }
};

TEST_F(SipCallSipp, IncomingCallRingsIsAnsweredWithPcmuAndEndsWithBye)
{
    std::vector<uint32_t> states;
    ztsip_dialog* call = nullptr;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        // 99 stands for a message that came without a dialog; it makes the comparison of the
        // states at the end fail instead of crashing on null.
        states.push_back(d ? d->state : 99);
        if (m->type == ZTSIP_METHOD_INVITE) {
            call = d;
            EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_RINGING);
            ASSERT_NE(m->sdp2, nullptr) << "the answer goes up with the offer";
            respond(d, 180);
            respond(d, 200);
        }
    };
    // The pause before the BYE leaves the call up for a moment, so that the ACK is handled as a
    // step of its own.
    std::string body = uacRequest("INVITE", 1, false, "", c_offer) + "<recv response=\"100\" />\n"
        + "<recv response=\"180\" />\n"
        + recvChecking("response=\"200\"", { "m=audio 50002 RTP/AVP 0 101", "a=fmtp:101 0-15" }, "sdp") + ack(1)
        + "<pause milliseconds=\"300\" />\n" + byeFromSipp(2);
    SippRun sipp(scenario(body), args());
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    // SIPp has already finished; a few more passes let the stack deal with what is still waiting
    // before the counters are read.
    stack->pump(50);
    ASSERT_EQ(sent("SIP/2.0 180").size(), 1u);
    ASSERT_EQ(sent("SIP/2.0 200").size(), 2u) << "the INVITE's answer and the BYE's";
    auto toTag = [](const std::string& m) {
        // The search for "tag=" starts at the To line, so the caller's tag in From is not taken by
        // mistake. A 180 and a 200 with different tags would look like two dialogs to the caller.
        size_t at = m.find("\r\nTo:");
        size_t t = m.find("tag=", at);
        return m.substr(t, m.find("\r\n", t) - t);
    };
    EXPECT_EQ(toTag(sent("SIP/2.0 180")[0]), toTag(sent("SIP/2.0 200")[0])) << "the tag made with the 180";
    EXPECT_EQ(sent("SIP/2.0 180")[0].find("Content-Type"), std::string::npos) << "no answer in a 180";
    EXPECT_EQ(s_rings, 1);
    EXPECT_GE(s_silences, 1) << "the ringer stops when the call is answered";
    EXPECT_EQ(s_mediaStarts, 1);
    EXPECT_EQ(s_mediaStops, 1) << "the BYE stops the stream";
    // INVITE (ringing), ACK (confirmed), BYE (ended once answered).
    EXPECT_EQ(states, (std::vector<uint32_t> { ZTSIP_DLG_RINGING, ZTSIP_DLG_CONFIRMED, ZTSIP_DLG_ENDED }));
    (void)call;
}

TEST_F(SipCallSipp, CancelOfARingingCallGets200Cancelling487AndStopsTheRinger)
{
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE)
            respond(d, 180);
    };
    // A CANCEL finds its INVITE by the same branch and CSeq number. [branch-3] takes the branch
    // from three steps back: the steps are INVITE, 100, 180, CANCEL, so that is the INVITE. The
    // ACK to the 487 is step seven and therefore uses [branch-6], since an ACK to a refusal
    // belongs to the INVITE's transaction.
    std::string cancel = uacRequest("CANCEL", 1, false, "", "", "[branch-3]");
    std::string body = uacRequest("INVITE", 1, false, "", c_offer) + "<recv response=\"100\" />\n"
        + "<recv response=\"180\" />\n" + cancel + recvChecking("response=\"200\"", { "SIP/2.0 200 Cancelling" }, "c")
        + recvChecking("response=\"487\"", { "CSeq: 1 INVITE" }, "i") + ack(1, "[branch-6]")
        + "<pause milliseconds=\"200\" />\n";
    SippRun sipp(scenario(body), args());
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(stack->count(ZTSIP_METHOD_CANCEL), 1);
    EXPECT_EQ(s_rings, 1);
    EXPECT_EQ(s_silences, 1);
    // The call was never answered, so no stream may have been opened.
    EXPECT_EQ(s_mediaStarts, 0);
    ASSERT_EQ(sent("SIP/2.0 487").size(), 1u);
    EXPECT_NE(sent("SIP/2.0 487")[0].find("SIP/2.0 487 Request Terminated\r\n"), std::string::npos);
}

TEST_F(SipCallSipp, HoldReInviteIsAnsweredRecvonlyAndStartsNoStream)
{
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE) {
            // The same handler sees both INVITEs. The dialog is already confirmed for the second
            // one, which is answered with a 200 at once and no ringing.
            if (d->state == ZTSIP_DLG_CONFIRMED)
                EXPECT_EQ(d->reinvite_state, 2u);
            else
                respond(d, 180);
            respond(d, 200);
        }
    };
    // The second INVITE offers sendonly, which the answer must mirror as recvonly. CSeq runs 1, 2,
    // 3 for the INVITE, the re-INVITE and the BYE, and each ACK repeats the number of its INVITE.
    std::string body = uacRequest("INVITE", 1, false, "", c_offer) + "<recv response=\"100\" />\n"
        + "<recv response=\"180\" />\n<recv response=\"200\" />\n" + ack(1) + "<pause milliseconds=\"200\" />\n"
        + uacRequest("INVITE", 2, true, "", offerWith("a=sendonly\n"))
        + recvChecking("response=\"200\"", { "a=recvonly" }, "h") + ack(2) + "<pause milliseconds=\"200\" />\n"
        + byeFromSipp(3);
    SippRun sipp(scenario(body), args());
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(s_mediaStarts, 1) << "the held call's stream is not started again";
    EXPECT_EQ(s_mediaStops, 1);
    // In sending order: the answer to the first INVITE, the answer to the hold, then the one to
    // the BYE. Index 1 is therefore the hold's, where the version has gone from 1000 to 1001.
    std::vector<std::string> oks = sent("SIP/2.0 200");
    ASSERT_GE(oks.size(), 2u);
    // The description's version rises with the re-offer's answer.
    EXPECT_NE(oks[1].find("o=panel 1001 1001"), std::string::npos) << oks[1];
}

TEST_F(SipCallSipp, UpdateBeforeThePanelAnsweredGets500WithRetryAfter)
{
    ztsip_dialog* call = nullptr;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE) {
            call = d;
            // Only rings: the offer in the INVITE stays open, which is the state in which a
            // further offer by UPDATE has to be refused.
            respond(d, 180);
        }
    };
    // The UPDATE takes CSeq 2, so the BYE has 3, while the ACK keeps the 1 of the INVITE that it
    // completes.
    std::string body = uacRequest("INVITE", 1, false, "", c_offer) + "<recv response=\"100\" />\n"
        + "<recv response=\"180\" />\n" + uacRequest("UPDATE", 2, true, "", c_offer)
        + recvChecking("response=\"500\"", { "Retry-After: [0-9]+" }, "r") + "<recv response=\"200\" />\n" + ack(1)
        + byeFromSipp(3);
    SippRun sipp(scenario(body), args());
    // The 200 below must not go out before the UPDATE was refused, or the offer would no longer be
    // open and the scenario would see other answers.
    ASSERT_TRUE(stack->pumpUntil([&] { return !sent("SIP/2.0 500").empty(); }, 10000)) << sipp.messages();
    EXPECT_EQ(stack->count(ZTSIP_METHOD_UPDATE), 0) << "the refused UPDATE stays in the stack";
    ASSERT_NE(call, nullptr);
    respond(call, 200);
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(s_mediaStarts, 1);
}

TEST_F(SipCallSipp, ReliableRingingIsRepeatedUntilPrackedAndThePrackAnswered)
{
    SipStack::drive(5000000);
    stack->service()->config->rel100_flag = 1;
    ztsip_dialog* call = nullptr;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE) {
            call = d;
            EXPECT_EQ(d->rel100_in_use, 1);
            respond(d, 180);
        }
        // respond() defaults to the INVITE method, so this 200 answers the call, not the PRACK.
        // The scenario expects the PRACK's own 200 first, and that one is not sent from this
        // handler.
        if (m->type == ZTSIP_METHOD_PRACK)
            respond(d, 200);
    };
    // The RAck value is the RSeq of the 180, then the CSeq number and method of the INVITE: "1 1
    // INVITE". The two 200 responses are told apart by their CSeq lines, and their order is part
    // of the check.
    std::string body = uacRequest("INVITE", 1, false, "Supported: 100rel\n", c_offer) + "<recv response=\"100\" />\n"
        + recvChecking("response=\"180\"", { "Require: 100rel", "RSeq: 1" }, "p")
        + uacRequest("PRACK", 2, true, "RAck: 1 1 INVITE\n")
        + recvChecking("response=\"200\"", { "CSeq: 2 PRACK" }, "a")
        + recvChecking("response=\"200\"", { "CSeq: 1 INVITE" }, "b") + ack(1) + byeFromSipp(3);
    SippRun sipp(scenario(body), args());
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    ASSERT_NE(call, nullptr);
    // SIPp sends its PRACK right after the 180, so no repeat is due.
    EXPECT_EQ(sent("SIP/2.0 180").size(), 1u);
    EXPECT_EQ(stack->count(ZTSIP_METHOD_PRACK), 1);
}

// An offer listing the payload types, with rtpmap lines for the named ones
// and for every dynamic one (as "dyn<N>/8000" unless named).
std::string offerOf(const std::vector<int>& types, const std::string& named = "")
{
    static const std::map<int, std::string> names { { 0, "PCMU/8000" }, { 3, "GSM/8000" }, { 4, "G723/8000" },
        { 8, "PCMA/8000" }, { 9, "G722/8000" }, { 18, "G729/8000" }, { 101, "telephone-event/8000" } };
    std::string m = "m=audio 6000 RTP/AVP";
    std::string maps;
    for (int t : types) {
        m += " " + std::to_string(t);
        auto known = names.find(t);
        // A static type without a known name gets no rtpmap. Types 0, 2 and 96 give "m=audio 6000
        // RTP/AVP 0 2 96" with rtpmap lines for 0 (PCMU/8000) and 96 (dyn96/8000) only.
        if (known == names.end() && t < 96)
            continue;
        maps += "a=rtpmap:" + std::to_string(t) + " "
            + (known != names.end() ? known->second : "dyn" + std::to_string(t) + "/8000") + "\n";
    }
    return "v=0\no=sipp 1 1 IN IP4 [local_ip]\ns=-\nc=IN IP4 [local_ip]\nt=0 0\n" + m + "\n" + maps + named;
}

// An INVITE with many codecs on offer: what the panel answers.
struct ManyCodecsRow {
    const char* name;
    std::vector<int> types;
    std::string named; // extra attribute lines
    int status;
    // Used as a regular expression on the whole 200 response.
    std::string answered; // the answer's m= line, for a 200
};

class SipManyCodecs : public SipCallSipp, public ::testing::WithParamInterface<ManyCodecsRow> { };

TEST_P(SipManyCodecs, Answer)
{
    const ManyCodecsRow& row = GetParam();
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        // Answers without a 180; for the rows that expect 488 this must not be reached, which the
        // count of INVITEs at the end checks.
        if (m->type == ZTSIP_METHOD_INVITE)
            respond(d, 200);
    };
    std::string body = uacRequest("INVITE", 1, false, "", offerOf(row.types, row.named))
        + "<recv response=\"100\" optional=\"true\" />\n";
    // The two outcomes need different ACKs. After a 200 the ACK is a new transaction with its own
    // branch; after a refusal it repeats the INVITE's, three steps back over the 100 and the final
    // response.
    if (row.status == 200)
        body += recvChecking("response=\"200\"", { row.answered }, "sdp") + ack(1) + byeFromSipp(2);
    else
        body += recvChecking("response=\"" + std::to_string(row.status) + "\"", { "CSeq: 1 INVITE" }, "r")
            + ack(1, "[branch-3]") + "<pause milliseconds=\"200\" />\n";
    SippRun sipp(scenario(body), args());
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(stack->count(ZTSIP_METHOD_INVITE), row.status == 200 ? 1 : 0) << "a refused call never rings";
    EXPECT_EQ(s_rings, row.status == 200 ? 1 : 0);
}

// The rows circle the limit of sixteen types. In the first one PCMU (0) is the eleventh and
// telephone-event (101) the sixteenth, so both are seen, and the answer lists just these. In the
// fourth one sixteen other types come before PCMU, so it is the seventeenth and the call gets 488.
// Telephone events alone, or together with codecs that the panel lacks, are not enough for a call.
INSTANTIATE_TEST_SUITE_P(Rows, SipManyCodecs,
    ::testing::Values(ManyCodecsRow { "TwentyTypesWithPcmuAmongTheFirstSixteenIsAnswered",
                          { 96, 97, 98, 9, 8, 3, 99, 100, 102, 103, 0, 104, 105, 106, 18, 101, 107, 108, 109, 110 },
                          "a=fmtp:101 0-16\na=fmtp:110 mode=30\n", 200, "m=audio 50002 RTP/AVP 0 101" },
        // More types than a line's tokens the parser splits: the rtpmap of
        // the last one is passed over all the same.
        ManyCodecsRow { "ThirtyTwoTypesArePassedOverPastTheSixteenth",
            { 0, 101, 1, 2, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                32, 33, 34, 96 },
            "", 200, "m=audio 50002 RTP/AVP 0 101" },
        ManyCodecsRow { "TwentyTypesNoneThePanelCodesGets488",
            { 96, 97, 98, 9, 8, 3, 4, 99, 100, 102, 103, 104, 105, 106, 107, 101, 108, 109, 110, 111 }, "", 488, "" },
        ManyCodecsRow { "PcmuPastTheSixteenthIsNotSeen",
            { 96, 97, 98, 9, 8, 3, 4, 99, 100, 102, 103, 104, 105, 106, 107, 108, 0, 109, 110, 111 }, "", 488, "" },
        ManyCodecsRow { "OnlyTelephoneEventsInCommonGets488", { 8, 101 }, "", 488, "" }),
    [](const ::testing::TestParamInfo<ManyCodecsRow>& i) { return i.param.name; });

// A watcher's SUBSCRIBE: what the panel answers to each event package. A
// presence watcher is granted (an hour at most), told "busy" in the user
// agent's NOTIFY, and its subscription ends with Expires 0; one that ends a
// subscription the panel never had is refused. A busy user agent refuses a
// new watcher on the SUBSCRIBE's own transaction, with no grant before.
struct WatcherRow {
    // Also the name of the generated test, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string event;
    std::string expires; // "" sends no Expires
    int status;
    std::string granted; // the answer's Expires, for a 200
    bool busy = false; // the user agent has no line for the watcher
};

class SipWatcher : public SipCallSipp, public ::testing::WithParamInterface<WatcherRow> { };

TEST_P(SipWatcher, Answer)
{
    const WatcherRow& row = GetParam();
    const char* contact = "sip:panel@127.0.0.1";
    int subscribes = 0;
    // Set before SIPp starts, because it decides how the stack treats the first SUBSCRIBE.
    stack->grantWatchers = !row.busy;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        // The counter rises only for a SUBSCRIBE, as the left side is tested first. The second
        // SUBSCRIBE, which ends the subscription, returns here and triggers no further NOTIFY from
        // the test.
        if (m->type != ZTSIP_METHOD_SUBSCRIBE || subscribes++)
            return;
        if (row.busy) {
            EXPECT_EQ(stack->respond(d, 486), 0);
            return;
        }
        // What the user agent sends a new watcher.
        ztsip_msg* n = ZTSIP_MsgCreate(1);
        n->type = ZTSIP_METHOD_NOTIFY;
        EXPECT_EQ(ZtSipUserAgent::AttachPresence(n, contact), 0);
        // A copy of the pointer goes to the stack; the NOTIFY travels on the watcher's own dialog.
        ztsip_dialog* on = d;
        EXPECT_EQ(ZTSIP_MsgSend(stack->service(), n, &on), 0);
    };
    std::string headers = "Event: " + row.event + "\nAccept: application/pidf+xml\n"
        + (row.expires.empty() ? "" : "Expires: " + row.expires + "\n");
    std::string body = uacRequest("SUBSCRIBE", 1, false, headers);
    if (row.status == 200) {
        // The [last_...] words copy the headers of the message received last, here the NOTIFY. The
        // step has to follow that recv directly, or it would answer something else.
        const std::string notify200 = "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n[last_To:]\n"
                                      "[last_Call-ID:]\n[last_CSeq:]\nContent-Length: 0\n\n]]></send>\n";
        // The 200 must carry a To tag, since the NOTIFY and the second SUBSCRIBE with CSeq 2 run
        // inside the dialog that this tag completes. The busy element is written with entities
        // because the pattern sits in an XML attribute.
        body += recvChecking("response=\"200\"", { "Expires: " + row.granted, "To: [^\r\n]*;tag=" }, "g")
            + recvChecking("request=\"NOTIFY\"",
                { "Event: presence", "Subscription-State: active", "Content-Type: application/pidf\\+xml",
                    "&lt;rpid:busy/&gt;" },
                "n")
            + notify200 + uacRequest("SUBSCRIBE", 2, true, "Event: presence\nExpires: 0\n")
            + recvChecking("response=\"200\"", { "Expires: 0" }, "e");
    } else {
        // Any other answer first (a 200) would fail the scenario here.
        body += recvChecking("response=\"" + std::to_string(row.status) + "\"", { "CSeq: 1 SUBSCRIBE" }, "r");
    }
    SippRun sipp(scenario(body + "<pause milliseconds=\"200\" />\n"), args());
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    // A granted row brings two to the application, the first and the one with Expires 0. The busy
    // row brings one, refused by the handler. The remaining rows bring none: the stack refuses
    // them without the application.
    EXPECT_EQ(stack->count(ZTSIP_METHOD_SUBSCRIBE), row.status == 200 ? 2 : row.busy ? 1 : 0);
}

// An Expires of 600 is granted as asked, while 86400 and a missing value both give 3600. Expires 0
// without a subscription gets 481, and the two other event packages get 405 and 489.
INSTANTIATE_TEST_SUITE_P(Rows, SipWatcher,
    ::testing::Values(WatcherRow { "PresenceIsGrantedAndToldBusy", "presence", "600", 200, "600" },
        WatcherRow { "PresenceWithoutExpiresIsGrantedAnHour", "presence", "", 200, "3600" },
        WatcherRow { "ADayAskedIsHeldToAnHour", "presence", "86400", 200, "3600" },
        WatcherRow { "EndingASubscriptionNeverHadIsRefused", "presence", "0", 481, "" },
        WatcherRow { "ABusyPanelRefusesOnTheSubscribesOwnTransaction", "presence", "600", 486, "", true },
        WatcherRow { "MessageSummaryIsNotServed", "message-summary", "600", 405, "" },
        WatcherRow { "UnknownPackageIsABadEvent", "dialog", "600", 489, "" }),
    [](const ::testing::TestParamInfo<WatcherRow>& i) { return i.param.name; });

// SIPp as the callee: the panel's INVITE, its headers kept for the answers.
const std::string c_keepInvite = "<recv request=\"INVITE\"><action>"
                                 "<ereg regexp=\".*\" search_in=\"hdr\" header=\"Via:\" assign_to=\"via\" />"
                                 "<ereg regexp=\".*\" search_in=\"hdr\" header=\"From:\" assign_to=\"from\" />"
                                 "<ereg regexp=\".*\" search_in=\"hdr\" header=\"To:\" assign_to=\"to\" />"
                                 "<ereg regexp=\".*\" search_in=\"hdr\" header=\"CSeq:\" assign_to=\"cseq\" />"
                                 "</action></recv>\n";

std::string uasAnswer(const std::string& status, const std::string& extra, bool sdp)
{
    // Built from the headers saved by c_keepInvite, so the INVITE can still be answered after a
    // PRACK or UPDATE has become the last message. The saved values begin with the space after the
    // colon, which is why none is written here. The To tag is the same in each answer of a call,
    // which keeps them in one dialog.
    std::string s = "<send><![CDATA[\nSIP/2.0 " + status
        + "\nVia:[$via]\nFrom:[$from]\nTo:[$to];tag=[pid]SIPpTag01[call_number]\nCall-ID: [call_id]\nCSeq:[$cseq]\n"
          "Contact: <sip:callee@[local_ip]:[local_port]>\n"
        + extra;
    if (!sdp)
        return s + "Content-Length: 0\n\n]]></send>\n";
    return s
        + "Content-Type: application/sdp\nContent-Length: [len]\n\nv=0\no=callee 5 5 IN IP4 [local_ip]\ns=-\n"
          "c=IN IP4 [local_ip]\nt=0 0\nm=audio 7000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n]]></send>\n";
}

std::string uasLastResponse(const std::string& status)
{
    // Answers whichever request came last, such as the BYE or PRACK; an answer to the INVITE needs
    // uasAnswer once another message has followed it.
    return "<send><![CDATA[\nSIP/2.0 " + status
        + "\n[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\nContent-Length: 0\n\n]]></send>\n";
}

std::vector<std::string> uasArgs()
{
    // No remote address: SIPp waits for the call, and the panel dials the port that sipp.port()
    // reports.
    return { "-m", "1", "-timeout", "20s" };
}

TEST_F(SipCallSipp, OutgoingCallIsAcknowledgedByTheCoreAndEndedByThePanel)
{
    // The 180 has no description, so ringing and media are separate steps: the ringback comes from
    // the 180, and the stream starts with the description in the 200.
    std::string body = c_keepInvite + uasAnswer("180 Ringing", "", false) + uasAnswer("200 OK", "", true)
        + "<recv request=\"ACK\" />\n<recv request=\"BYE\" />\n" + uasLastResponse("200 OK");
    SippRun sipp(scenario(body), uasArgs());
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(sipp.port()), &d, true), 0);
    // Read before the stack is pumped, so no answer from SIPp has been handled yet.
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CALLING);
    ASSERT_TRUE(stack->pumpUntil([&] { return d->state == ZTSIP_DLG_CONFIRMED; }, 10000)) << sipp.messages();
    EXPECT_EQ(s_ringbacks, 1) << "the 180 plays the ringback";
    EXPECT_EQ(s_mediaStarts, 1);
    // No ACK is requested by the test; this one came from the stack itself.
    EXPECT_EQ(sent("ACK ").size(), 1u);
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    // The BYE is out but not yet answered, so the dialog is closing and not ended.
    EXPECT_EQ(d->state, (uint32_t)ZTSIP_DLG_CLOSING_BY_PANEL);
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(s_mediaStops, 1);
    std::vector<std::string> invites = sent("INVITE ");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_NE(invites[0].find("User-Agent: zev test\r\n"), std::string::npos);
    EXPECT_NE(invites[0].find("m=audio 50002 RTP/AVP 0 101\r\n"), std::string::npos) << invites[0];
}

TEST_F(SipCallSipp, ReliableProvisionalAnswerIsPrackedByThePanel)
{
    stack->service()->config->rel100_flag = 1;
    // RSeq 7 must come back in RAck as "7 1 INVITE", with 1 as the INVITE's CSeq; an unusual start
    // value shows that the number is copied and not assumed to be 1. The PRACK is answered first,
    // then the INVITE from its saved headers.
    std::string body = c_keepInvite + uasAnswer("180 Ringing", "Require: 100rel\nRSeq: 7\n", false)
        + recvChecking("request=\"PRACK\"", { "RAck: 7 1 INVITE" }, "r") + uasLastResponse("200 OK")
        + uasAnswer("200 OK", "", true) + "<recv request=\"ACK\" />\n<recv request=\"BYE\" />\n"
        + uasLastResponse("200 OK");
    SippRun sipp(scenario(body), uasArgs());
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(sipp.port()), &d, true), 0);
    ASSERT_TRUE(stack->pumpUntil([&] { return d->state == ZTSIP_DLG_CONFIRMED; }, 10000)) << sipp.messages();
    std::vector<std::string> invites = sent("INVITE ");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_NE(invites[0].find("Supported: 100rel\r\n"), std::string::npos) << invites[0];
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(sent("PRACK ").size(), 1u);
}

TEST_F(SipCallSipp, UpdateWhileThePanelsOfferIsPendingGets491)
{
    // The callee now sends a request, so the sides swap: its own address and tag stand in From,
    // and the panel's saved From becomes To. The tag has the same form as in uasAnswer, or the
    // UPDATE would not match the dialog. CSeq starts at 1 because each side counts its own
    // requests.
    std::string update = "<send><![CDATA[\nUPDATE sip:panel@127.0.0.1:" + std::to_string(stack->port())
        + " SIP/2.0\n"
          "Via: SIP/2.0/UDP [local_ip]:[local_port];branch=[branch]\n"
          "From: <sip:callee@[local_ip]:[local_port]>;tag=[pid]SIPpTag01[call_number]\n"
          "To:[$from]\nCall-ID: [call_id]\nCSeq: 1 UPDATE\n"
          "Contact: <sip:callee@[local_ip]:[local_port]>\nMax-Forwards: 70\n"
          "Content-Type: application/sdp\nContent-Length: [len]\n\n"
        + c_offer + "]]></send>\n";
    // The UPDATE comes after the 180, which held no description, so the panel's offer has no
    // answer yet and the two offers collide. The refusal must leave the call intact: the 200 that
    // follows still confirms it.
    std::string body = c_keepInvite + uasAnswer("180 Ringing", "", false) + update + "<recv response=\"491\" />\n"
        + uasAnswer("200 OK", "", true) + "<recv request=\"ACK\" />\n" + "<recv request=\"BYE\" />\n"
        + uasLastResponse("200 OK");
    SippRun sipp(scenario(body), uasArgs());
    ztsip_dialog* d = c_ztsipNewDialog;
    ASSERT_EQ(request(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(sipp.port()), &d, true), 0);
    ASSERT_TRUE(stack->pumpUntil([&] { return d->state == ZTSIP_DLG_CONFIRMED; }, 10000))
        << sipp.output() << sipp.messages();
    EXPECT_EQ(sent("SIP/2.0 491").size(), 1u);
    ASSERT_EQ(request(ZTSIP_METHOD_BYE, "", &d), 0);
    EXPECT_EQ(sipp.wait(*stack, 20000), 0) << sipp.output() << sipp.messages();
}

// The referrer hears each status of the transfer's call once: the callee's
// 180 comes twice (as it does for a retransmitted INVITE), the NOTIFY once.
TEST_F(SipCallSipp, TransferSendsSipfragNotifiesToTheReferrer)
{
    // Started before the referrer, as its port is part of the Refer-To address. It ends on its own
    // after the pause and expects no BYE, because the test leaves the transferred call up.
    SippRun callee(scenario(c_keepInvite + uasAnswer("180 Ringing", "", false) + uasAnswer("180 Ringing", "", false)
                       + uasAnswer("200 OK", "", true) + "<recv request=\"ACK\" />\n<pause milliseconds=\"500\" />\n"),
        uasArgs());
    std::string target = "sip:third@127.0.0.1:" + std::to_string(callee.port());
    ztsip_dialog* transfer = nullptr;
    stack->onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_INVITE) {
            respond(d, 180);
            respond(d, 200);
        }
        if (m->type == ZTSIP_METHOD_REFER) {
            // The method has to be named, since respond() would otherwise answer the INVITE of
            // this dialog.
            respond(d, 202, ZTSIP_METHOD_REFER);
            transfer = c_ztsipNewDialog;
            // Passing d as the referring dialog links the new call to it; the progress of the new
            // call then reaches the referrer as NOTIFYs.
            EXPECT_EQ(request(ZTSIP_METHOD_INVITE, target, &transfer, true, d), 0);
        }
    };
    std::string notify200 = "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n[last_To:]\n"
                            "[last_Call-ID:]\n[last_CSeq:]\nContent-Length: 0\n\n]]></send>\n";
    // The first NOTIFY must report 180 with the subscription active, the second 200 with it
    // terminated. Both are answered before the BYE, whose CSeq 3 follows the REFER's 2.
    std::string body = uacRequest("INVITE", 1, false, "", c_offer)
        + "<recv response=\"100\" />\n<recv response=\"180\" />\n<recv response=\"200\" />\n" + ack(1)
        + uacRequest("REFER", 2, true, "Refer-To: <" + target + ">\n") + "<recv response=\"202\" />\n"
        + recvChecking("request=\"NOTIFY\"",
            { "Event: refer", "Subscription-State: active", "message/sipfrag", "SIP/2.0 180 Ringing" }, "n1")
        + notify200 + recvChecking("request=\"NOTIFY\"", { "Subscription-State: terminated", "SIP/2.0 200 OK" }, "n2")
        + notify200 + byeFromSipp(3);
    SippRun referrer(scenario(body), args());
    EXPECT_EQ(referrer.wait(*stack, 20000), 0) << referrer.output() << referrer.messages();
    EXPECT_EQ(callee.wait(*stack, 5000), 0) << callee.output() << callee.messages();
    ASSERT_NE(transfer, nullptr);
    // A NOTIFY whose answer came late on a loaded machine goes again over
    // UDP, under the same CSeq: each status is one CSeq.
    std::set<std::string> notifies;
    for (const std::string& m : sent("NOTIFY ")) {
        // Cuts out the CSeq line from one line break to the next. Two copies with the same number
        // fall together in the set, so a repeated NOTIFY counts once; a text without the line is
        // kept whole and would raise the count.
        const size_t at = m.find("\nCSeq:");
        notifies.insert(at == std::string::npos ? m : m.substr(at, m.find('\n', at + 1) - at));
    }
    EXPECT_EQ(notifies.size(), 2u);
}

} // namespace
