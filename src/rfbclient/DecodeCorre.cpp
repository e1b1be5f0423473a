#include "rfbclient/DecodeCorre.h"

DecodeCorre::DecodeCorre(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : DecodeRre(buffer, bytesPerPixel, stream, "DecodeCorre::Init")
{
}

int DecodeCorre::Decode(int x, int y, int w, int h)
{
    return decodeSubrects(x, y, w, h, 1, "DecodeCorre::Decode ERROR %d,%d,%d,%d");
}
