/*
 * Converts between 16-bit linear samples and G.711 bytes by arithmetic on each sample alone, with
 * no state kept between calls. The buffer functions hand convert a lambda that runs the matching
 * single-sample converter, so both forms give the same values.
 */
#include "audio/G711.h"

namespace G711 {

namespace {

    // The segment of a magnitude: the number of times it can be halved before it
    // fits the 5-bit (A-law) or mantissa range, limited to 7.
    int segmentOf(int magnitude, int floor)
    {
        int segment = 0;
        for (int v = magnitude >> floor; v != 0 && segment < 8; v >>= 1)
            ++segment;
        return segment;
    }

    template <typename Convert> int convert(const void* in, void* out, int count, Convert&& one)
    {
        if (in == nullptr || out == nullptr)
            return -1;
        for (int i = 0; i < count; ++i)
            one(i);
        return count;
    }

} // namespace

uint8_t alawFromLinear(int16_t sample)
{
    // 13-bit scale; a negative sample's magnitude is its ones' complement.
    int ix = sample < 0 ? (~sample) >> 4 : sample >> 4;
    // Magnitudes above 15 become a 3-bit exponent and a 4-bit mantissa. Sample 1000: 1000 >> 4 =
    // 62, halved once to 31 with exponent 2, then 31 - 16 + (2 << 4) = 47; with the sign bit and
    // the 0x55 toggle the byte is 0xFA.
    if (ix > 15) {
        int exponent = 1;
        while (ix > 16 + 15) {
            ix >>= 1;
            ++exponent;
        }
        ix -= 16;
        ix += exponent << 4;
    }
    if (sample >= 0)
        ix |= 0x80;
    return static_cast<uint8_t>(ix ^ 0x55);
}

int16_t alawToLinear(uint8_t code)
{
    int ix = code ^ 0x55;
    ix &= 0x7F;
    const int exponent = ix >> 4;
    int mantissa = ix & 0x0F;
    if (exponent > 0)
        mantissa += 16;
    // Half-step reconstruction.
    mantissa = (mantissa << 4) + 0x08;
    if (exponent > 1)
        mantissa <<= exponent - 1;
    // The 0x55 toggle leaves bit 7 alone, so the sign is read from the raw code. 0xFA has exponent
    // 2 and mantissa 31: 31 * 16 + 8 = 504, doubled to 1008.
    return static_cast<int16_t>(code > 127 ? mantissa : -mantissa);
}

uint8_t ulawFromLinear(int16_t sample)
{
    // 14-bit magnitude (ones' complement for negatives) plus the bias of 33.
    const int absno = sample < 0 ? ((~sample) >> 2) + 33 : (sample >> 2) + 33;
    const int limited = absno > 0x1FFF ? 0x1FFF : absno;
    // The bias keeps limited at 33 or more and the cap gives 0x1FFF >> 6 = 127, so the segment
    // stays within 0 to 7. Sample 0 has segment 0, high 7 and low 0, which makes the byte 0xFF.
    const int segment = segmentOf(limited, 6);
    const int high = 7 - segment;
    const int low = (limited >> (segment + 1)) & 0x0F;
    int code = (high << 4) | (0x0F - low);
    if (sample >= 0)
        code |= 0x80;
    return static_cast<uint8_t>(code & 0xFF);
}

int16_t ulawToLinear(uint8_t code)
{
    const int sign = code < 0x80 ? -1 : 1;
    const int mantissa = ~code;
    const int exponent = (mantissa >> 4) & 0x07;
    const int segment = exponent + 1;
    const int step = 4 << segment;
    // Code 0x80 has exponent 7 and step 1024: 16384 + 15360 + 512 - 132 = 32124, the largest
    // value.
    const int value = (0x80 << exponent) + step * (mantissa & 0x0F) + step / 2 - 4 * 33;
    return static_cast<int16_t>(sign * value);
}

int alawEncode(uint8_t* out, const int16_t* in, int count)
{
    return convert(in, out, count, [&](int i) { out[i] = alawFromLinear(in[i]); });
}

int ulawEncode(uint8_t* out, const int16_t* in, int count)
{
    return convert(in, out, count, [&](int i) { out[i] = ulawFromLinear(in[i]); });
}

int alawDecode(int16_t* out, const uint8_t* in, int count)
{
    return convert(in, out, count, [&](int i) { out[i] = alawToLinear(in[i]); });
}

int ulawDecode(int16_t* out, const uint8_t* in, int count)
{
    return convert(in, out, count, [&](int i) { out[i] = ulawToLinear(in[i]); });
}

} // namespace G711
