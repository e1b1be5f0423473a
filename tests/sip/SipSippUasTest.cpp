// SIPp as the callee that never answers: the stack's INVITE and non-INVITE
// retransmissions on the whole-second clock, and the local statuses of
// timers B and F, over UDP and TCP; the user agent's presence NOTIFY as a
// watcher receives it.
#include "SipStackFixture.h"

#include "sip/ZtSipUserAgent.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_transport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One run of the silent-callee test. The columns come in pairs that must agree: protocol 1 goes
// with "u1" and 2 with "t1", and methodName is the wire text of method, because the stack gets the
// number while SIPp and the observer match the text.
struct UasRow {
    const char* name;
    uint32_t protocol; // the service's transport
    const char* transport; // SIPp's -t
    uint32_t method;
    const char* methodName;
    // Seconds after the first send at which the request left again.
    std::vector<uint32_t> sends;
    uint16_t status; // the local status when the transaction gives up
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const UasRow& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<UasRow> rows()
{
    // With T1 at 500 ms the INVITE would leave again after 0.5, 1.5, 3.5, 7.5 and 15.5 s; on a
    // clock that steps by whole seconds these become 1, 2, 4, 8 and 16. The next one would fall on
    // second 32, where the transaction gives up. For OPTIONS the step stays at 4 s from second 4
    // on, so 28 is the last send before 32.
    return {
        // Timer A doubles without limit; each run ends on the next whole second.
        { "InviteUdp", 1, "u1", ZTSIP_METHOD_INVITE, "INVITE", { 0, 1, 2, 4, 8, 16 }, 2 },
        // Timer E doubles up to T2 (4 s).
        { "OptionsUdp", 1, "u1", ZTSIP_METHOD_OPTIONS, "OPTIONS", { 0, 1, 2, 4, 8, 12, 16, 20, 24, 28 }, 6 },
        // A connection needs no retransmissions.
        { "InviteTcp", 2, "t1", ZTSIP_METHOD_INVITE, "INVITE", { 0 }, 2 },
        { "OptionsTcp", 2, "t1", ZTSIP_METHOD_OPTIONS, "OPTIONS", { 0 }, 6 },
    };
}

// File-level state, because the send observer is a plain function without a pointer to the test. A
// run has to clear the list and set the method before it installs the observer.
std::vector<uint32_t> s_sends;
const char* s_method = "";
// Notes the stack's clock for outgoing packets that begin with the method under test. The length
// is compared first so that memcmp stays inside the packet; for "INVITE" it takes 7 bytes or more.
void observe(const ztsip_xport_block*, uint32_t, const uint8_t* bytes, uint32_t length)
{
    size_t n = std::strlen(s_method);
    if (length > n && std::memcmp(bytes, s_method, n) == 0)
        s_sends.push_back(ztsip_tmr_clock());
}

class SipSippUas : public ::testing::TestWithParam<UasRow> {
protected:
    // Runs after a failed ASSERT as well, so the observer of one test does not go on recording the
    // sends of the next.
    void TearDown() override { ztsip_net_set_send_observer(nullptr); }
};

// SIPp receives the request and stays silent while the test moves the stack's clock through 34
// seconds. The sends are checked at both ends: their times through the observer, their number in
// SIPp's own trace.
TEST_P(SipSippUas, RetransmitsOnTheWholeSecondClockAndGivesUp)
{
    const UasRow& row = GetParam();
    std::string scenario = std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"silent\">\n")
        + "<recv request=\"" + row.methodName
        + "\" />\n"
        // Over TCP SIPp ends its call before the stack gives up and closes
        // the connection, which SIPp would count as a failed call.
        + "<pause milliseconds=\"" + (row.protocol == 2 ? "150" : "1500") + "\" />\n</scenario>\n";
    // The arguments start with a dash, so SippRun returns once SIPp listens or its wait ends. That
    // matters here because the TCP rows expect a single send and the UDP rows count the copies
    // that arrive.
    SippRun sipp(scenario, { "-t", row.transport, "-m", "1", "-timeout", "20s" });
    ASSERT_TRUE(sipp.running());
    SipStack stack(row.protocol);
    ASSERT_TRUE(stack.ok()) << stack.result();
    const uint32_t start = 5000000;
    // The clock is taken over before the request is sent, so the transaction's timers start at
    // this value and the later differences come out as exact multiples of 1000.
    SipStack::drive(start);
    s_sends.clear();
    s_method = row.methodName;
    ztsip_net_set_send_observer(observe);
    ASSERT_EQ(stack.sendRequest(row.method, "sip:callee@127.0.0.1:" + std::to_string(sipp.port())), 0);
    // 34 steps cover the 32 s of timers B and F with two to spare. A step costs 15 ms of real time
    // for the sockets, about 510 ms in all, which the 1500 ms pause of the UDP scenario outlasts.
    // The poll right after the advance lets due timers run at the new second.
    for (int second = 1; second <= 34; ++second) {
        stack.pump(15);
        SipStack::advance(1000);
        ZTSIP_StackPoll();
    }
    stack.pump(50);
    std::vector<uint32_t> at;
    // Turns clock readings into seconds since the first send: 5004000 gives 4.
    for (uint32_t t : s_sends)
        at.push_back((t - start) / 1000);
    EXPECT_EQ(at, row.sends);
    // An ASSERT, since the loop below checks nothing when no such event exists.
    ASSERT_EQ(stack.count(ZTSIP_METHOD_LOCAL_STATUS, row.status), 1);
    for (const SipEvent& e : stack.events)
        if (e.type == ZTSIP_METHOD_LOCAL_STATUS) {
            // T1 is 500 ms in the fixture, so 64 x 500 = 32000, which falls exactly on a step of
            // the loop.
            EXPECT_EQ(e.clock - start, 32000u) << "64 x T1";
            EXPECT_EQ(e.cseq_method, row.method);
        }
    EXPECT_EQ(stack.service()->dialog_count, 0) << "the given-up request's dialog is gone";
    int rc = sipp.wait(stack, 15000);
    EXPECT_EQ(rc, 0) << sipp.output();
    // The text goes on past the method to the URI, so it matches request lines alone. The number
    // must equal the sends seen by the observer, which shows that none was lost on the way.
    EXPECT_EQ(sipp.received(std::string(row.methodName) + " sip:callee@"), (int)row.sends.size()) << sipp.messages();
}

