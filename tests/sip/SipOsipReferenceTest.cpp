// The corpus parsed by libosip2, a long-standing SIP parser: where both
// accept a message, the fields the stack reads agree.
#include "SipCorpus.h"

#include "sip/ztsip_msg_parse.h"

#include <osipparser2/osip_message.h>
#include <osipparser2/osip_parser.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// unique_ptr calls its deleter for non-null pointers only, so a parse that returns null needs no
// special case.
struct MsgDeleter {
    void operator()(ztsip_msg* m) const { ZTSIP_MsgDelete(m); }
};
using MsgPtr = std::unique_ptr<ztsip_msg, MsgDeleter>;

struct OsipDeleter {
    void operator()(osip_message_t* m) const { osip_message_free(m); }
};
using OsipPtr = std::unique_ptr<osip_message_t, OsipDeleter>;

// osip_uri_to_str allocates the text, which has to go back through osip_free; it is copied first.
// A missing or unprintable URI becomes "", the form in which an absent field is compared.
std::string uriText(osip_uri_t* uri)
{
    char* s = nullptr;
    if (!uri || osip_uri_to_str(uri, &s) != 0)
        return "";
    std::string out(s);
    osip_free(s);
    return out;
}

// libosip2 leaves absent fields null. Turning them into "" lets them equal the stack's empty text,
// and keeps std::string from being built from null.
std::string str(const char* s)
{
    return s ? s : "";
}

// Serves the To header too, as libosip2 declares osip_to_t as the same type as osip_from_t. A tag
// without a value has a null gvalue and gives "".
std::string tagOf(osip_from_t* from)
{
    osip_generic_param_t* p = nullptr;
    if (!from || osip_from_param_get_byname(from, const_cast<char*>("tag"), &p) != 0 || !p)
        return "";
    return str(p->gvalue);
}

// Instances count from 1. The field numbers pair up with libosip2's fields in the comparisons
// below: 9 and 16 with the From and To URIs, 8 and 15 with the headers whose tag is read, 17 to 21
// with Via, 2 to 5 with Contact.
std::string ours(ztsip_msg* msg, uint32_t field, uint32_t instance = 1)
{
    return ztsip_msg_get(msg, field, instance).text;
}

std::string ourTag(ztsip_msg* msg, uint32_t field)
{
    // A flag parameter reports length 1 and writes no value.
    char value[301] = {};
    uint32_t index = 0, length = 0;
    ztsip_msg_find_param(msg, field, 1, "tag=", &index, value, &length);
    return value[0] ? std::string(value, length) : "";
}

class SipOsipReference : public ::testing::TestWithParam<std::string> {
protected:
    // libosip2 needs its parser tables set up before the first message is parsed; once for the
    // suite is enough.
    static void SetUpTestSuite() { parser_init(); }
};

