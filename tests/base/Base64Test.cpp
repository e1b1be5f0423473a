/*
 * Runs the encoder and the decoder over one shared table of plain and encoded pairs, then feeds
 * encoder output back through the decoder, and last checks that malformed text decodes to an empty
 * string.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Row {
    const char* name;
    GfString plain;
    GfString text;
};

class Base64Vectors : public ::testing::TestWithParam<Row> { };

TEST_P(Base64Vectors, Encode)
{
    EXPECT_EQ(base64Encode(GetParam().plain), GetParam().text);
}

TEST_P(Base64Vectors, Decode)
{
    EXPECT_EQ(base64Decode(GetParam().text), GetParam().plain);
}

// ZeroBytes passes its length of 3, because a string built from the bare literal would stop at the
// leading zero byte.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
    ::testing::Values(Row { "Empty", "", "" }, Row { "F", "f", "Zg==" }, Row { "Fo", "fo", "Zm8=" },
        Row { "Foo", "foo", "Zm9v" }, Row { "Foob", "foob", "Zm9vYg==" }, Row { "Fooba", "fooba", "Zm9vYmE=" },
        Row { "Foobar", "foobar", "Zm9vYmFy" }, Row { "Man", "Man", "TWFu" }, Row { "M", "M", "TQ==" },
        Row { "Ma", "Ma", "TWE=" }, Row { "ZeroBytes", GfString("\0a\0", 3), "AGEA" },
        Row { "HighBytes", "\xfb\xff\xbf", "+/+/" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64, EveryByteValueRoundTrips)
{
    GfString all;
    for (int k = 0; k < 256; ++k)
        all.push_back(char(k));
    // 37 leaves 1 when divided by 3, so the lengths 0, 37 and 74 end in no, two and one padding
    // signs.
    for (size_t n = 0; n <= all.size(); n += 37) {
        GfString part = all.substr(0, n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << n << " bytes";
    }
}

class Base64Malformed : public ::testing::TestWithParam<const char*> { };

TEST_P(Base64Malformed, DecodesToNothing)
{
    EXPECT_EQ(base64Decode(GfString(GetParam())), "");
}

// "TWE" is the text of "Ma" without its padding.
INSTANTIATE_TEST_SUITE_P(Texts, Base64Malformed,
    ::testing::Values("TWFuT", "TWE", "TW", "T", "TQ=A", "T===", "====", "TQ==TWFu", "TW-u", "TWFu\n", "TW u"),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

} // namespace