// The generator makes the row name part of the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SipSippUas, ::testing::ValuesIn(rows()),
    [](const ::testing::TestParamInfo<UasRow>& i) { return i.param.name; });

} // namespace

namespace {

// Returns the branch of the first logged message whose start line begins with the text, or "" when
// there is none. The leading newline keeps the match at the start of a line. From
// ";branch=z9hG4bK1;rport" it yields "z9hG4bK1".
std::string branchIn(const std::string& log, const std::string& startLine)
{
    size_t at = log.find("\n" + startLine);
    if (at == std::string::npos)
        return "";
    size_t b = log.find("branch=", at);
    // With b at npos this search finds nothing either, and the conditional below then returns ""
    // before substr could be given a bad position.
    size_t end = log.find_first_of(";\r\n", b);
    return b == std::string::npos ? "" : log.substr(b + 7, end - b - 7);
}

// The test itself sends no ACK. SIPp's scenario waits for one after its 486, so an exit code of 0
// already means that the stack produced it.
TEST(SipSippUasAnswers, FailedInviteIsAcknowledgedByTheStack)
{
    std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"busy\">\n"
                           "<recv request=\"INVITE\" />\n"
                           "<send><![CDATA[\nSIP/2.0 486 Busy Here\n[last_Via:]\n[last_From:]\n"
                           "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "<recv request=\"ACK\" />\n"
                           "<pause milliseconds=\"200\" />\n</scenario>\n";
    SippRun sipp(scenario, { "-m", "1", "-timeout", "15s" });
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(sipp.port())), 0);
    int rc = sipp.wait(stack, 15000);
    EXPECT_EQ(rc, 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 486), 1);
    std::string log = sipp.messages();
    std::string invite = branchIn(log, "INVITE sip:"), ack = branchIn(log, "ACK sip:");
    // Without this check two failed lookups, both "", would pass as equal branches.
    EXPECT_FALSE(invite.empty());
    EXPECT_EQ(ack, invite) << "the ACK of a failed INVITE carries the INVITE's branch";
    EXPECT_EQ(sipp.received("ACK sip:callee@"), 1);
}

