#include "kv/kvMd5.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t c_padding[64] = { 0x80 };

inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t load32le(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store32le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t fF(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t fG(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t fH(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t fI(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

} // namespace

void kvMd5Init(KvMd5Context* c)
{
    if (!c)
        return;
    c->finished = 0;
    c->bitCount[0] = c->bitCount[1] = 0;
    c->state[0] = 0x67452301;
    c->state[1] = 0xefcdab89;
    c->state[2] = 0x98badcfe;
    c->state[3] = 0x10325476;
    c->hexDigest[0] = '\0';
}

std::unique_ptr<KvMd5Context> kvMd5Create()
{
    std::unique_ptr<KvMd5Context> c(new (std::nothrow) KvMd5Context {});
    kvMd5Init(c.get());
    return c;
}

void kvMd5Transform(KvMd5Context* c, const uint8_t block[64])
{
    uint32_t x[16];
    for (int k = 0; k < 16; ++k)
        x[k] = load32le(block + 4 * k);
    uint32_t a = c->state[0], b = c->state[1], cc = c->state[2], d = c->state[3];

#define MD5_STEP(f, w, xx, y, z, k, s, t) w = xx + rotl(w + f(xx, y, z) + x[k] + t, s)
    MD5_STEP(fF, a, b, cc, d, 0, 7, 0xd76aa478);
    MD5_STEP(fF, d, a, b, cc, 1, 12, 0xe8c7b756);
    MD5_STEP(fF, cc, d, a, b, 2, 17, 0x242070db);
    MD5_STEP(fF, b, cc, d, a, 3, 22, 0xc1bdceee);
    MD5_STEP(fF, a, b, cc, d, 4, 7, 0xf57c0faf);
    MD5_STEP(fF, d, a, b, cc, 5, 12, 0x4787c62a);
    MD5_STEP(fF, cc, d, a, b, 6, 17, 0xa8304613);
    MD5_STEP(fF, b, cc, d, a, 7, 22, 0xfd469501);
    MD5_STEP(fF, a, b, cc, d, 8, 7, 0x698098d8);
    MD5_STEP(fF, d, a, b, cc, 9, 12, 0x8b44f7af);
    MD5_STEP(fF, cc, d, a, b, 10, 17, 0xffff5bb1);
    MD5_STEP(fF, b, cc, d, a, 11, 22, 0x895cd7be);
    MD5_STEP(fF, a, b, cc, d, 12, 7, 0x6b901122);
    MD5_STEP(fF, d, a, b, cc, 13, 12, 0xfd987193);
    MD5_STEP(fF, cc, d, a, b, 14, 17, 0xa679438e);
    MD5_STEP(fF, b, cc, d, a, 15, 22, 0x49b40821);

    MD5_STEP(fG, a, b, cc, d, 1, 5, 0xf61e2562);
    MD5_STEP(fG, d, a, b, cc, 6, 9, 0xc040b340);
    MD5_STEP(fG, cc, d, a, b, 11, 14, 0x265e5a51);
    MD5_STEP(fG, b, cc, d, a, 0, 20, 0xe9b6c7aa);
    MD5_STEP(fG, a, b, cc, d, 5, 5, 0xd62f105d);
    MD5_STEP(fG, d, a, b, cc, 10, 9, 0x02441453);
    MD5_STEP(fG, cc, d, a, b, 15, 14, 0xd8a1e681);
    MD5_STEP(fG, b, cc, d, a, 4, 20, 0xe7d3fbc8);
    MD5_STEP(fG, a, b, cc, d, 9, 5, 0x21e1cde6);
    MD5_STEP(fG, d, a, b, cc, 14, 9, 0xc33707d6);
    MD5_STEP(fG, cc, d, a, b, 3, 14, 0xf4d50d87);
    MD5_STEP(fG, b, cc, d, a, 8, 20, 0x455a14ed);
    MD5_STEP(fG, a, b, cc, d, 13, 5, 0xa9e3e905);
    MD5_STEP(fG, d, a, b, cc, 2, 9, 0xfcefa3f8);
    MD5_STEP(fG, cc, d, a, b, 7, 14, 0x676f02d9);
    MD5_STEP(fG, b, cc, d, a, 12, 20, 0x8d2a4c8a);

    MD5_STEP(fH, a, b, cc, d, 5, 4, 0xfffa3942);
    MD5_STEP(fH, d, a, b, cc, 8, 11, 0x8771f681);
    MD5_STEP(fH, cc, d, a, b, 11, 16, 0x6d9d6122);
    MD5_STEP(fH, b, cc, d, a, 14, 23, 0xfde5380c);
    MD5_STEP(fH, a, b, cc, d, 1, 4, 0xa4beea44);
    MD5_STEP(fH, d, a, b, cc, 4, 11, 0x4bdecfa9);
    MD5_STEP(fH, cc, d, a, b, 7, 16, 0xf6bb4b60);
    MD5_STEP(fH, b, cc, d, a, 10, 23, 0xbebfbc70);
    MD5_STEP(fH, a, b, cc, d, 13, 4, 0x289b7ec6);
    MD5_STEP(fH, d, a, b, cc, 0, 11, 0xeaa127fa);
    MD5_STEP(fH, cc, d, a, b, 3, 16, 0xd4ef3085);
    MD5_STEP(fH, b, cc, d, a, 6, 23, 0x04881d05);
    MD5_STEP(fH, a, b, cc, d, 9, 4, 0xd9d4d039);
    MD5_STEP(fH, d, a, b, cc, 12, 11, 0xe6db99e5);
    MD5_STEP(fH, cc, d, a, b, 15, 16, 0x1fa27cf8);
    MD5_STEP(fH, b, cc, d, a, 2, 23, 0xc4ac5665);

    MD5_STEP(fI, a, b, cc, d, 0, 6, 0xf4292244);
    MD5_STEP(fI, d, a, b, cc, 7, 10, 0x432aff97);
    MD5_STEP(fI, cc, d, a, b, 14, 15, 0xab9423a7);
    MD5_STEP(fI, b, cc, d, a, 5, 21, 0xfc93a039);
    MD5_STEP(fI, a, b, cc, d, 12, 6, 0x655b59c3);
    MD5_STEP(fI, d, a, b, cc, 3, 10, 0x8f0ccc92);
    MD5_STEP(fI, cc, d, a, b, 10, 15, 0xffeff47d);
    MD5_STEP(fI, b, cc, d, a, 1, 21, 0x85845dd1);
    MD5_STEP(fI, a, b, cc, d, 8, 6, 0x6fa87e4f);
    MD5_STEP(fI, d, a, b, cc, 15, 10, 0xfe2ce6e0);
    MD5_STEP(fI, cc, d, a, b, 6, 15, 0xa3014314);
    MD5_STEP(fI, b, cc, d, a, 13, 21, 0x4e0811a1);
    MD5_STEP(fI, a, b, cc, d, 4, 6, 0xf7537e82);
    MD5_STEP(fI, d, a, b, cc, 11, 10, 0xbd3af235);
    MD5_STEP(fI, cc, d, a, b, 2, 15, 0x2ad7d2bb);
    MD5_STEP(fI, b, cc, d, a, 9, 21, 0xeb86d391);
#undef MD5_STEP

    c->state[0] += a;
    c->state[1] += b;
    c->state[2] += cc;
    c->state[3] += d;
    // The words may hold key material (the link digests credentials).
    explicit_bzero(x, sizeof x);
}

void kvMd5Update(KvMd5Context* c, const uint8_t* data, uint32_t length)
{
    if (!c || !data || length == 0)
        return;
    uint32_t used = (c->bitCount[0] >> 3) & 63;
    uint32_t bits = length << 3;
    c->bitCount[0] += bits;
    if (c->bitCount[0] < bits)
        ++c->bitCount[1];
    c->bitCount[1] += length >> 29;

    if (used) {
        uint32_t room = 64 - used;
        if (length < room) {
            std::memcpy(c->block + used, data, length);
            return;
        }
        std::memcpy(c->block + used, data, room);
        kvMd5Transform(c, c->block);
        data += room;
        length -= room;
    }
    for (; length >= 64; data += 64, length -= 64)
        kvMd5Transform(c, data);
    std::memcpy(c->block, data, length);
}

void kvMd5Final(KvMd5Context* c)
{
    if (!c || c->finished)
        return;
    uint8_t count[8];
    store32le(count, c->bitCount[0]);
    store32le(count + 4, c->bitCount[1]);
    uint32_t used = (c->bitCount[0] >> 3) & 63;
    kvMd5Update(c, c_padding, used < 56 ? 56 - used : 120 - used);
    kvMd5Update(c, count, 8);
    for (int k = 0; k < 4; ++k)
        store32le(c->digest + 4 * k, c->state[k]);
    explicit_bzero(c->block, sizeof c->block);
    c->bitCount[0] = c->bitCount[1] = 0;
    c->finished = 1;
}

const char* kvMd5HexDigest(KvMd5Context* c)
{
    if (!c || !c->finished)
        return "";
    static constexpr char hex[] = "0123456789abcdef";
    for (int k = 0; k < 16; ++k) {
        c->hexDigest[2 * k] = hex[c->digest[k] >> 4];
        c->hexDigest[2 * k + 1] = hex[c->digest[k] & 15];
    }
    c->hexDigest[32] = '\0';
    return c->hexDigest;
}

std::unique_ptr<KvMd5Context> kvMd5Buffer(const uint8_t* data, uint32_t length)
{
    std::unique_ptr<KvMd5Context> c = kvMd5Create();
    if (c) {
        kvMd5Update(c.get(), data, length);
        kvMd5Final(c.get());
    }
    return c;
}
