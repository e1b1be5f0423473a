/*
 * Checks RC4 at three levels: the raw keystream against vectors read from a text file, the running
 * state across successive calls, and the per-message calls that take a nonce. Encrypting zero
 * bytes exposes the keystream, so one helper supplies the expected output for several tests. Crypt
 * calls advance the context they are given, so a test that wants the same stream again has to key
 * the context anew. The last group feeds a table of counts to the state setter and compares the
 * context with a copy taken beforehand.
 */
#include "kv/kvRc4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, so "0102030405" gives five; an odd last digit is dropped, and a pair
// that does not start with a hex digit makes std::stoul throw.
std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(k, 2), nullptr, 16)));
    return bytes;
}

// RC4 XORs its stream onto the input, so zeros come out as the stream itself.
std::vector<uint8_t> keystream(const std::vector<uint8_t>& key, size_t length)
{
    KvRc4Context c;
    kvRc4Init(&c, key.data(), uint32_t(key.size()));
    std::vector<uint8_t> zeros(length), out(length);
    kvRc4Crypt(&c, out.data(), zeros.data(), uint32_t(length));
    return out;
}

TEST(KvRc4, Rfc6229Keystreams)
{
    std::ifstream in(ZEV_TEST_DATA "/rc4-rfc6229.txt");
    ASSERT_TRUE(in) << "missing vector file";
    std::string line, lastKey;
    std::vector<uint8_t> stream;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string key, expected;
        size_t offset = 0;
        fields >> key >> offset >> expected;
        // Consecutive rows with the same key share one stream; lastKey starts empty, so the first
        // row generates its own.
        if (key != lastKey) {
            // 4112 is 4096 + 16: a row's offset may be at most 4096, or the 16-byte slice below
            // would run past the end.
            stream = keystream(fromHex(key), 4112);
            lastKey = key;
        }
        std::vector<uint8_t> got(stream.begin() + long(offset), stream.begin() + long(offset) + 16);
        EXPECT_EQ(got, fromHex(expected)) << "key " << key << " offset " << offset;
        ++rows;
    }
    // Without this, a file holding only comments and blank lines would pass with nothing compared.
    EXPECT_GT(rows, 0);
}

TEST(KvRc4, CryptInPiecesContinuesTheStream)
{
    std::vector<uint8_t> key = fromHex("0102030405");
    KvRc4Context c;
    kvRc4Init(&c, key.data(), uint32_t(key.size()));
    std::vector<uint8_t> zeros(300), out(300);
    kvRc4Crypt(&c, out.data(), zeros.data(), 7);
    kvRc4Crypt(&c, out.data() + 7, zeros.data() + 7, 293);
    EXPECT_EQ(out, keystream(key, 300));
}

TEST(KvRc4, CryptTwiceWithTheSameFreshKeyRestoresThePlaintext)
{
    const char text[] = "the panel's control link";
    // sizeof counts the terminating zero, so that byte is encrypted and compared as well.
    std::vector<uint8_t> buf(text, text + sizeof text);
    std::vector<uint8_t> key = fromHex("ebb46227c6cc8b37");
    KvRc4Context c;
    kvRc4Init(&c, key.data(), uint32_t(key.size()));
    kvRc4Crypt(&c, buf.data(), buf.data(), uint32_t(buf.size()));
    EXPECT_NE(std::memcmp(buf.data(), text, sizeof text), 0);
    // The first pass has moved the state on, so decryption needs the context keyed again to meet
    // the same stream.
    kvRc4Init(&c, key.data(), uint32_t(key.size()));
    kvRc4Crypt(&c, buf.data(), buf.data(), uint32_t(buf.size()));
    EXPECT_EQ(std::memcmp(buf.data(), text, sizeof text), 0);
}

TEST(KvRc4, EveryMessageStartsFromTheSavedState)
{
    std::vector<uint8_t> key = fromHex("833222772a");
    const uint8_t nonce[4] = { 0xde, 0xad, 0xbe, 0xef };
    const uint8_t plain[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    KvRc4Context c;
    kvRc4SetKey(&c, key.data(), uint32_t(key.size()));
    uint8_t first[12], second[12];
    kvRc4Encrypt(&c, first, plain, 12, nonce, 4);
    kvRc4Encrypt(&c, second, plain, 12, nonce, 4);
    EXPECT_EQ(std::memcmp(first, second, 12), 0);

    // The master's side: the keyed table with the nonce in its first entries.
    KvRc4Context master;
    kvRc4Init(&master, key.data(), uint32_t(key.size()));
    // The nonce replaces the first four bytes after keying, not before, and the rest of the
    // context stays as kvRc4Init left it.
    std::memcpy(master.s, nonce, 4);
    uint8_t expected[12];
    kvRc4Crypt(&master, expected, plain, 12);
    EXPECT_EQ(std::memcmp(first, expected, 12), 0);

    uint8_t back[12];
    kvRc4Decrypt(&c, back, first, 12, nonce, 4);
    EXPECT_EQ(std::memcmp(back, plain, 12), 0);

    // Differs from the first nonce in a single bit, 0xef against 0xee.
    const uint8_t otherNonce[4] = { 0xde, 0xad, 0xbe, 0xee };
    uint8_t other[12];
    kvRc4Encrypt(&c, other, plain, 12, otherNonce, 4);
    EXPECT_NE(std::memcmp(first, other, 12), 0);
}

TEST(KvRc4, EncryptWithoutMessageBytesIsCrypt)
{
    std::vector<uint8_t> key = fromHex("0102030405");
    KvRc4Context c;
    kvRc4SetKey(&c, key.data(), uint32_t(key.size()));
    std::vector<uint8_t> zeros(32), out(32);
    kvRc4Encrypt(&c, out.data(), zeros.data(), 16, nullptr, 0);
    // With no nonce the second call goes on at byte 16 instead of starting over, so both halves
    // together must equal one 32-byte stream.
    kvRc4Encrypt(&c, out.data() + 16, zeros.data() + 16, 16, nullptr, 0);
    EXPECT_EQ(out, keystream(key, 32));
}

struct SetStateRow {
    const char* name;
    bool nullBytes;
    uint32_t count;
    bool changes;
};

class KvRc4SetState : public ::testing::TestWithParam<SetStateRow> { };

TEST_P(KvRc4SetState, CopiesOnlyCountsFrom1To255)
{
    std::vector<uint8_t> key = fromHex("0102030405");
    // A full 256 bytes, so even the WholeTable row passes a buffer as long as its count.
    std::vector<uint8_t> bytes(256, 0xaa);
    KvRc4Context c;
    kvRc4Init(&c, key.data(), uint32_t(key.size()));
    KvRc4Context before = c;
    kvRc4SetState(&c, GetParam().nullBytes ? nullptr : bytes.data(), GetParam().count);
    EXPECT_EQ(c.i, before.i);
    EXPECT_EQ(c.j, before.j);
    if (GetParam().changes) {
        EXPECT_EQ(std::memcmp(c.s, bytes.data(), GetParam().count), 0);
        // The tail must be untouched: 252 bytes after a count of 4, one byte after 255.
        EXPECT_EQ(std::memcmp(c.s + GetParam().count, before.s + GetParam().count, 256 - GetParam().count), 0);
    } else {
        EXPECT_EQ(std::memcmp(c.s, before.s, 256), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, KvRc4SetState,
    ::testing::Values(SetStateRow { "Four", false, 4, true }, SetStateRow { "Max", false, 255, true },
        SetStateRow { "Zero", false, 0, false }, SetStateRow { "WholeTable", false, 256, false },
        SetStateRow { "NullBytes", true, 4, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
