// Encoding 1, CopyRect: the source position, then an overlap-safe copy
// inside the frame; a source or destination outside it fails.
#pragma once

#include "rfbclient/RfbDecoder.h"

class DecodeCopy : public RfbDecoder {
public:
    DecodeCopy(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    int Decode(int x, int y, int w, int h) override;
};
