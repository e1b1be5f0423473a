/*
 * Checks the SIP parser by sending message texts through ztsip_msg_parse_bytes as one datagram, or
 * through ztsip_msg_parse in chunks as a stream, and reading the fields back by number. Two kinds
 * of fault are kept apart: one gives no message, usually with an error result, while the other
 * gives a message whose parse_status holds a SIP code such as 400 or 505. Table rows drive the
 * corpus and single-header tests. The stream tests use datagram parsing as their reference, so
 * both ways must build the same message however the bytes are split.
 */
#include "SipCorpus.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_msg_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct MsgDeleter {
    void operator()(ztsip_msg* m) const { ZTSIP_MsgDelete(m); }
};
using MsgPtr = std::unique_ptr<ztsip_msg, MsgDeleter>;

// One expected text. Instances count from 1; param 0 is the field's own value and parameters start
// at 1.
struct FieldCheck {
    uint32_t field;
    uint32_t instance;
    uint32_t param;
    const char* value;
};

// When complete is false no message is expected, so type, parseStatus and fields of that row are
// not compared.
struct CorpusRow {
    const char* name;
    int result;
    bool complete;
    uint32_t type;
    uint16_t parseStatus;
    std::vector<FieldCheck> fields;
};

MsgPtr parseFile(const std::string& name, int* result)
{
    // This buffer is gone when the caller reads the message, so the message must hold its own copy
    // of what it keeps.
    std::string bytes = sipCorpusRead(name);
    return MsgPtr(ztsip_msg_parse_bytes(bytes.data(), (uint32_t)bytes.size(), result));
}

class SipCorpusParse : public ::testing::TestWithParam<CorpusRow> { };

TEST_P(SipCorpusParse, FieldsAndStatus)
{
    const CorpusRow& row = GetParam();
    int result = -1;
    MsgPtr msg = parseFile(row.name, &result);
    EXPECT_EQ(result, row.result);
    ASSERT_EQ(msg != nullptr, row.complete);
    if (!msg)
        return;
    EXPECT_EQ(msg->type, row.type);
    EXPECT_EQ(msg->parse_status, row.parseStatus);
    for (const FieldCheck& c : row.fields)
        EXPECT_STREQ(ztsip_msg_get(msg.get(), c.field, c.instance, c.param).text, c.value)
            << "field " << c.field << " instance " << c.instance << " param " << c.param;
}

