// Encoding 0: h rows of w pixels, converted straight into the frame, or one
// row write each for a rectangle that reaches out of it. Its buffers grow to
// the widest rectangle seen (and a block of its rows) and never shrink.
#pragma once

#include "rfbclient/RfbDecoder.h"

#include <vector>

class DecodeRaw : public RfbDecoder {
public:
    DecodeRaw(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    int Decode(int x, int y, int w, int h) override;

private:
    static constexpr int c_blockBytes = 262144;

    std::vector<uint8_t> m_bytes;
    std::vector<uint32_t> m_pixels;
};
