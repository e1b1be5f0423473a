// Encoding 5, Hextile: 16 x 16 tiles, each raw or a background with
// sub-rectangles that must lie inside their tile. Background and foreground
// start at 0 for each rectangle and carry over from tile to tile.
#pragma once

#include "rfbclient/RfbDecoder.h"
#include "rfbclient/RfbRectWriter.h"

class DecodeHextile : public RfbDecoder {
public:
    DecodeHextile(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    int Decode(int x, int y, int w, int h) override;

private:
    int decodeTile(RfbRectWriter& frame, int x, int y, int w, int h, uint32_t& background, uint32_t& foreground);

    uint32_t m_tile[16 * 16] = {};
    uint8_t m_work[16 * 16 * 4] = {};
    // Up to 255 sub-rectangles of a pixel and two bytes each.
    uint8_t m_subrects[255 * (4 + 2)] = {};
};