// The user agent's presence NOTIFY as the watcher gets it: the Event, the
// PIDF type and the "busy" document, its length in Content-Length.
TEST(SipSippUasAnswers, PresenceNotifyCarriesTheBusyDocument)
{
    // The patterns sit in XML attributes, hence the escaped angle brackets. With check_it a
    // pattern that does not match fails the call and so the exit code. The Reference element is
    // there because SIPp rejects a scenario that sets a variable and never uses it.
    std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"watcher\">\n"
                           "<recv request=\"NOTIFY\"><action>"
                           "<ereg regexp=\"^ *presence *$\" search_in=\"hdr\" header=\"Event:\" check_it=\"true\" "
                           "assign_to=\"event\" />"
                           "<ereg regexp=\"application/pidf\\+xml\" search_in=\"hdr\" header=\"Content-Type:\" "
                           "check_it=\"true\" assign_to=\"type\" />"
                           "<ereg regexp=\"&lt;rpid:activities&gt;&lt;rpid:busy/&gt;&lt;/rpid:activities&gt;"
                           "&lt;dm:note&gt;Busy&lt;/dm:note&gt;\" search_in=\"body\" check_it=\"true\" "
                           "assign_to=\"busy\" />"
                           "</action></recv>\n"
                           "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n"
                           "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "<Reference variables=\"event,type,busy\" />\n"
                           "<pause milliseconds=\"200\" />\n</scenario>\n";
    SippRun sipp(scenario, { "-m", "1", "-timeout", "20s" });
    ASSERT_TRUE(sipp.running());
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    // The same contact goes into the NOTIFY and into the body rebuilt below, otherwise the two
    // documents could not be compared byte by byte.
    const char* contact = "sip:panel@127.0.0.1:5060";
    // Starts at -1 so that a fill function that never ran is told apart from one that returned 0.
    int attached = -1;
    // Sent over UDP: a NOTIFY that reaches SIPp before it listens is sent
    // again.
    ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_NOTIFY, "sip:watcher@127.0.0.1:" + std::to_string(sipp.port()), nullptr,
                  [&](ztsip_msg* m) { attached = ZtSipUserAgent::AttachPresence(m, contact); }),
        0);
    EXPECT_EQ(attached, 0);
    // SIPp ends once it has checked the NOTIFY and answered it.
    EXPECT_EQ(sipp.wait(stack, 30000), 0) << sipp.output() << sipp.messages();
    const std::string body = ZtSipUserAgent::BuildPresenceBody(contact);
    const std::string log = sipp.messages();
    // Looks for length, blank line and body as one piece, so Content-Length has to be the last
    // header and the number has to match the bytes that follow.
    EXPECT_NE(log.find("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body), std::string::npos) << log;
    // A slow answer may have crossed a retransmission.
    EXPECT_GE(sipp.received("NOTIFY sip:watcher@"), 1) << log;
}

// Shows both sides of timer K over UDP: the transaction is still held after the 200 and is gone,
// with its dialog, once 5 s have passed on the driven clock.
TEST(SipSippUasAnswers, AnsweredOptionsEndsItsTransaction)
{
    std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"ok\">\n"
                           "<recv request=\"OPTIONS\" />\n"
                           "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n"
                           "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "<pause milliseconds=\"200\" />\n</scenario>\n";
    SippRun sipp(scenario, { "-m", "1", "-timeout", "15s" });
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    // The clock stands still from here until advance(), so neither a retransmission nor timer K
    // can come due while the test waits for the 200 in real time.
    SipStack::drive(7000000);
    ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:callee@127.0.0.1:" + std::to_string(sipp.port())), 0);
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_RESPONSE, 200) == 1; }, 5000));
    EXPECT_EQ(tact_debug, 1) << "timer K holds the transaction over UDP";
    // Timer K lasts T4, which the fixture sets to 5000 ms. Advancing alone ends nothing; the pump
    // after it runs the timers.
    SipStack::advance(5000);
    stack.pump(5);
    EXPECT_EQ(tact_debug, 0);
    EXPECT_EQ(stack.service()->dialog_count, 0) << "the finished OPTIONS dialog is gone";
    EXPECT_EQ(sipp.wait(stack, 10000), 0) << sipp.output();
}

} // namespace

