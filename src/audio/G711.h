// ITU-T G.711 sample converters of the call audio: 16-bit linear PCM to and
// from A-law and u-law bytes, one byte a sample, bit-exact with the ITU-T
// G.191 reference (shifts and masks, no tables).
#pragma once

#include <cstdint>

namespace G711 {

// Each returns the count, -1 for a null buffer; a count of 0 or less is
// returned unchanged.
int alawEncode(uint8_t* out, const int16_t* in, int count);
int ulawEncode(uint8_t* out, const int16_t* in, int count);
int alawDecode(int16_t* out, const uint8_t* in, int count);
int ulawDecode(int16_t* out, const uint8_t* in, int count);

uint8_t alawFromLinear(int16_t sample);
uint8_t ulawFromLinear(int16_t sample);
int16_t alawToLinear(uint8_t code);
int16_t ulawToLinear(uint8_t code);

} // namespace G711
