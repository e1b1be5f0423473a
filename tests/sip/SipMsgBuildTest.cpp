/*
 * Checks the text that ztsip_msg_build writes for a message. Most tests start from request(), add
 * fields by number and hand the message to build(), which joins the buffer chain into one string
 * and frees it. The result is searched for header lines with their line ends, or compared whole
 * where the order counts. Corpus messages also go through parse, copy, build and parse again, with
 * the fields compared at the end. The last suite puts line breaks into values and expects an error
 * and no text.
 */
#include "sip/ztsdp.h"
#include "sip/ztsip_msg_build.h"
#include "sip/ztsip_msg_parse.h"

#include "SipCorpus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Lets a unique_ptr own a message, so that a failed ASSERT, which returns early, still deletes it.
// A null pointer, as from a failed parse, never reaches the deleter.
struct MsgDeleter {
    void operator()(ztsip_msg* m) const { ZTSIP_MsgDelete(m); }
};
using MsgPtr = std::unique_ptr<ztsip_msg, MsgDeleter>;

// Takes each buffer by its used length and not as a terminated string. A null chain gives an empty
// string.
std::string chainText(const ztsip_buf* chain)
{
    std::string s;
    for (; chain; chain = chain->next)
        s.append(reinterpret_cast<const char*>(chain->data()), chain->used);
    return s;
}

// The defaults mean UDP, no connection port and no outbound proxy. If the builder fails and leaves
// the chain null, the text is empty; a caller that wants the error code passes result. The message
// stays the caller's and can be changed and built again.
std::string build(ztsip_msg* msg, int transport = ZTSIP_XPORT_UDP, uint16_t localPort = 0,
    const char* outbound = nullptr, int* result = nullptr)
{
    ztsip_build_dest dest { transport, localPort, outbound };
    ztsip_buf* chain = nullptr;
    int r = ztsip_msg_build(msg, &dest, &chain);
    if (result)
        *result = r;
    std::string text = chainText(chain);
    ztsip_buf_free(chain);
    return text;
}

// A request as the layers above fill one.
MsgPtr request(uint32_t method)
{
    MsgPtr msg(ZTSIP_MsgCreate(1));
    msg->type = method;
    msg->cseq = 7;
    msg->cseq_method = method;
    msg->max_forwards = 70;
    // After the message come the field number, the occurrence, the parameter and the text.
    // Parameter 0 is the field's main value and higher numbers are its parameters: field 19 with 1
    // and 2 gives ";branch=...;rport" in the Via. A second occurrence, as with field 31 further
    // down, gives a second header line.
    ztsip_msg_set(msg.get(), 10, 1, 0, "sip:bob@192.0.2.20");
    ztsip_msg_set(msg.get(), 21, 1, 0, "UDP");
    ztsip_msg_set(msg.get(), 18, 1, 0, "192.0.2.10");
    ztsip_msg_set(msg.get(), 20, 1, 0, "5060");
    ztsip_msg_set(msg.get(), 19, 1, 1, "branch=z9hG4bKabc");
    ztsip_msg_set(msg.get(), 19, 1, 2, "rport");
    ztsip_msg_set(msg.get(), 9, 1, 0, "sip:alice@example.com");
    ztsip_msg_set(msg.get(), 8, 1, 1, "tag=a1");
    ztsip_msg_set(msg.get(), 16, 1, 0, "sip:bob@example.com");
    ztsip_msg_set(msg.get(), 1, 1, 0, "call-1@192.0.2.10");
    return msg;
}

TEST(SipMsgBuild, RequestInHeaderOrder)
{
    MsgPtr msg = request(ZTSIP_METHOD_INVITE);
    ztsip_msg_set(msg.get(), 5, 1, 0, "sip:alice@192.0.2.10:5060");
    // The quotes are part of the value; the builder adds none, but it does put the angle brackets
    // around the URI.
    ztsip_msg_set(msg.get(), 2, 1, 0, "\"Alice\"");
    ztsip_msg_set(msg.get(), 6, 1, 0, "\"Alice\"");
    ztsip_msg_set(msg.get(), 31, 1, 0, "<sip:proxy.example.com;lr>");
    ztsip_msg_set(msg.get(), 34, 1, 0, "Panel/1.0");
    ztsip_msg_set(msg.get(), 47, 1, 1, "replaces");
    ztsip_msg_set(msg.get(), 47, 1, 2, "100rel");
    // One flag writes the whole fixed list of methods.
    msg->allow = 1;
    // Compared as a whole, so a header that moves, appears twice or is added fails here.
    EXPECT_EQ(build(msg.get()),
        "INVITE sip:bob@192.0.2.20 SIP/2.0\r\n"
        "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bKabc;rport\r\n"
        "Route: <sip:proxy.example.com;lr>\r\n"
        "From: \"Alice\" <sip:alice@example.com>;tag=a1\r\n"
        "To: <sip:bob@example.com>\r\n"
        "Contact: \"Alice\" <sip:alice@192.0.2.10:5060>\r\n"
        "Call-ID: call-1@192.0.2.10\r\n"
        "CSeq: 7 INVITE\r\n"
        "User-Agent: Panel/1.0\r\n"
        "Max-Forwards: 70\r\n"
        "Allow: INVITE, ACK, BYE, CANCEL, REFER, MESSAGE, OPTIONS, INFO, NOTIFY, PRACK, UPDATE\r\n"
        "Supported: replaces, 100rel\r\n"
        "Content-Length: 0\r\n\r\n");
}