// A fault need not end the parse: duplicates gets status 400 and its fields are still checked, and
// big_sdp gives a message with 413, whereas bad_sdp, no_angle and short_body give an error and no
// message. Header instances run across the message, so the second Via of invite_sdp is read as
// instance 2 of fields 18, 20 and 21, and its port reads as empty. Field 54 collects unlisted
// headers whole, CRLF included, numbered in one sequence whatever their names: in folded, Vi is
// instance 1 and X-Custom is instance 2.
INSTANTIATE_TEST_SUITE_P(Corpus, SipCorpusParse,
    ::testing::Values(
        CorpusRow { "invite_sdp", 0, true, ZTSIP_METHOD_INVITE, 0,
            { { 10, 1, 0, "sip:bob@192.0.2.20:5060" }, { 11, 1, 0, "INVITE sip:bob@192.0.2.20:5060 SIP/2.0" },
                { 21, 1, 0, "UDP" }, { 18, 1, 0, "192.0.2.10" }, { 20, 1, 0, "5060" },
                { 19, 1, 1, "branch=z9hG4bK776asdhds" }, { 19, 1, 2, "rport" }, { 21, 2, 0, "TCP" },
                { 18, 2, 0, "proxy.example.com" }, { 20, 2, 0, "" }, { 13, 1, 0, "Bob" },
                { 16, 1, 0, "sip:bob@example.com" }, { 6, 1, 0, "\"Alice Smith\"" },
                { 9, 1, 0, "sip:alice@example.com" }, { 8, 1, 1, "tag=1928301774" },
                { 1, 1, 0, "a84b4c76e66710@pc33.example.com" }, { 2, 1, 0, "\"Alice\"" },
                { 5, 1, 0, "sip:alice@192.0.2.10:5060" }, { 4, 1, 1, "expires=3600" }, { 39, 1, 1, "INVITE" },
                { 39, 1, 4, "CANCEL" }, { 47, 1, 2, "100rel" }, { 34, 1, 0, "Panel Phone 1.0 (build 7)" },
                { 85, 1, 0, "application/sdp" } } },
        CorpusRow { "compact", 0, true, ZTSIP_METHOD_INVITE, 0,
            { { 21, 1, 0, "UDP" }, { 20, 1, 0, "5070" }, { 1, 1, 0, "compact-call@192.0.2.10" },
                { 5, 1, 0, "sip:alice@192.0.2.10" }, { 5, 2, 0, "sip:alice@198.51.100.1" }, { 4, 2, 1, "q=0.5" },
                { 16, 1, 0, "sip:bob@example.com" }, { 8, 1, 1, "tag=ab" }, { 40, 1, 0, "Hello there" },
                { 69, 1, 1, "refer" }, { 69, 1, 2, "presence" }, { 74, 1, 0, "refer" },
                { 66, 1, 0, "sip:carol@example.com" }, { 78, 1, 0, "sip:alice@example.com" },
                { 85, 1, 0, "text/plain" } } },
        CorpusRow { "folded", 0, true, ZTSIP_METHOD_OPTIONS, 0,
            { { 18, 1, 0, "192.0.2.10" }, { 40, 1, 0, "a long    subject line" }, { 16, 1, 0, "sip:bob@example.com" },
                { 9, 1, 0, "sip:alice@example.com" }, { 54, 1, 0, "Vi: not a via\r\n" },
                { 54, 2, 0, "X-Custom: Kept As Is\r\n" } } },
        CorpusRow { "duplicates", 0, true, ZTSIP_METHOD_NOTIFY, 400,
            { { 18, 1, 0, "h1" }, { 18, 2, 0, "h2" }, { 20, 2, 0, "5080" }, { 19, 2, 1, "branch=z9hG4bKd2" },
                { 16, 1, 0, "sip:eve@example.com" }, { 71, 1, 0, "active" }, { 72, 1, 1, "expires=60" } } },
        CorpusRow { "double_replaces", 0, true, ZTSIP_METHOD_INVITE, 481, { { 62, 1, 1, "def@h" } } },
        CorpusRow { "unknown_event", 0, true, ZTSIP_METHOD_SUBSCRIBE, 400, { { 74, 1, 0, "dialog" } } },
        CorpusRow { "bad_version", 0, true, ZTSIP_METHOD_INVITE, 505, {} },
        CorpusRow { "other_version", 0, true, ZTSIP_METHOD_INVITE, 400, {} },
        CorpusRow { "unknown_method", 0, true, ZTSIP_METHOD_UNKNOWN, 0, { { 10, 1, 0, "sip:bob@example.com" } } },
        CorpusRow { "response_401", 0, true, ZTSIP_METHOD_RESPONSE, 0,
            { { 12, 1, 0, "Unauthorized" }, { 19, 1, 2, "received=198.51.100.7" }, { 19, 1, 3, "rport=5062" },
                { 23, 1, 1, "realm=\"example.com\"" }, { 23, 1, 4, "qop=\"auth\"" }, { 50, 1, 0, "Registrar/2" } } },
        CorpusRow { "short_body", ZTSIP_ERR_SHORT_BODY, false, 0, 0, {} },
        CorpusRow { "no_angle", ZTSIP_ERR_NAME_ADDR, false, 0, 0, {} },
        CorpusRow { "bad_sdp", ZTSIP_ERR_SDP, false, 0, 0, {} },
        CorpusRow { "big_sdp", 0, true, ZTSIP_METHOD_INVITE, 413, {} },
        CorpusRow { "refer_replaces", 0, true, ZTSIP_METHOD_REFER, 0,
            { { 66, 1, 0, "sip:carol@example.com?Replaces=abc%40h%3Bto-tag%3D1" }, { 77, 1, 0, "\"Alice\"" } } },
        CorpusRow { "bad_cseq", 0, true, ZTSIP_METHOD_BYE, 400, {} },
        CorpusRow { "escaped_display", 0, true, ZTSIP_METHOD_INVITE, 0,
            { { 18, 1, 0, "[2001:db8::1]" }, { 20, 1, 0, "5060" }, { 13, 1, 0, "\"Bob; the \\\"Builder\\\"\"" },
                { 16, 1, 0, "sip:bob@[2001:db8::2]" }, { 6, 1, 0, "\"Alice, A.\"" }, { 8, 1, 1, "tag=q1" },
                { 1, 1, 0, "8d2f.x-y_z!@[2001:db8::1]" }, { 5, 1, 0, "sip:alice@[2001:db8::1]:5060" } } },
        CorpusRow { "multi_values", 0, true, ZTSIP_METHOD_RESPONSE, 0,
            { { 18, 1, 0, "a.example.com" }, { 18, 2, 0, "b.example.com" }, { 20, 2, 0, "5061" }, { 21, 2, 0, "TCP" },
                { 19, 2, 1, "branch=z9hG4bK2" }, { 18, 3, 0, "192.0.2.5" }, { 19, 3, 2, "received=198.51.100.1" },
                { 33, 1, 0, "sip:p1.example.com;lr" }, { 33, 2, 0, "sip:p2.example.com;lr" },
                { 5, 2, 0, "sip:bob@198.51.100.20" }, { 2, 2, 0, "\"Bob Mobile\"" }, { 4, 1, 1, "expires=60" },
                { 43, 1, 1, "100rel" } } },
        CorpusRow { "register_auth", 0, true, ZTSIP_METHOD_REGISTER, 0,
            { { 25, 1, 1, "username=\"alice\"" }, { 25, 1, 4, "uri=\"sip:example.com\"" }, { 25, 1, 9, "nc=00000001" },
                { 4, 1, 1, "expires=3600" } } },
        CorpusRow { "notify_sipfrag", 0, true, ZTSIP_METHOD_NOTIFY, 0,
            { { 74, 1, 0, "refer" }, { 75, 1, 1, "id=3" }, { 71, 1, 0, "terminated" },
                { 72, 1, 1, "reason=noresource" }, { 85, 1, 0, "message/sipfrag" }, { 86, 1, 1, "version=2.0" } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipMsgParse, NumbersAndMethodsOfTheCorpus)
{
    int result = 0;
    MsgPtr invite = parseFile("invite_sdp", &result);
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->cseq, 314159u);
    EXPECT_EQ(invite->cseq_method, ZTSIP_METHOD_INVITE);
    EXPECT_EQ(invite->max_forwards, 70);
    EXPECT_EQ(invite->body_type, ZTSIP_BODY_SDP);
    ASSERT_NE(invite->sdp, nullptr);
    EXPECT_EQ(invite->sdp->media_count, 1);
    EXPECT_EQ(invite->sdp->media[0]->port, 49170);
    EXPECT_EQ(invite->counts[ZN_VIA], 2);

    MsgPtr compact = parseFile("compact", &result);
    ASSERT_TRUE(compact);
    // Event data is kept twice: the corpus row for this file reads the text refer, while package
    // and id are held here as numbers.
    EXPECT_EQ(compact->event_package, 0u);
    EXPECT_EQ(compact->event_id, 7u);
    EXPECT_EQ(compact->content_length, 5u);
    ASSERT_NE(compact->body, nullptr);
    EXPECT_EQ(std::string((const char*)compact->body, 5), "hello");

    MsgPtr multi = parseFile("multi_values", &result);
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->counts[ZN_VIA], 3);
    EXPECT_EQ(multi->counts[ZN_RR], 2);
    EXPECT_EQ(multi->counts[ZN_CONTACT], 2);
    EXPECT_EQ(multi->rseq, 3u);

    MsgPtr notify = parseFile("notify_sipfrag", &result);
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify->event_id, 3u);
    EXPECT_EQ(notify->subscr_state_id, 0u);
    EXPECT_EQ(notify->body_type, ZTSIP_BODY_SIPFRAG);

    MsgPtr v6 = parseFile("escaped_display", &result);
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->max_forwards, 70);
    EXPECT_EQ(v6->cseq, 21u);

    MsgPtr folded = parseFile("folded", &result);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->expires, 3600u);

    MsgPtr unknown = parseFile("unknown_event", &result);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->expires, 0u) << "a bad Expires is not stored";

    // The method is compared as a whole name: INVITEX is not INVITE.
    MsgPtr method = parseFile("unknown_method", &result);
    ASSERT_TRUE(method);
    // The received name is kept even though no method number fits it, so the type alone does not
    // tell what was sent.
    EXPECT_STREQ(method->method_name, "INVITEX");
    EXPECT_EQ(method->cseq_method, ZTSIP_METHOD_UNKNOWN);
}

