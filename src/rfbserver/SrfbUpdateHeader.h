// The framebuffer-update message header of one rectangle, shared by the
// encoders: type 0, one rectangle, its place and size, the encoding.
#pragma once

#include "graphics/GfRect.h"

#include <cstdint>

enum : int32_t { c_SrfbEncodingRaw = 0, c_SrfbEncodingHextile = 5, c_SrfbEncodingZrle = 16 };
enum : uint32_t { c_SrfbUpdateHeaderSize = 16 };

// Writes the 16 header bytes at out.
void srfbWriteUpdateHeader(uint8_t* out, const GfRect& rect, int32_t encoding);
// Appends a 16- or 32-bit big-endian number.
inline uint8_t* srfbPut16(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
    return out + 2;
}
inline uint8_t* srfbPut32(uint8_t* out, uint32_t v)
{
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
    return out + 4;
}
// The log line of a full-width update: "<name> sz=..K  cm=..K (w,h)".
void srfbLogFullWidth(const char* name, const GfRect& rect, uint32_t bitsPerPixel, uint32_t bytesSent);
