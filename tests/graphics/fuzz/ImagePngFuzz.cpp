// The PNG decoder on arbitrary bytes, from memory and from a file.
#include "ImageDecodeFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return imagefuzz::quiet();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    imagefuzz::run(data, size, &GfImageFactory::constructPng, &GfImage::loadPngMemory);
    return 0;
}