// Parses the same bytes with both parsers and compares field by field. The check runs one way:
// whatever the stack accepts libosip2 must accept too, while a message the stack turns down ends
// the test early as a success.
TEST_P(SipOsipReference, SameFields)
{
    std::string bytes = sipCorpusRead(GetParam());
    int result = -1;
    MsgPtr msg(ztsip_msg_parse_bytes(bytes.data(), (uint32_t)bytes.size(), &result));
    osip_message_t* raw = nullptr;
    osip_message_init(&raw);
    // Takes ownership before anything can return, since a failing ASSERT leaves the function at
    // once.
    OsipPtr ref(raw);
    int osipResult = osip_message_parse(raw, bytes.data(), bytes.size());
    if (!msg || msg->parse_status) {
        // Faults the stack answers or drops; libosip2 checks less (it takes
        // other versions, duplicates and short bodies), so there is nothing
        // to compare field by field.
        SUCCEED() << "stack result " << result;
        return;
    }
    ASSERT_EQ(osipResult, 0) << "libosip2 refuses what the stack accepts";

    // The two parsers mark a response differently: libosip2 by a status code other than 0, the
    // stack by type 0.
    if (MSG_IS_REQUEST(raw)) {
        EXPECT_NE(msg->type, 0u);
        // A method the stack has no number for keeps its text in the message, so the name is read
        // from there instead of the method table.
        EXPECT_EQ(std::string(msg->type == ZTSIP_METHOD_UNKNOWN ? msg->method_name : ztsip_method_name(msg->type)),
            str(raw->sip_method));
        EXPECT_EQ(ours(msg.get(), 10), uriText(raw->req_uri));
    } else {
        EXPECT_EQ(msg->type, 0u);
        EXPECT_EQ(msg->status_code, raw->status_code);
        EXPECT_EQ(ours(msg.get(), 12), str(raw->reason_phrase));
    }
    char* callId = nullptr;
    // Puts the two halves libosip2 stores, number and host, back together as "number@host" in
    // newly allocated text.
    osip_call_id_to_str(osip_message_get_call_id(raw), &callId);
    EXPECT_EQ(ours(msg.get(), 1), str(callId));
    osip_free(callId);
    ASSERT_NE(raw->cseq, nullptr);
    // libosip2 keeps the CSeq number as text and the stack as an integer, hence the conversion.
    EXPECT_EQ(msg->cseq, std::strtoul(raw->cseq->number, nullptr, 10));
    EXPECT_EQ(
        std::string(msg->cseq_method == ZTSIP_METHOD_UNKNOWN ? msg->method_name : ztsip_method_name(msg->cseq_method)),
        str(raw->cseq->method));

    EXPECT_EQ(ours(msg.get(), 9), uriText(osip_from_get_url(raw->from)));
    EXPECT_EQ(ourTag(msg.get(), 8), tagOf(raw->from));
    EXPECT_EQ(ours(msg.get(), 16), uriText(osip_to_get_url(raw->to)));
    EXPECT_EQ(ourTag(msg.get(), 15), tagOf(raw->to));

    int vias = osip_list_size(&raw->vias);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 17), (uint32_t)vias);
    // libosip2 counts from 0 and the stack from 1, so Via i here is instance i + 1 there. The
    // Contact loop below does the same. The counts were compared first, so an extra Via on either
    // side is noticed.
    for (int i = 0; i < vias; ++i) {
        osip_via_t* via = nullptr;
        osip_message_get_via(raw, i, &via);
        EXPECT_EQ(ours(msg.get(), 21, i + 1), str(via->protocol));
        // The stack keeps an IPv6 host in its brackets, ready to be written
        // back before a port; libosip2 drops them.
        std::string host = ours(msg.get(), 18, i + 1);
        // "[::1]" becomes "::1" before the comparison. The size test leaves a bare "[]" as it is.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        EXPECT_EQ(host, str(via->host));
        EXPECT_EQ(ours(msg.get(), 20, i + 1), str(via->port));
        osip_generic_param_t* branch = nullptr;
        osip_via_param_get_byname(via, const_cast<char*>("branch"), &branch);
        char value[301];
        uint32_t index = 0, length = 0;
        ztsip_msg_find_param(msg.get(), 19, i + 1, "branch=", &index, value, &length);
        EXPECT_EQ(std::string(value, length), branch ? str(branch->gvalue) : "");
    }
    int contacts = osip_list_size(&raw->contacts);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 3), (uint32_t)contacts);
    for (int i = 0; i < contacts; ++i) {
        osip_contact_t* c = nullptr;
        osip_message_get_contact(raw, i, &c);
        EXPECT_EQ(ours(msg.get(), 5, i + 1), uriText(osip_contact_get_url(c)));
        EXPECT_EQ(ours(msg.get(), 2, i + 1), str(osip_contact_get_displayname(c)));
    }
    // Compared only when the header is there; a message without it says nothing about the stack's
    // value.
    if (raw->content_length) {
        EXPECT_EQ(msg->content_length, std::strtoul(raw->content_length->value, nullptr, 10));
    }
    if (raw->content_type && raw->content_type->type) {
        // libosip2 splits the media type at the slash, the stack's field holds both parts:
        // "application" and "sdp" against "application/sdp".
        EXPECT_EQ(ours(msg.get(), 85), str(raw->content_type->type) + "/" + str(raw->content_type->subtype));
    }
    osip_body_t* body = nullptr;
    if (osip_message_get_body(raw, 0, &body) == 0 && body) {
        std::string refBody(body->body, body->length);
        // The stack holds a body in one of two places: SDP as sdp_text with a length of its own,
        // other content as body with content_length as its size.
        std::string ourBody = msg->sdp_text ? std::string(msg->sdp_text, msg->sdp_length)
            : msg->body                     ? std::string((const char*)msg->body, msg->content_length)
                                            : "";
        EXPECT_EQ(ourBody, refBody);
    }
}

// The corpus name serves both as the file to read and as the test's name. GoogleTest therefore
// needs it to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Corpus, SipOsipReference, ::testing::ValuesIn(sipCorpusNames()), [](const auto& info) { return info.param; });

} // namespace