namespace {

TEST(SipSippUasAnswers, CancelCarriesTheInviteBranchAndTheLayerAcksThe487)
{
    // The 487 spells out its CSeq because the last request SIPp received is by then the CANCEL,
    // and [last_CSeq:] would repeat that one's method.
    std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"cancel\">\n"
                           "<recv request=\"INVITE\" />\n"
                           "<send><![CDATA[\nSIP/2.0 180 Ringing\n[last_Via:]\n[last_From:]\n"
                           "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "<recv request=\"CANCEL\" />\n"
                           "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n"
                           "[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "<send><![CDATA[\nSIP/2.0 487 Request Terminated\n[last_Via:]\n[last_From:]\n"
                           "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\nCSeq: 1 INVITE\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "<recv request=\"ACK\" />\n"
                           "<pause milliseconds=\"200\" />\n</scenario>\n";
    SippRun sipp(scenario, { "-m", "1", "-timeout", "15s" });
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ztsip_dialog* d = nullptr;
    ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_INVITE, "sip:callee@127.0.0.1:" + std::to_string(sipp.port()), &d), 0);
    // A CANCEL may go out only after a provisional response to the INVITE, and the scenario
    // expects it after its 180.
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_RESPONSE, 180) == 1; }, 5000));
    ztsip_msg* cancel = ZTSIP_MsgCreate(1);
    cancel->type = ZTSIP_METHOD_CANCEL;
    // Passes the dialog that the INVITE opened, not the new-dialog marker, so that the CANCEL
    // belongs to that call.
    ASSERT_EQ(ZTSIP_MsgSend(stack.service(), cancel, &d), 0);
    int rc = sipp.wait(stack, 15000);
    EXPECT_EQ(rc, 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 487), 1);
    EXPECT_EQ(stack.count(ZTSIP_METHOD_RESPONSE, 200), 1) << "the CANCEL's own 200";
    std::string log = sipp.messages();
    std::string invite = branchIn(log, "INVITE sip:");
    // A CANCEL and the ACK of a failed INVITE both repeat the branch of the INVITE, which is how
    // the peer matches them to its transaction.
    EXPECT_EQ(branchIn(log, "CANCEL sip:"), invite);
    EXPECT_EQ(branchIn(log, "ACK sip:"), invite);
    size_t at = log.find("\nCANCEL sip:");
    ASSERT_NE(at, std::string::npos);
    // The CANCEL keeps the sequence number of the INVITE, 1, and differs in the method.
    EXPECT_NE(log.find("CSeq: 1 CANCEL", at), std::string::npos);
}

} // namespace

namespace {

// The TCP counterpart of the test above: the same exchange, but the transaction must end without
// any advance of the clock.
TEST(SipSippUasAnswers, AnsweredOptionsOverTcpEndsAtTheNextCheck)
{
    std::string scenario = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"ok\">\n"
                           "<recv request=\"OPTIONS\" />\n"
                           "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n"
                           "[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"
                           "Content-Length: 0\n\n]]></send>\n"
                           "</scenario>\n";
    SippRun sipp(scenario, { "-t", "t1", "-m", "1", "-timeout", "15s" });
    SipStack stack(2);
    ASSERT_TRUE(stack.ok());
    // Freezing the clock is what gives the checks below their meaning: if the end needed time to
    // pass, tact_debug would still be 1.
    SipStack::drive(7000000);
    ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:callee@127.0.0.1:" + std::to_string(sipp.port())), 0);
    // Timer K is 0 ms on a connection: the clock need not move.
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_RESPONSE, 200) == 1; }, 5000));
    stack.pump(5);
    EXPECT_EQ(tact_debug, 0);
    EXPECT_EQ(stack.service()->dialog_count, 0);
    EXPECT_EQ(sipp.wait(stack, 10000), 0) << sipp.output();
}

} // namespace
