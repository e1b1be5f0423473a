// What the master's dial strings call: a number at the proxy, an address of
// its own as it is, and why the others are refused.
#include "sip/SipDialString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A row expects either a uri with an empty refusal or an empty uri with the reason, never both.
struct DialRow {
    const char* name;
    std::string dial;
    std::string uri; // empty: refused
    std::string refusal;
};

class SipDialString : public ::testing::TestWithParam<DialRow> { };

TEST_P(SipDialString, Target)
{
    const DialRow& row = GetParam();
    const SipDialTarget t = sipDialTarget(row.dial.c_str(), "sip:", "10.0.0.1");
    EXPECT_EQ(t.uri, row.uri);
    EXPECT_EQ(t.refusal, row.refusal);
}

// Positions count from 0, so the CR after the four digits of 2002 is named at position 4. Where an
// address has no scheme, the refusal quotes it with sip: already in front, as for alice@. The
// row's name becomes the test's name and has to be unique, without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, SipDialString,
    ::testing::Values(DialRow { "ANumberIsCalledAtTheProxy", "2001", "sip:2001@10.0.0.1", "" },
        DialRow { "AnAddressWithAPortIsCalledAsItIs", "sip:alice@10.99.0.3:5070", "sip:alice@10.99.0.3:5070", "" },
        DialRow { "AnAddressWithoutSchemeGetsOurs", "alice@10.99.0.3:5070", "sip:alice@10.99.0.3:5070", "" },
        DialRow { "ASecureAddressKeepsItsScheme", "sips:bob@example.org", "sips:bob@example.org", "" },
        DialRow { "ALineEndIsNamed", "2002\r\nX-Evil: 1", "", "control character 0x0d at position 4" },
        DialRow { "ABlankIsNamed", "20 02", "", "a blank at position 2" },
        DialRow { "AnAngleBracketIsNamed", "<sip:a@b>", "", "'<' at position 0" },
        DialRow { "TwoAtSignsAreNoAddress", "a@b@c", "", "more than one '@' in sip:a@b@c" },
        DialRow { "AnAddressNeedsAUser", "sip:@10.0.0.9", "",
            "not a SIP address (user@host or user@host:port): sip:@10.0.0.9" },
        DialRow { "AnAddressNeedsAHost", "alice@", "", "not a SIP address (user@host or user@host:port): sip:alice@" },
        DialRow { "ANumberTooLongForAnAddress", std::string(120, '1'), "", "too long for an address" }),
    [](const ::testing::TestParamInfo<DialRow>& i) { return i.param.name; });

} // namespace
