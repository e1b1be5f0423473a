#include "sip/ztsip_msg.h"
#include "sip/ztsip_uri.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string c_longHost = "h" + std::string(294, 'a');

struct UriRow {
    const char* name;
    std::string text;
    int result;
    const char* scheme = "";
    const char* user = "";
    const char* host = "";
    uint16_t port = 0;
    const char* params = "";
    const char* headers = "";
    uint32_t transport = 0;
};

class SipUriParse : public ::testing::TestWithParam<UriRow> { };

TEST_P(SipUriParse, Parts)
{
    const UriRow& row = GetParam();
    ztsip_uri uri {};
    uri.text = row.text.c_str();
    uri.text_len = (uint16_t)row.text.size();
    std::string before = row.text;
    EXPECT_EQ(ztsip_uri_parse(&uri), row.result);
    EXPECT_EQ(row.text, before) << "the caller's text is left alone";
    if (row.result)
        return;
    EXPECT_STREQ(uri.scheme, row.scheme);
    EXPECT_STREQ(uri.user, row.user);
    EXPECT_STREQ(uri.host, row.host);
    EXPECT_EQ(uri.port, row.port);
    EXPECT_STREQ(uri.params, row.params);
    EXPECT_STREQ(uri.headers, row.headers);
    EXPECT_EQ(uri.transport, row.transport);
}

INSTANTIATE_TEST_SUITE_P(Table, SipUriParse,
    ::testing::Values(UriRow { "UserHostPortTcp", "sip:alice@192.0.2.1:5060;transport=tcp", 0, "sip", "alice",
                          "192.0.2.1", 5060, "transport=tcp", "", 2 },
        UriRow { "HostOnly", "sip:example.com", 0, "sip", "", "example.com", 0, "", "", 0 },
        UriRow { "AngleBrackets", "<sip:bob@h>", 0, "sip", "bob", "h", 0, "", "", 0 },
        UriRow { "Sips", "sips:bob@secure.example.com", 0, "sips", "bob", "secure.example.com", 0, "", "", 4 },
        UriRow { "Password", "sip:bob:secret@h:5070", 0, "sip", "bob", "h", 5070, "", "", 0 },
        UriRow { "Headers", "sip:carol@h?Replaces=abc%40h", 0, "sip", "carol", "h", 0, "", "Replaces=abc%40h", 0 },
        UriRow {
            "ParamsAndHeaders", "sip:c@h;lr;transport=UDP?x=y", 0, "sip", "c", "h", 0, "lr;transport=UDP", "x=y", 1 },
        UriRow { "UserWithSemicolon", "sip:a;b@h", 0, "sip", "a;b", "h", 0, "", "", 0 },
        UriRow { "Ipv6", "sip:[2001:db8::1]:5060", 0, "sip", "", "[2001:db8::1]", 5060, "", "", 0 },
        UriRow { "NoScheme", "alice@h", 0, "", "alice", "h", 0, "", "", 0 },
        UriRow { "BareHost", "h.example.com", 0, "", "", "h.example.com", 0, "", "", 0 },
        UriRow { "HostPortNoScheme", "h.example.com:5080", 0, "", "", "h.example.com", 5080, "", "", 0 },
        UriRow { "SctpTransport", "sip:h;transport=sctp", 0, "sip", "", "h", 0, "transport=sctp", "", 3 },
        UriRow { "TlsTransport", "sip:h;transport=tls", 0, "sip", "", "h", 0, "transport=tls", "", 4 },
        UriRow { "SpacesInParams", "sip:h;transport = tcp", 0, "sip", "", "h", 0, "transport=tcp", "", 2 },
        UriRow { "PortZero", "sip:a@h:0", ZTSIP_ERR_URI }, UriRow { "Port65535", "sip:a@h:65535", ZTSIP_ERR_URI },
        UriRow { "Port65536WrapsToZero", "sip:a@h:65536", ZTSIP_ERR_URI },
        UriRow { "DoubleColon", "sip::h", ZTSIP_ERR_URI }, UriRow { "StrayBracket", "sip:h]", ZTSIP_ERR_URI },
        UriRow { "UnknownTransport", "sip:h;transport=xyz", ZTSIP_ERR_URI },
        UriRow { "QuestionBeforeHost", "sip:a?b@h", ZTSIP_ERR_URI },
        UriRow { "NonNumericPort", "sip:a:b", ZTSIP_ERR_URI },
        UriRow { "TooLong", "sip:" + std::string(296, 'a'), ZTSIP_ERR_URI_LONG },
        UriRow {
            "JustBelowTheLimit", "sip:h" + std::string(294, 'a'), 0, "sip", "", c_longHost.c_str(), 0, "", "", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipUri, NoTextIsAnError)
{
    ztsip_uri uri {};
    EXPECT_EQ(ztsip_uri_parse(&uri), ZTSIP_ERR_URI);
    EXPECT_EQ(ztsip_uri_parse(nullptr), ZTSIP_ERR_URI);
}

TEST(SipUri, FormatWritesPartsBack)
{
    const std::string text = "sip:bob:pw@h.example.com:5070;lr?x=y";
    ztsip_uri uri {};
    uri.text = text.c_str();
    uri.text_len = (uint16_t)text.size();
    ASSERT_EQ(ztsip_uri_parse(&uri), 0);
    uri.port = 40000;
    char out[301];
    uint16_t len = 0;
    ASSERT_EQ(ztsip_uri_format(&uri, out, &len), 0);
    EXPECT_EQ(std::string(out, len), "sip:bob:pw@h.example.com:40000;lr");
    EXPECT_EQ(uri.text, out);
}

struct EscapeRow {
    const char* name;
    const char* source;
    uint32_t flags;
    const char* target;
};

class SipUriEscape : public ::testing::TestWithParam<EscapeRow> { };

TEST_P(SipUriEscape, Target)
{
    char out[300];
    ztsip_uri_escape(GetParam().source, out, GetParam().flags);
    EXPECT_STREQ(out, GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(Flags, SipUriEscape,
    ::testing::Values(EscapeRow { "Transfer", "a;b=c@d&e/f:g", c_ztsipEscTransfer, "a%3Bb%3Dc%40d%26e/f:g" },
        EscapeRow { "Nothing", "a;b=c", 0, "a;b=c" },
        EscapeRow { "Every", " $&+,/:;<=>?@", 0x1F1DF, "%20%24%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipUri, EscapeStopsWhereTheTargetIsFull)
{
    std::string source(200, '@');
    char out[300];
    ztsip_uri_escape(source.c_str(), out, ZTSIP_ESC_AT);
    EXPECT_EQ(std::strlen(out), 297u);
    std::string plain(400, 'a');
    ztsip_uri_escape(plain.c_str(), out, ZTSIP_ESC_AT);
    EXPECT_EQ(std::strlen(out), 299u);
}

} // namespace