TEST(SipMsgParse, MethodLookupComparesWholeNames)
{
    // The length is passed along and has to match too: a longer word that begins with a known
    // name, a shorter prefix and another letter case are all unknown.
    EXPECT_EQ(ztsip_method_lookup("INVITE", 6), ZTSIP_METHOD_INVITE);
    EXPECT_EQ(ztsip_method_lookup("INVITEX", 7), ZTSIP_METHOD_UNKNOWN);
    EXPECT_EQ(ztsip_method_lookup("INV", 3), ZTSIP_METHOD_UNKNOWN);
    EXPECT_EQ(ztsip_method_lookup("BYEBYE", 6), ZTSIP_METHOD_UNKNOWN);
    EXPECT_EQ(ztsip_method_lookup("invite", 6), ZTSIP_METHOD_UNKNOWN);
    // A status line begins with the version where a request has its method, so this lookup tells
    // responses from requests.
    EXPECT_EQ(ztsip_method_lookup("SIP/2.0", 7), ZTSIP_METHOD_RESPONSE);
    EXPECT_STREQ(ztsip_method_name(ZTSIP_METHOD_SUBSCRIBE), "SUBSCRIBE");
}

// Field 0 means that only the status is compared. The header text may hold two headers joined by
// CRLF.
struct HeaderRow {
    const char* name;
    const char* header;
    uint16_t parseStatus;
    uint32_t field;
    const char* value;
};

