#include "rfbclient/DecodeCopy.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbStream.h"
#include "rfbclient/RfbWire.h"

DecodeCopy::DecodeCopy(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : RfbDecoder(buffer, bytesPerPixel, stream)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "DecodeCopy::Init");
}

int DecodeCopy::Decode(int x, int y, int w, int h)
{
    uint8_t source[4];
    m_stream->readBytes(source, 4);
    if (streamFailed())
        return 1;
    return m_buffer->copyRect(x, y, w, h, rfbWire::get16(source), rfbWire::get16(source + 2));
}
