// What both image decoder fuzz targets share: the input as an exact-size heap
// block (a read past it is an AddressSanitizer error), decoded from memory and
// through a FILE over the same bytes, with the decoded pixels read back.
#pragma once

#include "base/Logger.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfJpegDecoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace imagefuzz {

using Decode = int (GfImageFactory::*)(FILE*, const char*, size_t, GfImage*);

inline int quiet()
{
    // Every other input is broken: the decoders' log lines would cost more
    // than the decoding. The JPEG pauses are for the panel's other threads.
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Graphic), 0);
    GfJpegDecoder::setPauses(false);
    return 0;
}

// Reads every pixel of a decoded image, so that a short row would show.
inline uint32_t touch(GfImage& image)
{
    uint32_t sum = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        const unsigned char* row = image.scanLine(y);
        for (int x = 0; x < image.getWidth() * 4; ++x)
            sum += row[x];
    }
    image.checkAlpha();
    return sum;
}

inline void run(const uint8_t* data, size_t size, Decode decode, int (*loadMemory)(size_t, const char*, GfImage*))
{
    static std::atomic<uint32_t> sink; // keeps the pixel reads alive
    std::unique_ptr<char[]> block(new char[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    GfImageFactory* factory = GfImage::getFactory();

    GfImage checked;
    checked.setPool(factory->getMemPool());
    if (loadMemory(size, block.get(), &checked) == GfImage::c_decodeOk)
        sink = touch(checked);

    GfImage direct;
    direct.setPool(factory->getMemPool());
    if (size && (factory->*decode)(nullptr, block.get(), size, &direct) == GfImage::c_decodeOk)
        sink = touch(direct);

    if (FILE* file = size ? fmemopen(block.get(), size, "rb") : nullptr) {
        GfImage fromFile;
        fromFile.setPool(factory->getMemPool());
        if ((factory->*decode)(file, nullptr, 0, &fromFile) == GfImage::c_decodeOk)
            sink = touch(fromFile);
    }
}

} // namespace imagefuzz