class SipHeaderParse : public ::testing::TestWithParam<HeaderRow> { };

TEST_P(SipHeaderParse, OneHeader)
{
    const HeaderRow& row = GetParam();
    // The row's header stands between a valid start of a request and a closing Content-Length: 0.
    // That last line is why SecondContentLength needs just one header of its own to make a
    // duplicate.
    std::string text = std::string("OPTIONS sip:x@y SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\n") + row.header
        + "\r\nContent-Length: 0\r\n\r\n";
    int result = -1;
    MsgPtr msg(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size(), &result));
    ASSERT_TRUE(msg) << result;
    EXPECT_EQ(msg->parse_status, row.parseStatus);
    if (row.field) {
        EXPECT_STREQ(ztsip_msg_get(msg.get(), row.field).text, row.value);
    }
}

// Every repeated header here gives 400, and where the value is compared, the later one has
// replaced the first: Call-ID a then b reads b. Ten digits are too many for Expires but pass for
// CSeq, which fails at eleven. ParamBlanks expects an empty text because field 15 keeps its
// content in parameters from 1 on. A subscription state is compared over the length of the table's
// entry, so active-x passes as active, while activ is one character short and gives 400.
INSTANTIATE_TEST_SUITE_P(Headers, SipHeaderParse,
    ::testing::Values(HeaderRow { "UpperCaseName", "CALL-ID: abc", 0, 1, "abc" },
        HeaderRow { "SpaceBeforeColon", "Call-ID  : abc", 0, 1, "abc" },
        HeaderRow { "ShortNameUnknown", "Cal: abc", 0, 54, "Cal: abc\r\n" },
        HeaderRow { "ExpiresTenDigits", "Expires: 1234567890", 400, 0, "" },
        HeaderRow { "CSeqTenDigits", "CSeq: 1234567890 OPTIONS", 0, 0, "" },
        HeaderRow { "CSeqElevenDigits", "CSeq: 12345678901 OPTIONS", 400, 0, "" },
        HeaderRow { "SecondCallId", "Call-ID: a\r\nCall-ID: b", 400, 1, "b" },
        HeaderRow { "SecondContentLength", "Content-Length: 0", 400, 0, "" },
        HeaderRow { "SecondFrom", "From: <sip:a@b>\r\nFrom: <sip:c@d>", 400, 9, "sip:c@d" },
        HeaderRow { "SecondEvent", "Event: refer\r\nEvent: presence", 400, 74, "presence" },
        HeaderRow { "SecondContentType", "Content-Type: a/b\r\nContent-Type: c/d", 400, 85, "c/d" },
        HeaderRow { "SecondRetryAfter", "Retry-After: 5\r\nRetry-After: 6", 400, 0, "" },
        HeaderRow { "SecondReferTo", "Refer-To: <sip:a@b>\r\nRefer-To: <sip:c@d>", 400, 66, "sip:c@d" },
        HeaderRow { "DoubleSemicolon", "Contact: <sip:a@b>;;x=1", 400, 5, "sip:a@b" },
        HeaderRow { "ParamBlanks", "To: <sip:a@b> ; tag = 9", 0, 15, "" },
        HeaderRow { "UnknownEventPackage", "Event: dialog", 489, 74, "dialog" },
        HeaderRow { "UnknownSubscriptionState", "Subscription-State: waiting", 400, 71, "waiting" },
        HeaderRow { "TerminatedState", "Subscription-State: terminated;reason=timeout", 0, 71, "terminated" },
        HeaderRow { "StateComparedOverTheTableLength", "Subscription-State: active-x;expires=5", 0, 71, "active-x" },
        HeaderRow { "StateShorterThanItsEntry", "Subscription-State: activ", 400, 71, "activ" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipMsgParse, FindParamSkipsBlanksAndFindsFlags)
{
    std::string text = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP h:5060;rport;branch=z9hG4bK2\r\n"
                       "To: <sip:a@b> ; tag = \t9x\r\nContent-Length: 0\r\n\r\n";
    MsgPtr msg(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size()));
    ASSERT_TRUE(msg);
    char value[301];
    uint32_t index = 0, length = 0;
    // Blanks on both sides of the equals sign are skipped, so the value is 9x, and index reports
    // the parameter's number from 1.
    EXPECT_EQ(ztsip_msg_find_param(msg.get(), 15, 1, "tag=", &index, value, &length), 0);
    EXPECT_EQ(std::string(value, length), "9x");
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(ztsip_msg_find_param(msg.get(), 19, 1, "rport", &index, value, &length), 0);
    // A flag has no value; length 1 is how it is told from an absent parameter, which also returns
    // 0 but with length 0, as maddr= shows.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(ztsip_msg_find_param(msg.get(), 19, 1, "branch=", &index, value, &length), 0);
    EXPECT_EQ(std::string(value, length), "z9hG4bK2");
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(ztsip_msg_find_param(msg.get(), 19, 1, "maddr=", &index, value, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ztsip_msg_find_param(msg.get(), 19, 2, "rport", &index, value, &length), ZTSIP_ERR_NO_INSTANCE);
}

TEST(SipMsgParse, DatagramResponseShorterThanItsLengthIsDroppedQuietly)
{
    // Promises 400 body bytes and brings 5. The result is 0, so callers must test the message
    // pointer as well; the short_body file, by contrast, reports ZTSIP_ERR_SHORT_BODY.
    std::string text = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP h\r\nContent-Length: 400\r\n\r\nshort";
    int result = -1;
    MsgPtr msg(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size(), &result));
    EXPECT_FALSE(msg);
    EXPECT_EQ(result, 0);
}

TEST(SipMsgParse, DatagramWithoutLengthTakesTheRestAsBody)
{
    // A datagram has an end of its own, so without Content-Length the body is what follows the
    // blank line, and content_length is filled in with 3.
    std::string text = "MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nContent-Type: text/plain\r\n\r\nabc";
    MsgPtr msg(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size()));
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->content_length, 3u);
    EXPECT_EQ(std::string((const char*)msg->body, 3), "abc");
}

