/*
 * Checks Base64 encoding with and without padding, the encoding of a single group, and decoding of
 * complete, shortened and invalid input. A table runs the same texts through both directions, and
 * separate tests cover single characters, zero bytes and broken groups.
 */
#include "kv/kvBase64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Row {
    const char* name;
    const char* plain;
    const char* padded;
    const char* unpadded;
};

class KvBase64Rfc4648 : public ::testing::TestWithParam<Row> { };

TEST_P(KvBase64Rfc4648, Encode)
{
    // The longest result in the table is eight characters plus the terminator. The returned length
    // leaves the terminator out.
    char out[16];
    EXPECT_EQ(kvBase64Encode(out, GetParam().plain), std::strlen(GetParam().padded));
    EXPECT_STREQ(out, GetParam().padded);
}

TEST_P(KvBase64Rfc4648, EncodeWithoutPadding)
{
    char out[16];
    EXPECT_EQ(kvBase64EncodeLen(out, GetParam().plain), std::strlen(GetParam().unpadded));
    EXPECT_STREQ(out, GetParam().unpadded);
}

TEST_P(KvBase64Rfc4648, Decode)
{
    uint8_t out[16];
    EXPECT_EQ(kvBase64Decode(out, GetParam().padded), std::strlen(GetParam().plain));
    EXPECT_STREQ(reinterpret_cast<char*>(out), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Vectors, KvBase64Rfc4648,
    ::testing::Values(Row { "Empty", "", "", "" }, Row { "F", "f", "Zg==", "Zg" }, Row { "Fo", "fo", "Zm8=", "Zm8" },
        Row { "Foo", "foo", "Zm9v", "Zm9v" }, Row { "Foob", "foob", "Zm9vYg==", "Zm9vYg" },
        Row { "Fooba", "fooba", "Zm9vYmE=", "Zm9vYmE" }, Row { "Foobar", "foobar", "Zm9vYmFy", "Zm9vYmFy" },
        Row { "Abc", "abc", "YWJj", "YWJj" }),
    [](const auto& info) { return std::string(info.param.name); });

// Four characters are written in each case, with "=" filling the rest and no terminator, while the
// result counts only the significant ones. For 0xfb the first six bits are 62, "+", and the other
// two, filled up with zeros, give 48, "w". A length above 3 is treated as 3.
TEST(KvBase64, QuantumCountsSignificantCharacters)
{
    const uint8_t in[3] = { 0xfb, 0xff, 0xfe };
    char out[4];
    EXPECT_EQ(kvBase64EncodeQuantum(out, in, 1), 2u);
    EXPECT_EQ(std::string(out, 4), "+w==");
    EXPECT_EQ(kvBase64EncodeQuantum(out, in, 2), 3u);
    EXPECT_EQ(std::string(out, 4), "+/8=");
    EXPECT_EQ(kvBase64EncodeQuantum(out, in, 3), 4u);
    EXPECT_EQ(std::string(out, 4), "+//+");
    EXPECT_EQ(kvBase64EncodeQuantum(out, in, 7), 4u);
    EXPECT_EQ(std::string(out, 4), "+//+");
}

TEST(KvBase64, DecodeChar)
{
    EXPECT_EQ(kvBase64DecodeChar('A'), 0);
    EXPECT_EQ(kvBase64DecodeChar('z'), 51);
    EXPECT_EQ(kvBase64DecodeChar('9'), 61);
    EXPECT_EQ(kvBase64DecodeChar('+'), 62);
    EXPECT_EQ(kvBase64DecodeChar('/'), 63);
    // Padding gives -1 and foreign characters -2, so a caller can tell an end from an error. The
    // last case is negative where char is signed and must not be used as an index.
    EXPECT_EQ(kvBase64DecodeChar('='), -1);
    EXPECT_EQ(kvBase64DecodeChar('-'), -2);
    EXPECT_EQ(kvBase64DecodeChar('\xc3'), -2);
}

TEST(KvBase64, DecodeCutsAtTheFirstZeroByte)
{
    uint8_t out[16];
    // "a\0b" encodes as YQBi.
    EXPECT_EQ(kvBase64Decode(out, "YQBi"), 1u);
    // The result is the length of the text up to the first zero byte, yet the bytes after it are
    // decoded as well. For binary data the count is therefore not the number of bytes written.
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[2], 'b');
}

TEST(KvBase64, ShortLastGroupCountsAsPadded)
{
    uint8_t out[16];
    EXPECT_EQ(kvBase64Decode(out, "Zm9vYg"), 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "foob");
}

// One byte needs two characters, as the first carries only six of its bits. A group with a bad
// character among its first two, or with a single character, adds nothing and ends the decoding;
// what came before is kept and terminated.
TEST(KvBase64, GroupWithoutTwoAlphabetCharactersEndsDecoding)
{
    uint8_t out[16];
    EXPECT_EQ(kvBase64Decode(out, "Zm9v*g=="), 3u);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "foo");
    EXPECT_EQ(kvBase64Decode(out, "=m9v"), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "");
    EXPECT_EQ(kvBase64Decode(out, "Zm9vY"), 3u);
}

} // namespace
