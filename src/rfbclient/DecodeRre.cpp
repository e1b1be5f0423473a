/*
 * Reads a sub-rectangle count and a background pixel, paints the whole rectangle in the background
 * and then the coloured sub-rectangles over it in the order they arrive. Decode only picks
 * two-byte fields; decodeSubrects does the work for either width. The first non-zero result ends
 * both loops and is logged once.
 */
#include "rfbclient/DecodeRre.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbRectWriter.h"
#include "rfbclient/RfbStream.h"
#include "rfbclient/RfbWire.h"

#include <algorithm>
#include <cstddef>

DecodeRre::DecodeRre(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : DecodeRre(buffer, bytesPerPixel, stream, "DecodeRre::Init")
{
}

DecodeRre::DecodeRre(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream, const char* initName)
    : RfbDecoder(buffer, bytesPerPixel, stream)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "%s", initName);
}

int DecodeRre::Decode(int x, int y, int w, int h)
{
    return decodeSubrects(x, y, w, h, 2, "DecodeRre::Decode ERROR %d,%d,%d,%d");
}

int DecodeRre::decodeSubrects(int x, int y, int w, int h, int fieldBytes, const char* errorFormat)
{
    uint8_t word[4];
    const uint32_t count = rfbWire::get32(m_stream->readBytes(word, 4));
    const uint32_t background = readPixel();
    RfbRectWriter frame(m_buffer, x, y, w, h);
    // The stream is checked before the fill, so that a pixel from a failed read is not painted.
    int result = streamFailed() ? 1 : frame.fill(x, y, w, h, background);
    // The sub-rectangles are read a batch at a time; one whose bytes did not
    // all come fails the rectangle, those before it are written.
    const int itemBytes = m_bytesPerPixel + 4 * fieldBytes;
    for (uint32_t done = 0; done < count && result == 0;) {
        // The minimum is taken unsigned, so that even a count above INT_MAX gives a batch that
        // fits m_items; 1000 items are read as 512 and then 488.
        const int batch = int(std::min<uint32_t>(count - done, c_batch));
        // The division drops an item that came only in part: at 12 bytes an item, 30 bytes make 2
        // whole ones and the third fails.
        const int whole = m_stream->readCounted(m_items, batch * itemBytes) / itemBytes;
        for (int i = 0; i < batch && result == 0; ++i) {
            if (i >= whole) {
                result = 1;
                break;
            }
            const uint8_t* item = m_items + size_t(i) * itemBytes;
            const uint32_t colour = pixelAt(item);
            const uint8_t* geometry = item + m_bytesPerPixel;
            int field[4];
            for (int f = 0; f < 4; ++f)
                field[f] = fieldBytes == 2 ? rfbWire::get16(geometry + 2 * f) : geometry[f];
            // A sub-rectangle belongs to its rectangle: one reaching out of
            // it is invalid even where the frame would hold it.
            if (field[0] + field[2] > w || field[1] + field[3] > h) {
                result = 1;
                break;
            }
            // fillInside takes the colour already in stored form and gives no result here; fill
            // takes it as read and can end the loop.
            if (frame.direct())
                frame.fillInside(x + field[0], y + field[1], field[2], field[3], RfbBuffer::stored(colour));
            else
                result = frame.fill(x + field[0], y + field[1], field[2], field[3], colour);
        }
        done += uint32_t(batch);
    }
    if (result != 0)
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, errorFormat, x, y, w, h);
    return result;
}