TEST(SipMsgParse, StartLineFaultsAreStructural)
{
    // In order: a method alone, no version, a status that is not a number, no status at all, and a
    // word too many. The corpus file bad_version, in contrast, still yields a message, with status
    // 505.
    for (const char* text : { "INVITE\r\n\r\n", "INVITE sip:a@b\r\n\r\n", "SIP/2.0 abc OK\r\n\r\n", "SIP/2.0\r\n\r\n",
             "INVITE sip:a@b SIP/2.0 extra\r\n\r\n" }) {
        int result = -1;
        MsgPtr msg(ztsip_msg_parse_bytes(text, (uint32_t)std::strlen(text), &result));
        EXPECT_FALSE(msg) << text;
        EXPECT_EQ(result, ZTSIP_ERR_START_LINE) << text;
    }
}

TEST(SipMsgParse, MalformedViaIsAHeaderFault)
{
    for (const char* via :
        { "Via: SIP/2.0 h", "Via: SIP/2.0/UDP", "Via: SIP/2.0/UDP h:;branch=1", "Via SIP/2.0/UDP h" }) {
        std::string text = std::string("OPTIONS sip:a@b SIP/2.0\r\n") + via + "\r\n\r\n";
        int result = -1;
        MsgPtr msg(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size(), &result));
        EXPECT_FALSE(msg) << via;
        EXPECT_EQ(result, ZTSIP_ERR_HEADER) << via;
    }
}

