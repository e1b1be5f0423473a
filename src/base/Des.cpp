#include "base/Des.h"

#include <array>
#include <cstring>

namespace {

// FIPS 46-3 tables; bit positions count from 1, the most significant bit.
// clang-format off
constexpr uint8_t c_ip[64] = {
    58, 50, 42, 34, 26, 18, 10,  2,
    60, 52, 44, 36, 28, 20, 12,  4,
    62, 54, 46, 38, 30, 22, 14,  6,
    64, 56, 48, 40, 32, 24, 16,  8,
    57, 49, 41, 33, 25, 17,  9,  1,
    59, 51, 43, 35, 27, 19, 11,  3,
    61, 53, 45, 37, 29, 21, 13,  5,
    63, 55, 47, 39, 31, 23, 15,  7,
};

constexpr uint8_t c_p[32] = {
    16,  7, 20, 21, 29, 12, 28, 17,
     1, 15, 23, 26,  5, 18, 31, 10,
     2,  8, 24, 14, 32, 27,  3,  9,
    19, 13, 30,  6, 22, 11,  4, 25,
};

constexpr uint8_t c_pc1[56] = {
    57, 49, 41, 33, 25, 17,  9,
     1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27,
    19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,
     7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29,
    21, 13,  5, 28, 20, 12,  4,
};

constexpr uint8_t c_pc2[48] = {
    14, 17, 11, 24,  1,  5,
     3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8,
    16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55,
    30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53,
    46, 42, 50, 36, 29, 32,
};

constexpr uint8_t c_shifts[16] = { 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1 };

// Each S-box as its four rows of 16.
constexpr uint8_t c_sbox[8][64] = {
    { 14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7,
       0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8,
       4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0,
      15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13 },
    { 15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10,
       3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5,
       0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15,
      13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9 },
    { 10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8,
      13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1,
      13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7,
       1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12 },
    {  7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15,
      13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9,
      10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4,
       3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14 },
    {  2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9,
      14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6,
       4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14,
      11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3 },
    { 12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11,
      10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8,
       9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6,
       4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13 },
    {  4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1,
      13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6,
       1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2,
       6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12 },
    { 13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7,
       1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2,
       7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8,
       2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11 },
};
// clang-format on

constexpr bool sboxRowsArePermutations()
{
    for (const auto& box : c_sbox) {
        for (int row = 0; row < 4; ++row) {
            unsigned seen = 0;
            for (int col = 0; col < 16; ++col)
                seen |= 1u << box[row * 16 + col];
            if (seen != 0xffff)
                return false;
        }
    }
    return true;
}
static_assert(sboxRowsArePermutations());

// S-box and P permutation in one table: sp[box][6-bit input] is the box's
// output already moved to its place after P.
constexpr std::array<std::array<uint32_t, 64>, 8> makeSp()
{
    std::array<std::array<uint32_t, 64>, 8> sp {};
    for (int box = 0; box < 8; ++box) {
        for (int v = 0; v < 64; ++v) {
            int row = ((v >> 4) & 2) | (v & 1);
            int col = (v >> 1) & 15;
            uint32_t s = uint32_t(c_sbox[box][row * 16 + col]) << (28 - 4 * box);
            uint32_t p = 0;
            for (int k = 0; k < 32; ++k)
                if (s & (1u << (32 - c_p[k])))
                    p |= 1u << (31 - k);
            sp[box][v] = p;
        }
    }
    return sp;
}
constexpr auto c_sp = makeSp();

constexpr std::array<uint8_t, 64> makeFp()
{
    std::array<uint8_t, 64> fp {};
    for (int k = 0; k < 64; ++k)
        fp[c_ip[k] - 1] = uint8_t(k + 1);
    return fp;
}
constexpr auto c_fp = makeFp();

// Output bit k (from the top) is input bit table[k] of an inBits-wide value.
template <class Table> uint64_t permute(uint64_t in, const Table& table, int inBits)
{
    uint64_t out = 0;
    for (uint8_t from : table)
        out = (out << 1) | ((in >> (inBits - from)) & 1);
    return out;
}

uint8_t reverseBits(uint8_t b)
{
    b = uint8_t((b & 0xf0) >> 4 | (b & 0x0f) << 4);
    b = uint8_t((b & 0xcc) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xaa) >> 1 | (b & 0x55) << 1);
}

inline uint32_t rotl32(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t rotl28(uint32_t x, int n)
{
    return ((x << n) | (x >> (28 - n))) & 0x0fffffff;
}

inline uint32_t feistel(uint32_t r, uint32_t k0, uint32_t k1)
{
    // The expansion's eight 6-bit groups are windows on R rotated: group 1 is
    // bits 32, 1..5, and group 8 - n is 4n bits up from the bottom of R <<< 1.
    uint32_t t = rotl32(r, 1);
    return c_sp[0][(rotl32(r, 5) ^ (k0 >> 24)) & 63] | c_sp[1][((t >> 24) ^ (k0 >> 16)) & 63]
        | c_sp[2][((t >> 20) ^ (k0 >> 8)) & 63] | c_sp[3][((t >> 16) ^ k0) & 63]
        | c_sp[4][((t >> 12) ^ (k1 >> 24)) & 63] | c_sp[5][((t >> 8) ^ (k1 >> 16)) & 63]
        | c_sp[6][((t >> 4) ^ (k1 >> 8)) & 63] | c_sp[7][(t ^ k1) & 63];
}

} // namespace

void desSetKey(DesSchedule& schedule, const uint8_t key[8], int mode)
{
    uint64_t k = 0;
    for (int b = 0; b < 8; ++b)
        k = (k << 8) | reverseBits(key[b]);
    uint64_t cd = permute(k, c_pc1, 64);
    uint32_t c = uint32_t(cd >> 28) & 0x0fffffff;
    uint32_t d = uint32_t(cd) & 0x0fffffff;
    for (int round = 0; round < 16; ++round) {
        c = rotl28(c, c_shifts[round]);
        d = rotl28(d, c_shifts[round]);
        uint64_t sub = permute(uint64_t(c) << 28 | d, c_pc2, 56);
        uint32_t words[2] = {};
        for (int g = 0; g < 8; ++g)
            words[g / 4] |= uint32_t((sub >> (42 - 6 * g)) & 63) << (24 - 8 * (g % 4));
        int slot = mode == c_DesDecrypt ? 15 - round : round;
        schedule.words[2 * slot] = words[0];
        schedule.words[2 * slot + 1] = words[1];
    }
    explicit_bzero(&k, sizeof k);
    explicit_bzero(&cd, sizeof cd);
}

void desCryptBlock(const DesSchedule& schedule, const uint8_t in[8], uint8_t out[8])
{
    uint64_t block = 0;
    for (int b = 0; b < 8; ++b)
        block = (block << 8) | in[b];
    block = permute(block, c_ip, 64);
    uint32_t l = uint32_t(block >> 32), r = uint32_t(block);
    for (int round = 0; round < 16; ++round) {
        uint32_t next = l ^ feistel(r, schedule.words[2 * round], schedule.words[2 * round + 1]);
        l = r;
        r = next;
    }
    block = permute(uint64_t(r) << 32 | l, c_fp, 64);
    for (int b = 7; b >= 0; --b, block >>= 8)
        out[b] = uint8_t(block);
}
