#include "base/Des.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Block = std::array<uint8_t, 8>;

Block fromHex(const std::string& hex)
{
    Block b {};
    for (size_t k = 0; k < 8; ++k)
        b[k] = uint8_t(std::stoul(hex.substr(2 * k, 2), nullptr, 16));
    return b;
}

uint8_t reverseBits(uint8_t b)
{
    uint8_t r = 0;
    for (int k = 0; k < 8; ++k)
        r = uint8_t(r | ((b >> k) & 1) << (7 - k));
    return r;
}

struct Vector {
    Block standardKey;
    Block plain;
    Block cipher;
};

// Standard DES vectors made with OpenSSL (see data/make-des-vectors.sh).
std::vector<Vector> loadVectors()
{
    std::vector<Vector> rows;
    std::ifstream in(ZEV_TEST_DATA "/des-vectors.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string key, plain, cipher;
        fields >> key >> plain >> cipher;
        rows.push_back({ fromHex(key), fromHex(plain), fromHex(cipher) });
    }
    return rows;
}

// desSetKey reads key bits least significant first: a key of bit-reversed
// bytes must give standard DES under the original key.
Block ourKey(const Block& standardKey)
{
    Block k {};
    for (size_t b = 0; b < 8; ++b)
        k[b] = reverseBits(standardKey[b]);
    return k;
}

TEST(Des, MatchesStandardDesWithBitReversedKeys)
{
    std::vector<Vector> rows = loadVectors();
    ASSERT_FALSE(rows.empty()) << "missing vector file";
    for (const Vector& v : rows) {
        DesSchedule enc, dec;
        desSetKey(enc, ourKey(v.standardKey).data(), c_DesEncrypt);
        desSetKey(dec, ourKey(v.standardKey).data(), c_DesDecrypt);
        Block out;
        desCryptBlock(enc, v.plain.data(), out.data());
        EXPECT_EQ(out, v.cipher);
        desCryptBlock(dec, v.cipher.data(), out.data());
        EXPECT_EQ(out, v.plain);
    }
}

TEST(Des, ParityBitsAreTheTopBitsOfTheKeyBytes)
{
    const Block plain = fromHex("0123456789abcdef");
    Block key = { 'p', 'a', 's', 's', 'w', 'o', 'r', 'd' };
    Block flipped = key;
    for (uint8_t& b : flipped)
        b ^= 0x80;
    DesSchedule a, b;
    desSetKey(a, key.data(), c_DesEncrypt);
    desSetKey(b, flipped.data(), c_DesEncrypt);
    Block outA, outB;
    desCryptBlock(a, plain.data(), outA.data());
    desCryptBlock(b, plain.data(), outB.data());
    EXPECT_EQ(outA, outB);
    flipped[3] ^= 0x81; // bit 0 counts
    desSetKey(b, flipped.data(), c_DesEncrypt);
    desCryptBlock(b, plain.data(), outB.data());
    EXPECT_NE(outA, outB);
}

TEST(Des, InPlaceChallengeResponse)
{
    // The remote-desktop answer: the 16-byte challenge enciphered in place as
    // two blocks under the zero-padded password.
    const std::vector<Vector> rows = loadVectors();
    ASSERT_GE(rows.size(), 3u);
    Block key = ourKey(rows[1].standardKey);
    uint8_t challenge[16];
    std::copy(rows[1].plain.begin(), rows[1].plain.end(), challenge);
    std::copy(rows[1].plain.begin(), rows[1].plain.end(), challenge + 8);
    DesSchedule s;
    desSetKey(s, key.data(), c_DesEncrypt);
    desCryptBlock(s, challenge, challenge);
    desCryptBlock(s, challenge + 8, challenge + 8);
    EXPECT_TRUE(std::equal(rows[1].cipher.begin(), rows[1].cipher.end(), challenge));
    EXPECT_TRUE(std::equal(rows[1].cipher.begin(), rows[1].cipher.end(), challenge + 8));
}

TEST(Des, SchedulesOfConcurrentCallersDoNotMix)
{
    const std::vector<Vector> rows = loadVectors();
    ASSERT_GE(rows.size(), 3u);
    auto worker = [&rows](size_t row, int* failures) {
        const Vector& v = rows[row];
        for (int n = 0; n < 2000; ++n) {
            DesSchedule s;
            desSetKey(s, ourKey(v.standardKey).data(), c_DesEncrypt);
            Block out;
            desCryptBlock(s, v.plain.data(), out.data());
            *failures += out != v.cipher;
        }
    };
    int failuresA = 0, failuresB = 0;
    std::thread a(worker, 1, &failuresA);
    std::thread b(worker, 2, &failuresB);
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}

} // namespace
