// The JPEG decoder on arbitrary bytes, from memory (with and without the
// loader's checks) and from a file.
#include "ImageDecodeFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return imagefuzz::quiet();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    imagefuzz::run(data, size, &GfImageFactory::constructJpeg, &GfImage::loadJpegMemory);
    return 0;
}
