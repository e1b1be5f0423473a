#include "kv/kvMd5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string md5Hex(const std::string& text)
{
    KvMd5Context c;
    kvMd5Init(&c);
    kvMd5Update(&c, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    kvMd5Final(&c);
    return kvMd5HexDigest(&c);
}

struct Md5Row {
    const char* name;
    const char* message;
    const char* digest;
};

class KvMd5Suite : public ::testing::TestWithParam<Md5Row> { };

TEST_P(KvMd5Suite, MatchesRfc1321)
{
    EXPECT_EQ(md5Hex(GetParam().message), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, KvMd5Suite,
    ::testing::Values(Md5Row { "Empty", "", "d41d8cd98f00b204e9800998ecf8427e" },
        Md5Row { "A", "a", "0cc175b9c0f1b6a831c399e269772661" },
        Md5Row { "Abc", "abc", "900150983cd24fb0d6963f7d28e17f72" },
        Md5Row { "MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        Md5Row { "Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        Md5Row { "AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f" },
        Md5Row { "EightyDigits",
            "1234567890123456789012345678901234567890123456789012345678901234567890123456789"
            "0",
            "57edf4a22be3c955ac49da2e2107b67a" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KvMd5, HexDigestIsEmptyBeforeFinal)
{
    KvMd5Context c;
    kvMd5Init(&c);
    kvMd5Update(&c, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_STREQ(kvMd5HexDigest(&c), "");
    kvMd5Final(&c);
    EXPECT_STREQ(kvMd5HexDigest(&c), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(KvMd5, SecondFinalChangesNothing)
{
    KvMd5Context c;
    kvMd5Init(&c);
    kvMd5Update(&c, reinterpret_cast<const uint8_t*>("abc"), 3);
    kvMd5Final(&c);
    kvMd5Final(&c);
    EXPECT_STREQ(kvMd5HexDigest(&c), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(c.digest[0], 0x90);
    EXPECT_EQ(c.digest[15], 0x72);
}

// Block boundaries: pieces that end just before, on and after the 56-byte
// padding limit and the 64-byte block.
class KvMd5Pieces : public ::testing::TestWithParam<uint32_t> { };

TEST_P(KvMd5Pieces, PiecewiseEqualsWhole)
{
    std::string message;
    for (int k = 0; k < 1000; ++k)
        message.push_back(char(k * 7 + k / 13));
    const auto* data = reinterpret_cast<const uint8_t*>(message.data());
    KvMd5Context c;
    kvMd5Init(&c);
    for (uint32_t at = 0; at < message.size(); at += GetParam()) {
        uint32_t n = std::min<uint32_t>(GetParam(), uint32_t(message.size()) - at);
        kvMd5Update(&c, data + at, n);
    }
    kvMd5Final(&c);
    EXPECT_EQ(std::string(kvMd5HexDigest(&c)), md5Hex(message));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, KvMd5Pieces, ::testing::Values(1u, 55u, 56u, 63u, 64u, 65u),
    [](const auto& info) { return "Piece" + std::to_string(info.param); });

TEST(KvMd5, LengthsAroundThePaddingLimit)
{
    // Messages of 55, 56 and 64 bytes pad into one or two extra blocks.
    EXPECT_EQ(md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(KvMd5, BufferGivesAFinishedContext)
{
    auto c = kvMd5Buffer(reinterpret_cast<const uint8_t*>("message digest"), 14);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->finished, 1u);
    EXPECT_STREQ(kvMd5HexDigest(c.get()), "f96b697d7cb7938d525a2f31aaf161d0");
}

} // namespace