// The message says 5060, but a TCP connection from port 40123 has to show that port in Via and
// Contact. The URI's other parameters stay as they are.
TEST(SipMsgBuild, RequestOverTcpNamesTheConnectionPort)
{
    MsgPtr msg = request(ZTSIP_METHOD_OPTIONS);
    ztsip_msg_set(msg.get(), 21, 1, 0, "TCP");
    ztsip_msg_set(msg.get(), 5, 1, 0, "sip:alice@192.0.2.10:5060;transport=tcp");
    std::string text = build(msg.get(), ZTSIP_XPORT_TCP, 40123);
    EXPECT_NE(text.find("Via: SIP/2.0/TCP 192.0.2.10:40123;branch=z9hG4bKabc;rport\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Contact: <sip:alice@192.0.2.10:40123;transport=tcp>\r\n"), std::string::npos) << text;

    // Setting the field again replaces its text. Even with no port in the message, the
    // connection's port is written.
    ztsip_msg_set(msg.get(), 20, 1, 0, "");
    text = build(msg.get(), ZTSIP_XPORT_TCP, 40123);
    EXPECT_NE(text.find("Via: SIP/2.0/TCP 192.0.2.10:40123;"), std::string::npos) << text;
}

TEST(SipMsgBuild, ResponseKeepsItsViaPortAndHasNoMaxForwards)
{
    MsgPtr msg = request(ZTSIP_METHOD_INVITE);
    // Turns the request into a response. The Via belongs to the request's sender, so it keeps UDP
    // and 5060 although the destination is TCP with port 40123. max_forwards is still 70 in the
    // message and must not be written.
    msg->type = ZTSIP_METHOD_RESPONSE;
    msg->status_code = 180;
    ztsip_msg_set(msg.get(), 12, 1, 0, "Ringing");
    std::string text = build(msg.get(), ZTSIP_XPORT_TCP, 40123);
    EXPECT_EQ(text.rfind("SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 192.0.2.10:5060;", 0), 0u) << text;
    EXPECT_EQ(text.find("Max-Forwards"), std::string::npos);
}

// No expiry is set in either message. For REGISTER a zero has a meaning, the end of the
// registration, and must be written; for OPTIONS the header is left out.
TEST(SipMsgBuild, RegisterWritesExpiresZero)
{
    MsgPtr msg = request(ZTSIP_METHOD_REGISTER);
    EXPECT_NE(build(msg.get()).find("CSeq: 7 REGISTER\r\nExpires: 0\r\n"), std::string::npos);
    MsgPtr options = request(ZTSIP_METHOD_OPTIONS);
    EXPECT_EQ(build(options.get()).find("Expires"), std::string::npos);
}

// outbound is the proxy given to the builder, or null for none. routes holds the expected lines,
// each followed by "|", so an empty string means no Route at all.
struct RouteRow {
    const char* name;
    uint32_t method;
    const char* outbound;
    const char* routes; // expected Route lines
};

class SipRouteRules : public ::testing::TestWithParam<RouteRow> { };

TEST_P(SipRouteRules, RouteLines)
{
    const RouteRow& row = GetParam();
    MsgPtr msg = request(row.method);
    // Every row starts with the same two routes, so the differences come from the method and the
    // proxy alone.
    ztsip_msg_set(msg.get(), 31, 1, 0, "<sip:first.example.com;lr>");
    ztsip_msg_set(msg.get(), 31, 2, 0, "<sip:second.example.com;lr>");
    std::string text = build(msg.get(), ZTSIP_XPORT_UDP, 0, row.outbound);
    std::string routes;
    // Cuts each line from its name to the line end. The search goes on one character further, or
    // it would find the same line again.
    for (size_t pos = text.find("Route:"); pos != std::string::npos; pos = text.find("Route:", pos + 1))
        routes += text.substr(pos, text.find("\r\n", pos) - pos) + "|";
    EXPECT_EQ(routes, row.routes);
}

