// The image factory of the i.MX platform: every image is first tried as a
// blitter image (C2dImage) with its pixels in a blitter surface, and made as a
// plain software image whenever that does not work: the picture is too small
// for blitter memory (below 16384 bytes), too large for the blitter, or the
// blitter has no room. It also holds the blitter versions of the decoders,
// which fill a blitter image's surface and CPU-side copy directly.
//
// The platform installs it with GfImage::setFactory while it is constructed
// and removes it when destroyed; blitter images keep a plain pointer to its
// pool and must not outlive it.
#pragma once

#include "graphics/GfImageFactory.h"

#include <memory>
#include <mutex>

class C2dMemPool;
class C2dImage;

class C2dImageFactory : public GfImageFactory {
public:
    // Blank images wider or higher than this are made in software at once.
    static constexpr int c_maxBlankSide = 2048;

    C2dImageFactory();
    ~C2dImageFactory() override;

    IImageMemPool* getMemPool() override;
    GfImage* create() override;
    GfImage* create(const GfString& fileName) override;
    GfImage* create(const GfImage* src) override;
    GfImage* create(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
        long long expiry, unsigned long group) override;
    GfImage* create(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
        long long expiry, unsigned long group) override;
    GfImage* create(size_t size, const char* data, int width, int height, GfImage::ImageFormat format) override;

    // For a blitter image the blitter decoders; any other image goes to the
    // software factory's.
    int constructJpeg(FILE* file, const char* data, size_t size, GfImage* image) override;
    int constructPng(FILE* file, const char* data, size_t size, GfImage* image) override;

    // The factory of every fallback, made on first need.
    GfImageFactory* softwareFactory();

private:
    // The blitter image of init, or the software one of fallback when init
    // failed.
    template <class Init, class Fallback> GfImage* tryBlitter(C2dImage* image, Init init, Fallback fallback);
    int decodeJpeg(FILE* file, const char* data, size_t size, C2dImage* image);
    int decodePng(FILE* file, const char* data, size_t size, C2dImage* image);

    std::once_flag m_softwareOnce;
    std::unique_ptr<GfImageFactory> m_softwareFactory;
    std::unique_ptr<C2dMemPool> m_c2dPool;
};
