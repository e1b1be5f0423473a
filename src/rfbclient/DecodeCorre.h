// Encoding 4, CoRRE: RRE with one byte for each sub-rectangle field.
#pragma once

#include "rfbclient/DecodeRre.h"

class DecodeCorre : public DecodeRre {
public:
    DecodeCorre(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    int Decode(int x, int y, int w, int h) override;
};