// --- Streams -----------------------------------------------------------------

// Feeds bytes in chunks of the given size; returns every completed message.
std::vector<MsgPtr> feedStream(const std::string& bytes, size_t chunkSize, int* lastResult = nullptr)
{
    std::vector<MsgPtr> out;
    // Keeps the half-read message between calls, so one cursor must serve the whole stream.
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_STREAM);
    size_t pos = 0;
    // Bytes that came behind a completed message; they go in again before new input, or messages
    // would be read out of order.
    ztsip_buf* pendingRest = nullptr;
    while (pos < bytes.size() || pendingRest) {
        ztsip_buf* chunk = pendingRest;
        pendingRest = nullptr;
        if (!chunk) {
            size_t n = std::min(chunkSize, bytes.size() - pos);
            // The length is cast to 16 bits, so a chunk must stay below 65536 bytes; the largest
            // used here is 4096.
            chunk = ztsip_buf_from(bytes.data() + pos, (uint16_t)n);
            pos += n;
        }
        int complete = 0;
        uint32_t leftover = 0;
        int r = ztsip_msg_parse(&cur, chunk, &complete, &leftover);
        if (lastResult)
            *lastResult = r;
        // Moves the finished message out of the cursor into an owner before the next parse call
        // starts another.
        if (complete)
            out.emplace_back(ztsip_parse_take(&cur));
        // With leftover set, rest becomes the next chunk and must stay alive; otherwise it is
        // freed here.
        if (leftover)
            pendingRest = cur.rest;
        else
            ztsip_buf_free(cur.rest);
        // The buffer is freed or belongs to pendingRest by now, so the cursor must not refer to it
        // any longer.
        cur.rest = nullptr;
    }
    ztsip_parse_reset(&cur);
    return out;
}

