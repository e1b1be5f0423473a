/*
 * Checks the message model by setting, reading, counting, copying and deleting numbered fields of
 * a ztsip_msg. A value is addressed by field number, by instance counted from 1, and by parameter,
 * where 0 stands for the field's own value. Messages come from parsing literal text or from
 * ZTSIP_MsgCreate, and MsgPtr deletes them when a test ends. The trace functions print to standard
 * output, so tests of bad calls capture that output and compare it.
 */
#include "sip/ztsip_msg.h"
#include "sip/ztsip_msg_parse.h"
#include "sip/ztsip_trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed parse does not reach
// ZTSIP_MsgDelete, which prints an error when given NULL.
struct MsgDeleter {
    void operator()(ztsip_msg* m) const { ZTSIP_MsgDelete(m); }
};
using MsgPtr = std::unique_ptr<ztsip_msg, MsgDeleter>;

MsgPtr parse(const std::string& text)
{
    return MsgPtr(ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size()));
}

// The first Via has a port and two parameters, the second has neither. Instance 2 therefore exists
// but is bare, and instance 3 is the first missing one.
const char* c_twoVias = "SIP/2.0 200 OK\r\n"
                        "Via: SIP/2.0/UDP a:5060;branch=z9hG4bK1;rport\r\n"
                        "Via: SIP/2.0/UDP b\r\n"
                        "Content-Length: 0\r\n\r\n";

TEST(SipMsgModel, MissingInstanceReadsEmptyMissingParamIsNine)
{
    MsgPtr msg = parse(c_twoVias);
    ASSERT_TRUE(msg);
    char buf[301];
    uint32_t len = 99, rest = 99;
    EXPECT_EQ(ztsip_msg_field(1, msg.get(), 18, 3, 0, 0, 300, buf, &len, &rest), 0);
    EXPECT_EQ(len, 0u);
    // A missing instance reads as empty with result 0, but a missing parameter of an existing Via
    // is an error: instance 1 has two, branch and rport, and the fifth is asked for.
    EXPECT_EQ(ztsip_msg_field(1, msg.get(), 19, 1, 5, 0, 300, buf, &len, &rest), ZTSIP_ERR_NO_PARAM);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 17), 2u);
    EXPECT_EQ(ztsip_msg_param_count(msg.get(), 19, 1), 2u);
    EXPECT_EQ(ztsip_msg_param_count(msg.get(), 19, 3), 0u);
}

TEST(SipMsgModel, GetHonoursOffsetAndMax)
{
    MsgPtr msg = parse(c_twoVias);
    ASSERT_TRUE(msg);
    char buf[301];
    uint32_t len = 0, rest = 0;
    // Parameter 1 is branch=z9hG4bK1, 15 characters. Offset 2 skips br, the limit of 5 takes
    // anch=, and the 8 characters behind them are reported in rest.
    EXPECT_EQ(ztsip_msg_field(1, msg.get(), 19, 1, 1, 2, 5, buf, &len, &rest), 0);
    EXPECT_EQ(std::string(buf, len), "anch=");
    EXPECT_EQ(rest, std::strlen("z9hG4bK1"));
}

TEST(SipMsgModel, SettingAnEmptyParameterRemovesIt)
{
    MsgPtr msg = parse(c_twoVias);
    ASSERT_TRUE(msg);
    // Removal closes the gap: rport moves from parameter 2 to 1, so parameter numbers read before
    // a removal no longer hold.
    EXPECT_EQ(ztsip_msg_set(msg.get(), 19, 1, 1, ""), 0);
    EXPECT_EQ(ztsip_msg_param_count(msg.get(), 19, 1), 1u);
    EXPECT_STREQ(ztsip_msg_get(msg.get(), 19, 1, 1).text, "rport");
    // An absent parameter set empty stays absent.
    EXPECT_EQ(ztsip_msg_set(msg.get(), 19, 1, 4, ""), 0);
    EXPECT_EQ(ztsip_msg_param_count(msg.get(), 19, 1), 1u);
}

TEST(SipMsgModel, SettingAFarInstanceCreatesTheOnesBefore)
{
    MsgPtr msg(ZTSIP_MsgCreate(1));
    ASSERT_TRUE(msg);
    EXPECT_EQ(ztsip_msg_set(msg.get(), 18, 1, 0, "first"), 0);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 18), 1u);
    // Instance 2 does not exist yet, so it is created empty and the count goes from 1 to 3.
    EXPECT_EQ(ztsip_msg_set(msg.get(), 18, 3, 0, "third"), 0);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 18), 3u);
    EXPECT_STREQ(ztsip_msg_get(msg.get(), 18, 2).text, "");
    EXPECT_STREQ(ztsip_msg_get(msg.get(), 18, 3).text, "third");
}

TEST(SipMsgModel, LongValuesSpanChunks)
{
    MsgPtr msg(ZTSIP_MsgCreate(1));
    ASSERT_TRUE(msg);
    std::string a(200, 'a'), b(280, 'b');
    EXPECT_EQ(ztsip_msg_set(msg.get(), 1, 1, 0, a.c_str()), 0);
    EXPECT_EQ(ztsip_msg_set(msg.get(), 34, 1, 0, b.c_str()), 0);
    EXPECT_EQ(ztsip_msg_get(msg.get(), 1).text, a);
    EXPECT_EQ(ztsip_msg_get(msg.get(), 34).text, b);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 34), 1u);
    EXPECT_GE(ztsip_buf_chain_length(msg->text), 480u);
}

