// Base64 (RFC 4648 standard alphabet, '=' padding) of the operating-system
// layer, on zero-terminated text: the control link carries the panel's user
// name and password in this form.
#pragma once

#include <cstdint>

// Encodes n bytes (1, 2, else 3) into four characters, padded; returns the
// number of significant characters (2, 3 or 4).
uint32_t kvBase64EncodeQuantum(char out[4], const uint8_t* in, uint32_t n);
// Encodes text up to its zero, padded and terminated; returns 4 * ceil(len / 3).
// out needs that many bytes plus one.
uint32_t kvBase64Encode(char* out, const char* text);
// As kvBase64Encode without padding (out needs the same room); returns the
// length written.
uint32_t kvBase64EncodeLen(char* out, const char* text);
// 0..63 for an alphabet character, -1 for '=', -2 for anything else.
int kvBase64DecodeChar(char c);
// Decodes text up to its zero in groups of four (a short last group is padded)
// and terminates the output; out needs 3 * ceil(len / 4) + 1 bytes. Returns the
// output's length as text, so decoded data ends at its first zero byte. A group
// that does not start with two alphabet characters is rejected with a logged
// error: decoding stops there and the output holds the groups before it.
uint32_t kvBase64Decode(uint8_t* out, const char* text);