// A proxy written without "sip:" or "sips:", in either case of letters, costs an INVITE its first
// route. A CANCEL ignores the message's own routes and carries the proxy, if there is one.
INSTANTIATE_TEST_SUITE_P(Rules, SipRouteRules,
    ::testing::Values(RouteRow { "InviteWithoutProxy", ZTSIP_METHOD_INVITE, nullptr,
                          "Route: <sip:first.example.com;lr>|Route: <sip:second.example.com;lr>|" },
        RouteRow { "InviteWithSipProxy", ZTSIP_METHOD_INVITE, "sip:proxy.example.com",
            "Route: <sip:first.example.com;lr>|Route: <sip:second.example.com;lr>|" },
        RouteRow { "InviteWithBareProxyDropsFirst", ZTSIP_METHOD_INVITE, "proxy.example.com",
            "Route: <sip:second.example.com;lr>|" },
        RouteRow { "InviteWithSipsProxyUpperCase", ZTSIP_METHOD_INVITE, "SIPS:proxy.example.com",
            "Route: <sip:first.example.com;lr>|Route: <sip:second.example.com;lr>|" },
        RouteRow { "CancelWithoutProxyHasNone", ZTSIP_METHOD_CANCEL, nullptr, "" },
        RouteRow { "CancelWithProxyHasOnlyIt", ZTSIP_METHOD_CANCEL, "<sip:proxy.example.com;lr>",
            "Route: <sip:proxy.example.com;lr>|" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipMsgBuild, ReferCarriesReplacesInItsReferTo)
{
    MsgPtr msg = request(ZTSIP_METHOD_REFER);
    ztsip_msg_set(msg.get(), 66, 1, 0, "sip:carol@example.com");
    // The same field is written in two ways. In a REFER it goes inside the Refer-To URI, with @, ;
    // and = escaped as %40, %3B and %3D, and not as a header too. In an INVITE, at the end of this
    // test, it is a plain header without escapes.
    ztsip_msg_set(msg.get(), 61, 1, 0, "abc@h;to-tag=1;from-tag=2");
    ztsip_msg_set(msg.get(), 78, 1, 0, "sip:alice@example.com");
    std::string text = build(msg.get());
    EXPECT_NE(text.find("Refer-To: <sip:carol@example.com?Replaces=abc%40h%3Bto-tag%3D1%3Bfrom-tag%3D2>\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("\r\nReplaces:"), std::string::npos) << text;
    // Both spaces after the colon are part of the match.
    EXPECT_NE(text.find("Referred-By:  <sip:alice@example.com>\r\n"), std::string::npos) << text;

    // Characters that would end the URI or add a header are escaped too.
    ztsip_msg_set(msg.get(), 61, 1, 0, "x>y&z%");
    text = build(msg.get());
    EXPECT_NE(text.find("?Replaces=x%3Ey%26z%25>\r\n"), std::string::npos) << text;

    MsgPtr invite = request(ZTSIP_METHOD_INVITE);
    ztsip_msg_set(invite.get(), 61, 1, 0, "abc@h;to-tag=1;from-tag=2");
    EXPECT_NE(build(invite.get()).find("Replaces: abc@h;to-tag=1;from-tag=2\r\n"), std::string::npos);
}

TEST(SipMsgBuild, EventsAuthAndReliableResponses)
{
    MsgPtr msg = request(ZTSIP_METHOD_NOTIFY);
    ztsip_msg_set(msg.get(), 74, 1, 0, "refer");
    msg->event_package = 0;
    ztsip_msg_set(msg.get(), 71, 1, 0, "terminated");
    msg->subscr_state_id = 0;
    // Parameters of this field are joined with a comma and a space, unlike those of Via, which
    // follow a semicolon.
    ztsip_msg_set(msg.get(), 25, 1, 1, "username=\"alice\"");
    ztsip_msg_set(msg.get(), 25, 1, 2, "realm=\"example.com\"");
    msg->rseq = 5;
    msg->rack_response = 5;
    msg->rack_cseq = 7;
    msg->rack_method = ZTSIP_METHOD_INVITE;
    msg->body_type = ZTSIP_BODY_SIPFRAG;
    static const char frag[] = "SIP/2.0 200 OK\r\n";
    // Without the terminating zero: 14 characters and the line end make the 16 that Content-Length
    // must show.
    msg->content_length = sizeof frag - 1;
    msg->body = (uint8_t*)malloc(msg->content_length);
    memcpy(msg->body, frag, msg->content_length);
    std::string text = build(msg.get());
    EXPECT_NE(text.find("Authorization: Digest username=\"alice\", realm=\"example.com\"\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("RSeq: 5\r\nRAck: 5 7 INVITE\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Subscription-State: terminated;reason=noresource\r\nEvent: refer\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Content-Type: message/sipfrag;version=2.0\r\nContent-Length: 16\r\n\r\nSIP/2.0 200 OK\r\n"),
        std::string::npos)
        << text;
}

// An extension method in RAck is written whole, however long its name: the
// line always ends before the next header starts.
TEST(SipMsgBuild, RackWithALongExtensionMethodEndsItsLine)
{
    MsgPtr msg = request(ZTSIP_METHOD_PRACK);
    std::string method(200, 'X');
    // No terminator is copied. The name ends at a zero already in method_name, which therefore has
    // to be larger than 200 bytes and cleared beforehand.
    std::memcpy(msg->method_name, method.data(), method.size());
    // The largest 32-bit value, ten digits, makes the number as long as it can be.
    msg->rack_response = 4294967295u;
    msg->rack_cseq = 7;
    msg->rack_method = ZTSIP_METHOD_UNKNOWN;
    std::string text = build(msg.get());
    // Starts and ends with line ends, so it also proves that Content-Length follows directly on a
    // line of its own.
    EXPECT_NE(text.find("\r\nRAck: 4294967295 7 " + method + "\r\nContent-Length: 0\r\n\r\n"), std::string::npos)
        << text;
}

// Rebuilding a parsed message (after a copy) never puts an empty line in
// the middle of the headers, and parses back to the same fields.
TEST(SipMsgBuild, CorpusCopiesRebuildCleanly)
{
    for (const std::string& name : sipCorpusNames()) {
        std::string bytes = sipCorpusRead(name);
        MsgPtr parsed(ztsip_msg_parse_bytes(bytes.data(), (uint32_t)bytes.size()));
        // Corpus messages that do not parse cleanly are passed over, as they have no sound fields
        // to compare.
        if (!parsed || parsed->parse_status)
            continue;
        MsgPtr copy(ZTSIP_MsgCreate(1));
        ASSERT_EQ(ztsip_msg_copy(parsed.get(), copy.get()), 0) << name;
        int result = -1;
        std::string text = build(copy.get(), ZTSIP_XPORT_UDP, 0, nullptr, &result);
        ASSERT_EQ(result, 0) << name;
        size_t end = text.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << name;
        // The first empty line must be the one that ends the headers. With "\r\n\r\n" at 100,
        // "\n\r\n" is found at 101; an earlier hit would be an empty line after a bare line feed.
        EXPECT_EQ(text.find("\n\r\n"), end + 1) << name << "\n" << text;
        MsgPtr again(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size()));
        ASSERT_TRUE(again) << name << "\n" << text;
        for (uint32_t f : { 1u, 9u, 16u, 10u, 18u, 20u, 21u, 5u, 66u })
            EXPECT_STREQ(ztsip_msg_get(again.get(), f).text, ztsip_msg_get(parsed.get(), f).text)
                << name << " field " << f;
        EXPECT_EQ(again->cseq, parsed->cseq) << name;
        // Field 54 holds header lines kept as raw text, so here the number of them is compared.
        EXPECT_EQ(ztsip_msg_field_count(again.get(), 54), ztsip_msg_field_count(parsed.get(), 54)) << name;
    }
}

} // namespace

namespace {

// param is 0 for the main value of the field and 1 for its first parameter.
struct InjectionRow {
    const char* name;
    uint32_t field;
    uint32_t param;
    const char* value;
};

class SipBuildInjection : public ::testing::TestWithParam<InjectionRow> { };

// Values from outside (a dialled number, a display name) cannot add headers.
TEST_P(SipBuildInjection, LineBreakInAValueIsRefused)
{
    MsgPtr msg = request(ZTSIP_METHOD_INVITE);
    // Setting the value succeeds; the refusal comes only when the message is built.
    ASSERT_EQ(ztsip_msg_set(msg.get(), GetParam().field, 1, GetParam().param, GetParam().value), 0);
    int result = -1;
    std::string text = build(msg.get(), ZTSIP_XPORT_UDP, 0, nullptr, &result);
    EXPECT_EQ(result, ZTSIP_ERR_HEADER);
    // No part of the message may come out, not even the headers before the bad value.
    EXPECT_EQ(text, "");
}

// The rows cover a full line end, a bare line feed, an empty line that would start the body, and a
// raw header line that holds a second one.
INSTANTIATE_TEST_SUITE_P(Values, SipBuildInjection,
    ::testing::Values(InjectionRow { "RequestUri", 10, 0, "sip:1@h SIP/2.0\r\nEvil: 1\r\nX: sip:2@h" },
        InjectionRow { "DisplayName", 6, 0, "\"A\"\r\nEvil: 1" },
        InjectionRow { "FromParameter", 8, 1, "tag=1\nEvil: 1" },
        InjectionRow { "UserAgent", 34, 0, "Panel\r\n\r\nbody" },
        InjectionRow { "UnknownLine", 54, 0, "X-A: 1\r\nEvil: 1" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