TEST(SipMsgModel, ParametersOfSetValues)
{
    MsgPtr msg(ZTSIP_MsgCreate(1));
    ASSERT_TRUE(msg);
    ztsip_msg_set(msg.get(), 9, 1, 0, "sip:a@b");
    ztsip_msg_set(msg.get(), 8, 1, 1, "tag=x1");
    ztsip_msg_set(msg.get(), 8, 1, 2, "foo");
    EXPECT_EQ(ztsip_msg_param_count(msg.get(), 8, 1), 2u);
    char value[301];
    uint32_t index = 0, length = 0;
    // The name matches without regard to case, and the result holds just what follows tag=.
    EXPECT_EQ(ztsip_msg_find_param(msg.get(), 8, 1, "TAG=", &index, value, &length), 0);
    EXPECT_EQ(std::string(value, length), "x1");
    // Parameter 0 of a parameter field is no parameter.
    EXPECT_EQ(ztsip_msg_set(msg.get(), 8, 1, 0, "x"), ZTSIP_ERR_NO_PARAM);
}

TEST(SipMsgModel, InvalidFieldIsTracedAndTouchesNothing)
{
    MsgPtr msg(ZTSIP_MsgCreate(1));
    testing::internal::CaptureStdout();
    // The trace prints the refused field number in hex: 55 is 3 * 16 + 7, hence x37 below.
    EXPECT_NE(ztsip_msg_set(msg.get(), 55, 1, 0, "x"), 0);
    EXPECT_EQ(ztsip_msg_field_count(msg.get(), 93), 0u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("********* !UXP1! file:ztsip_msg line:"), std::string::npos) << out;
    EXPECT_NE(out.find("parm: x37\n"), std::string::npos) << out;
}

TEST(SipMsgModel, DeletingNoMessagePrintsAndReturns)
{
    testing::internal::CaptureStdout();
    ZTSIP_MsgDelete(nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 matches only at the start, so the message must come first but more
    // output may follow.
    EXPECT_EQ(out.rfind("ERROR: ZTSIP_MsgDelete on NULL pointer\n", 0), 0u) << out;
}

TEST(SipMsgModel, CopyKeepsFieldsAndDropsReceivedLineBreaks)
{
    MsgPtr src = parse("INVITE sip:b@h SIP/2.0\r\n"
                       "Via: SIP/2.0/UDP a:5060;branch=z9hG4bK1\r\n"
                       "To: <sip:b@h>\r\nFrom: \"A\" <sip:a@h>;tag=9\r\nCall-ID: c1\r\nCSeq: 5 INVITE\r\n"
                       "Contact: <sip:a@10.0.0.1>;expires=30\r\nX-Extra: one\r\nSupported: timer, 100rel\r\n"
                       "Content-Length: 0\r\n\r\n");
    ASSERT_TRUE(src);
    MsgPtr dst(ZTSIP_MsgCreate(1));
    ASSERT_EQ(ztsip_msg_copy(src.get(), dst.get()), 0);
    EXPECT_EQ(dst->type, ZTSIP_METHOD_INVITE);
    EXPECT_EQ(dst->cseq, 5u);
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 10).text, "sip:b@h");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 6).text, "\"A\"");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 8, 1, 1).text, "tag=9");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 18).text, "a");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 20).text, "5060");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 19, 1, 1).text, "branch=z9hG4bK1");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 5).text, "sip:a@10.0.0.1");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 4, 1, 1).text, "expires=30");
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 47, 1, 2).text, "100rel");
    // Parsing keeps an unlisted header whole in field 54 with its CRLF; the copy holds the same
    // text without it.
    EXPECT_STREQ(ztsip_msg_get(dst.get(), 54).text, "X-Extra: one");
}

struct TraceRow {
    const char* name;
    uint32_t id;
    const char* text;
};

class SipTrace : public ::testing::TestWithParam<TraceRow> { };

TEST_P(SipTrace, PrintsFileAndLine)
{
    testing::internal::CaptureStdout();
    ztsip_trace(GetParam().id);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ids, SipTrace,
    ::testing::Values(TraceRow { "Service", ztsip_err_id(5, 300), "********* !UXP! file:ztsip_service line:300\n" },
        TraceRow { "Msg", ztsip_err_id(3, 12), "********* !UXP! file:ztsip_msg line:12\n" },
        TraceRow { "Gips", ztsip_err_id(0x800, 1), "********* !UXP! file:ztsip_gips line:1\n" },
        TraceRow { "Unlisted", ztsip_err_id(0x4, 7), "********* !UXP! file:UNKNOWN FILE line:7\n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipTrace, TwoValuesInHex)
{
    testing::internal::CaptureStdout();
    ztsip_trace2(ztsip_err_id(7, 10), 0xab, 255);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(), "********* !UXP2! file:ztsip_transport line:10\nparms: xab xff\n");
}

} // namespace