class SipStreamSplit : public ::testing::TestWithParam<size_t> { };

TEST_P(SipStreamSplit, CorpusParsesAsInOneDatagram)
{
    for (const std::string& name : sipCorpusNames()) {
        std::string bytes = sipCorpusRead(name);
        int result = -1;
        MsgPtr whole(ztsip_msg_parse_bytes(bytes.data(), (uint32_t)bytes.size(), &result));
        // A stream has no end that could bound a body, so files without Content-Length are left
        // out, as are those that give no message.
        if (!whole || !whole->content_length_seen)
            continue;
        std::vector<MsgPtr> split = feedStream(bytes, GetParam());
        ASSERT_EQ(split.size(), 1u) << name;
        EXPECT_EQ(sipDump(split[0].get()), sipDump(whole.get())) << name;
    }
}

TEST_P(SipStreamSplit, BackToBackMessagesReportTheLeftover)
{
    std::string a = sipCorpusRead("compact");
    std::string b = sipCorpusRead("invite_sdp");
    std::string c = sipCorpusRead("response_401");
    // The CRLF in front must be skipped. With one-byte chunks no byte can follow a message's end
    // in its chunk, while 4096 bytes can reach into the next message and take the leftover path.
    std::vector<MsgPtr> msgs = feedStream("\r\n" + a + b + c, GetParam());
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_STREQ(ztsip_msg_get(msgs[0].get(), 1).text, "compact-call@192.0.2.10");
    EXPECT_EQ(std::string((const char*)msgs[0]->body, 5), "hello");
    EXPECT_STREQ(ztsip_msg_get(msgs[1].get(), 1).text, "a84b4c76e66710@pc33.example.com");
    ASSERT_NE(msgs[1]->sdp, nullptr);
    EXPECT_EQ(msgs[1]->sdp->media[0]->format_count, 3);
    EXPECT_EQ(msgs[2]->status_code, 401);
}

INSTANTIATE_TEST_SUITE_P(Chunks, SipStreamSplit, ::testing::Values(1, 2, 7, 64, 4096),
    [](const auto& info) { return "Size" + std::to_string(info.param); });

TEST(SipStreamParse, HugeContentLengthIsRefusedBeforeBuffering)
{
    // 4000000000 still fits in 32 unsigned bits, so a check for overflow alone would let it
    // through. The text fits in one 4096-byte chunk, so the refusal must come without waiting for
    // more input.
    std::string text = "MESSAGE sip:a@b SIP/2.0\r\nVia: SIP/2.0/TCP h\r\nContent-Length: 4000000000\r\n\r\nabc";
    int result = -1;
    std::vector<MsgPtr> msgs = feedStream(text, 4096, &result);
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(result, ZTSIP_ERR_HEADER);
}

TEST(SipStreamParse, EndlessHeaderLineIsBounded)
{
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_STREAM);
    std::string start = "OPTIONS sip:a@b SIP/2.0\r\nX-Long: ";
    int complete = 0;
    uint32_t leftover = 0;
    int r = ztsip_msg_parse(&cur, ztsip_buf_from(start.data(), (uint16_t)start.size()), &complete, &leftover);
    std::string filler(4000, 'a');
    // Feeds at most 40 * 4000 = 160000 bytes without a line end and stops at the first error, so
    // the limit must lie below that.
    for (int i = 0; i < 40 && r == 0; ++i)
        r = ztsip_msg_parse(&cur, ztsip_buf_from(filler.data(), (uint16_t)filler.size()), &complete, &leftover);
    EXPECT_EQ(r, ZTSIP_ERR_HEADER);
    EXPECT_EQ(cur.state, ZTSIP_PARSE_NEW);
    ztsip_parse_reset(&cur);
}

} // namespace
