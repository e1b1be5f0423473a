/*
 * Runs the SIP tokenizer on single header lines and checks the token, the delimiter that ended it
 * and the parse status left on the message. A case puts its text into a cursor's chunk, gives the
 * cursor a message whose text is that same chunk, and lets ztsip_msg_line_end find the end of the
 * line before ztsip_msg_get_token cuts a token out of it. Two further tests cover a token over the
 * length limit and the joining of folded lines, the latter in datagram and in stream mode.
 */
#include "sip/ztsip_msg_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct TokenRow {
    const char* name;
    const char* line;
    uint32_t flags;
    const char* token;
    // 13 is the carriage return: the token ran to the end of the line without meeting a flagged
    // delimiter.
    int delimiter;
    // 400 marks an empty element between two delimiters; the tokenizer call itself still returns 0
    // then.
    uint16_t parseStatus;
};

class SipTokenizer : public ::testing::TestWithParam<TokenRow> { };

TEST_P(SipTokenizer, FirstToken)
{
    const TokenRow& row = GetParam();
    std::string text = std::string(row.line) + "\r\n";
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_DATAGRAM);
    cur.chunk = ztsip_buf_from(text.data(), (uint16_t)text.size());
    cur.msg = ZTSIP_MsgCreate(0);
    cur.msg->text = cur.chunk;
    ASSERT_EQ(ztsip_msg_line_end(&cur), 1);
    char token[301];
    uint32_t length = 0;
    int delimiter = 0;
    ASSERT_EQ(ztsip_msg_get_token(&cur, row.flags, 300, token, &length, &delimiter), 0);
    // Built from the reported length, so a wrong length fails even when the characters are right.
    EXPECT_EQ(std::string(token, length), row.token);
    EXPECT_EQ(delimiter, row.delimiter);
    EXPECT_EQ(cur.msg->parse_status, row.parseStatus);
    ztsip_parse_reset(&cur);
}

// Several rows share a text and differ in the flags: without ZTSIP_TOK_BRACKET the first colon of
// "[::1]:5060" already ends the token, which leaves "[". A blank before '<' is dropped, but the
// one before '=' stays in "tag ".
INSTANTIATE_TEST_SUITE_P(Flags, SipTokenizer,
    ::testing::Values(TokenRow { "LeadingBlanksSkipped", "  \tabc;d", ZTSIP_TOK_SEMI, "abc", ';', 0 },
        TokenRow { "SpaceEndsWithFlag", "ab cd", ZTSIP_TOK_SPACE, "ab", ' ', 0 },
        TokenRow { "SpaceCopiedWithout", "ab cd", 0, "ab cd", 13, 0 },
        TokenRow { "ColonOutsideBrackets", "[::1]:5060", ZTSIP_TOK_COLON | ZTSIP_TOK_BRACKET, "[::1]", ':', 0 },
        TokenRow { "ColonWithoutBrackets", "[::1]:5060", ZTSIP_TOK_COLON, "[", ':', 0 },
        TokenRow { "CommaInsideQuotes", "\"a,b\",c", ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE, "\"a,b\"", ',', 0 },
        TokenRow { "EscapedQuote", "\"a\\\"b,c\",d", ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE, "\"a\\\"b,c\"", ',', 0 },
        TokenRow { "CommentHidesDelimiters", "x(a;b);c", ZTSIP_TOK_SEMI | ZTSIP_TOK_COMMENT, "x(a;b)", ';', 0 },
        TokenRow { "SpaceBeforeAngleDropped", "Bob <sip:b@h>", ZTSIP_TOK_LT, "Bob", '<', 0 },
        TokenRow { "TabsAndControlsDropped",
            "a\tb\x01"
            "c",
            0, "abc", 13, 0 },
        TokenRow { "DoubleSemicolonIs400", "a;;b", ZTSIP_TOK_SEMI, "a", ';', 400 },
        TokenRow { "DoubleCommaIs400", "a,,b", ZTSIP_TOK_COMMA, "a", ',', 400 },
        TokenRow { "PercentAndHighBytesCopied", "a%20\xc3\xa9", 0, "a%20\xc3\xa9", 13, 0 },
        TokenRow { "SlashDelimiter", "SIP/2.0", ZTSIP_TOK_SLASH, "SIP", '/', 0 },
        TokenRow { "QuestionDelimiter", "sip:a@h?x=1", ZTSIP_TOK_QUESTION, "sip:a@h", '?', 0 },
        TokenRow { "EqualDelimiter", "tag = 1", ZTSIP_TOK_EQUAL, "tag ", '=', 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SipTokenizer, TooLongTokenIsSix)
{
    std::string text = std::string(400, 'a') + "\r\n";
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_DATAGRAM);
    cur.chunk = ztsip_buf_from(text.data(), (uint16_t)text.size());
    cur.msg = ZTSIP_MsgCreate(0);
    cur.msg->text = cur.chunk;
    ASSERT_EQ(ztsip_msg_line_end(&cur), 1);
    char token[301];
    uint32_t length = 0;
    int delimiter = 0;
    EXPECT_EQ(ztsip_msg_get_token(&cur, 0, 300, token, &length, &delimiter), ZTSIP_ERR_TOO_LONG);
    ztsip_parse_reset(&cur);
}

TEST(SipTokenizer, LineEndUnfoldsContinuations)
{
    std::string text = "Subject: a\r\n b\r\n\tc\r\nNext: x\r\n";
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_DATAGRAM);
    cur.chunk = ztsip_buf_from(text.data(), (uint16_t)text.size());
    cur.msg = ZTSIP_MsgCreate(0);
    cur.msg->text = cur.chunk;
    ASSERT_EQ(ztsip_msg_line_end(&cur), 1);
    // Each inner CR LF turns into two blanks and the folding blank or tab stays, hence three
    // blanks before b. Next: starts without a blank, so it is not joined.
    EXPECT_EQ(std::string((const char*)cur.chunk->data(), cur.line_end), "Subject: a   b  \tc");
    ztsip_parse_reset(&cur);

    // A stream cannot tell whether a line ending its chunk goes on.
    std::string partial = "Subject: a\r\n";
    ztsip_parse_init(&cur, ZTSIP_PARSE_STREAM);
    cur.chunk = ztsip_buf_from(partial.data(), (uint16_t)partial.size());
    cur.msg = ZTSIP_MsgCreate(0);
    cur.msg->text = cur.chunk;
    // The datagram cases get 1 for a chunk that likewise ends right after its CR LF.
    EXPECT_EQ(ztsip_msg_line_end(&cur), 0);
    ztsip_parse_reset(&cur);
}

} // namespace
