// SIPp as the caller: the stack's own answers to requests for unknown
// calls, "100 Trying", a looped INVITE and the acknowledged failure of an
// INVITE, over UDP and TCP.
#include "SipStackFixture.h"

#include "sip/ztsip_transaction.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string scenario(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"t\">\n" + body + "</scenario>\n";
}

std::string request(const std::string& method, const std::string& extra = "", const std::string& branch = "[branch]",
    const std::string& to = "")
{
    return "<send retrans=\"500\"><![CDATA[\n" + method
        + " sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
          "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch="
        + branch
        + "\n"
          "From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
          "To: <sip:panel@[remote_ip]:[remote_port]>"
        + to
        + "\n"
          "Call-ID: [call_id]\n"
          "CSeq: 1 "
        + method
        + "\n"
          "Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>\n"
          "Max-Forwards: 70\n"
        + extra + "Content-Length: 0\n\n]]></send>\n";
}

struct UacRow {
    const char* name;
    const char* transport; // SIPp's -t
    std::string body;
    // The application answers requests of this kind with the status (0: no answer).
    uint16_t answer;
    // What the stack hands up, and how often.
    int upCount;
    uint32_t upMethod = ZTSIP_METHOD_INVITE;
};

std::string ackFor486()
{
    return "<send><![CDATA[\n"
           "ACK sip:panel@[remote_ip]:[remote_port] SIP/2.0\n"
           "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch-3]\n"
           "From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag[call_number]\n"
           "To: <sip:panel@[remote_ip]:[remote_port]>[peer_tag_param]\n"
           "Call-ID: [call_id]\n"
           "CSeq: 1 ACK\n"
           "Max-Forwards: 70\n"
           "Content-Length: 0\n\n]]></send>\n";
}

std::vector<UacRow> rows()
{
    std::string bye = request("BYE", "", "[branch]", ";tag=gone") + "<recv response=\"481\" />\n";
    std::string info = request("INFO", "", "[branch]", ";tag=gone") + "<recv response=\"481\" />\n";
    // A method outside the table is answered 501 with the methods the panel allows.
    std::string foo = request("FOO")
        + "<recv response=\"501\"><action><ereg regexp=\"Allow: INVITE\" "
          "search_in=\"msg\" check_it=\"true\" assign_to=\"a\" /></action></recv>\n"
          "<Reference variables=\"a\" />\n";
    // A presence watcher is granted by the stack and goes up for its NOTIFY;
    // another package is refused there.
    std::string subscribe = request("SUBSCRIBE", "Event: presence\nExpires: 60\n")
        + "<recv response=\"200\"><action><ereg regexp=\"Expires: 60\" search_in=\"msg\" check_it=\"true\" "
          "assign_to=\"e\" /></action></recv>\n<Reference variables=\"e\" />\n";
    std::string mwi = request("SUBSCRIBE", "Event: message-summary\n") + "<recv response=\"405\" />\n";
    std::string invite486 = request("INVITE") + "<recv response=\"100\" />\n<recv response=\"486\" />\n" + ackFor486();
    std::string loop = request("INVITE") + "<recv response=\"100\" />\n"
        + request("INVITE", "", "z9hG4bK-looped-[call_number]") + "<recv response=\"482\" />\n";
    return {
        { "Bye481Udp", "u1", bye, 0, 0 },
        { "Bye481Tcp", "t1", bye, 0, 0 },
        { "Info481Udp", "u1", info, 0, 0 },
        { "UnknownMethod501Udp", "u1", foo, 0, 0 },
        { "PresenceSubscribeGoesUpUdp", "u1", subscribe, 0, 1, ZTSIP_METHOD_SUBSCRIBE },
        { "MessageSummarySubscribe405Udp", "u1", mwi, 0, 0 },
        { "Invite100Then486Udp", "u1", invite486, 486, 1 },
        { "Invite100Then486Tcp", "t1", invite486, 486, 1 },
        { "LoopedInvite482Udp", "u1", loop, 0, 1 },
        { "LoopedInvite482Tcp", "t1", loop, 0, 1 },
        { "Cancel481Udp", "u1", request("CANCEL") + "<recv response=\"481\" />\n", 0, 0 },
        { "Update481Udp", "u1", request("UPDATE", "", "[branch]", ";tag=gone") + "<recv response=\"481\" />\n", 0, 0 },
        { "Prack481Udp", "u1",
            request("PRACK", "RAck: 1 1 INVITE\n", "[branch]", ";tag=gone") + "<recv response=\"481\" />\n", 0, 0 },
        { "Register501Udp", "u1", request("REGISTER") + "<recv response=\"501\" />\n", 0, 0 },
        // Requests that may open a dialog go up to the application.
        { "OptionsGoesUpUdp", "u1", request("OPTIONS") + "<recv response=\"200\" />\n", 200, 1, ZTSIP_METHOD_OPTIONS },
        { "NotifyGoesUpTcp", "t1",
            request("NOTIFY", "Event: message-summary\nSubscription-State: active\n") + "<recv response=\"200\" />\n",
            200, 1, ZTSIP_METHOD_NOTIFY },
        { "MessageGoesUpUdp", "u1", request("MESSAGE") + "<recv response=\"200\" />\n", 200, 1, ZTSIP_METHOD_MESSAGE },
    };
}

void PrintTo(const UacRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipSippUac : public ::testing::TestWithParam<UacRow> { };

TEST_P(SipSippUac, StackAnswersAsTabled)
{
    const UacRow& row = GetParam();
    SipStack stack;
    ASSERT_TRUE(stack.ok()) << stack.result();
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == row.upMethod && row.answer)
            stack.respond(d, row.answer);
    };
    SippRun sipp(scenario(row.body),
        { "127.0.0.1:" + std::to_string(stack.port()), "-t", row.transport, "-m", "1", "-timeout", "15s" });
    ASSERT_TRUE(sipp.running());
    int rc = sipp.wait(stack, 20000);
    EXPECT_EQ(rc, 0) << sipp.output() << sipp.messages();
    EXPECT_EQ(stack.count(row.upMethod), row.upCount);
    // The ACK of a failed INVITE ends in its transaction; nothing else went up.
    EXPECT_EQ(stack.count(ZTSIP_METHOD_ACK), 0);
    EXPECT_EQ((int)stack.events.size(), row.upCount);
}

INSTANTIATE_TEST_SUITE_P(Rows, SipSippUac, ::testing::ValuesIn(rows()),
    [](const ::testing::TestParamInfo<UacRow>& i) { return i.param.name; });

} // namespace
