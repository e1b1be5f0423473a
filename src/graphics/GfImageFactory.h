// The software image factory: every GfImage of the program is made by the
// current factory (GfImage::getFactory), so that the platform can put the
// blitter factory in its place without any caller noticing. This one makes
// plain GfImage objects with heap memory from its CStdCMemPool and decodes
// JPEG (libjpeg-turbo) and PNG (libpng 1.6) pictures into them.
//
// Every create variant constructs the image with the same arguments, gives it
// the factory's pool and runs the matching init or load operation; the image
// is returned whatever that operation gave, and the caller judges it by its
// pixels. The decoders serialise on the program's codec locks: one JPEG and
// one PNG decode at a time, a JPEG and a PNG decode in parallel.
#pragma once

#include "graphics/CStdCMemPool.h"
#include "graphics/GfImage.h"

#include <cstdio>
#include <memory>
#include <mutex>

class GfImageFactory {
public:
    GfImageFactory() = default;
    virtual ~GfImageFactory();
    GfImageFactory(const GfImageFactory&) = delete;
    GfImageFactory& operator=(const GfImageFactory&) = delete;

    // The pool of this factory's images, made on the first call.
    virtual IImageMemPool* getMemPool();
    virtual GfImage* create();
    virtual GfImage* create(const GfString& fileName);
    virtual GfImage* create(const GfImage* src);
    virtual GfImage* create(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
        long long expiry, unsigned long group);
    virtual GfImage* create(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
        long long expiry, unsigned long group);
    virtual GfImage* create(size_t size, const char* data, int width, int height, GfImage::ImageFormat format);

    // The decoders: file, when not null, is open at its start and is always
    // closed before they return; otherwise data and size give the picture.
    // A decoder result code; after a failure the image has no pixels.
    virtual int constructJpeg(FILE* file, const char* data, size_t size, GfImage* image);
    virtual int constructPng(FILE* file, const char* data, size_t size, GfImage* image);

private:
    std::once_flag m_poolOnce;
    std::unique_ptr<CStdCMemPool> m_pool;
};
