/*
 * Makes each picture as a blitter image first and turns to the software factory when that image's
 * initialisation fails. Every create goes through tryBlitter, which hands the image the shared
 * pool, runs its init and replaces it on failure. The load inits may come back here through
 * constructJpeg and constructPng, which decode straight into a C2dImage's memory under a codec
 * lock. A JPEG is opaque, so its rows fill both copies and the surface is current at once. A PNG
 * fills only the CPU-side copy and leaves the surface to a later conversion.
 */
#include "imx/C2dImageFactory.h"

#include "base/Logger.h"
#include "graphics/GfCodecLock.h"
#include "graphics/GfJpegDecoder.h"
#include "graphics/GfPngDecoder.h"
#include "imx/C2dImage.h"
#include "imx/C2dInterface.h"
#include "imx/C2dMemPool.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// A decoded row goes into the CPU-side copy and from there, mark cleared, into
// the mapped surface: opaque pixels need no premultiplying, so both are final.
struct BothCopies {
    // Both pointers address row 0 and share one stride, that of the surface, so the CPU-side copy
    // can later be converted or copied row for row.
    unsigned char* surface;
    unsigned char* cpu;
    size_t stride;
};

// Hands the decoder the place of row y in the CPU-side copy, so that decoding needs no row buffer
// of its own. With a stride of 800, row 3 starts at byte 2400.
unsigned char* cpuRow(void* context, int y)
{
    auto* rows = static_cast<BothCopies*>(context);
    return rows->cpu + size_t(y) * rows->stride;
}

// Called with a row that cpuRow handed out, once it is decoded. Bit 0 of a pixel is the mark, so
// 0xFF102031 becomes 0xFF102030 in both copies. The cleared value is stored back into the CPU-side
// copy first, which keeps the two identical.
void copyToSurface(void* context, int y, unsigned char* row, int width)
{
    auto* rows = static_cast<BothCopies*>(context);
    auto* cpu = reinterpret_cast<GfRgb*>(row);
    auto* surface = reinterpret_cast<GfRgb*>(rows->surface + size_t(y) * rows->stride);
    for (int x = 0; x < width; ++x) {
        cpu[x] &= ~GfRgb(1);
        surface[x] = cpu[x];
    }
}

} // namespace

C2dImageFactory::C2dImageFactory()
    : m_c2dPool(std::make_unique<C2dMemPool>())
{
}

// Defined here because the header only forward-declares C2dMemPool, and unique_ptr needs the
// complete type to delete it.
C2dImageFactory::~C2dImageFactory() = default;

// The factory keeps ownership; the caller must not delete the pool or use it after the factory is
// gone.
IImageMemPool* C2dImageFactory::getMemPool()
{
    return m_c2dPool.get();
}

// call_once lets several threads ask at the same time and still get one factory. The pointer stays
// owned by this object.
GfImageFactory* C2dImageFactory::softwareFactory()
{
    std::call_once(m_softwareOnce, [this] { m_softwareFactory = std::make_unique<GfImageFactory>(); });
    return m_softwareFactory.get();
}

// The pool must be set before init runs, because init takes the surface from it. A result other
// than 0 deletes the blitter image, and fallback builds a new one from the same arguments, so init
// must leave those arguments usable.
template <class Init, class Fallback>
GfImage* C2dImageFactory::tryBlitter(C2dImage* image, Init init, Fallback fallback)
{
    image->setPool(m_c2dPool.get());
    if (init(image) == 0)
        return image;
    delete image;
    return fallback(softwareFactory());
}

GfImage* C2dImageFactory::create()
{
    return tryBlitter(
        new C2dImage, [](C2dImage* i) { return i->init(); }, [](GfImageFactory* f) { return f->create(); });
}

GfImage* C2dImageFactory::create(const GfString& fileName)
{
    return tryBlitter(
        new C2dImage(fileName), [&](C2dImage* i) { return i->loadFromFile(fileName); },
        [&](GfImageFactory* f) { return f->create(fileName); });
}

GfImage* C2dImageFactory::create(const GfImage* src)
{
    return tryBlitter(
        new C2dImage(src), [&](C2dImage* i) { return i->init(src); },
        [&](GfImageFactory* f) { return f->create(src); });
}

GfImage* C2dImageFactory::create(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
    long long expiry, unsigned long group)
{
    return tryBlitter(
        new C2dImage(size, data, pngFirst, name, flashEligible, expiry, group),
        [&](C2dImage* i) { return i->loadFromMemory(size, data, pngFirst, name, flashEligible, expiry, group); },
        [&](GfImageFactory* f) { return f->create(size, data, pngFirst, name, flashEligible, expiry, group); });
}

GfImage* C2dImageFactory::create(int width, int height, int depth, bool flashEligible, GfString name, int param1,
    int param2, long long expiry, unsigned long group)
{
    // Either side alone decides: 2048 x 2048 is still tried on the blitter, 2049 x 10 is not. No
    // C2dImage is made for such a size.
    if (width > c_maxBlankSide || height > c_maxBlankSide) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "Requested image is too large for C2D. Reverting to software rendering");
        return softwareFactory()->create(
            width, height, depth, flashEligible, std::move(name), param1, param2, expiry, group);
    }
    // The name is copied here and not moved, since the constructor, init and possibly the fallback
    // each need it. The early return above can move it because nothing uses it afterwards.
    return tryBlitter(
        new C2dImage(width, height, depth, flashEligible, name, param1, param2, expiry, group),
        [&](C2dImage* i) { return i->init(width, height, depth, flashEligible, name, param1, param2, expiry, group); },
        [&](GfImageFactory* f) {
            return f->create(width, height, depth, flashEligible, name, param1, param2, expiry, group);
        });
}

GfImage* C2dImageFactory::create(size_t size, const char* data, int width, int height, GfImage::ImageFormat format)
{
    return tryBlitter(
        new C2dImage(size, data, width, height, format),
        [&](C2dImage* i) { return i->init(size, data, width, height, format); },
        [&](GfImageFactory* f) { return f->create(size, data, width, height, format); });
}

int C2dImageFactory::constructJpeg(FILE* file, const char* data, size_t size, GfImage* image)
{
    // A software image also gets here while this factory is installed; it has no surface to fill,
    // so its decode is passed on before the lock below is taken.
    auto* blitter = dynamic_cast<C2dImage*>(image);
    if (!blitter)
        return softwareFactory()->constructJpeg(file, data, size, image);
    GfCodecLock lock(GfCodecLock::Jpeg, file);
    return decodeJpeg(file, data, size, blitter);
}

int C2dImageFactory::constructPng(FILE* file, const char* data, size_t size, GfImage* image)
{
    auto* blitter = dynamic_cast<C2dImage*>(image);
    if (!blitter)
        return softwareFactory()->constructPng(file, data, size, image);
    GfCodecLock lock(GfCodecLock::Png, file);
    return decodePng(file, data, size, blitter);
}

// Opening and allocating come first, so a bad header or a full pool returns with the image's
// pixels untouched. The surface belongs to this method until attachPixels; each failure before
// that must free it by hand.
int C2dImageFactory::decodeJpeg(FILE* file, const char* data, size_t size, C2dImage* image)
{
    static const char* const c_where
        = "virtual int C2dImageFactory::constructJpeg(FILE*, const char*, size_t, GfImage*)";
    GfJpegDecoder jpeg;
    int result = jpeg.open(file, data, size);
    if (result != GfImage::c_decodeOk)
        return result;
    // An image that was given no pool still gets its surface from the factory's.
    IImageMemPool* pool = image->getPool() ? image->getPool() : m_c2dPool.get();
    C2dSurfaceDef def {};
    void* surface = pool->Alloc(jpeg.width(), jpeg.height(), 4, &def);
    if (!surface) {
        // A small image is the software factory's, and the pool said so.
        if (C2dMemPool::takes(jpeg.width(), jpeg.height(), 4))
            Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", c_where);
        return GfImage::c_decodeAllocation;
    }
    // A worker may still be reading the old CPU-side copy, so it has to be stopped before that
    // memory is freed.
    image->cancelConversion();
    image->freeCpuPixels();
    size_t bytes = size_t(def.stride) * def.height;
    image->m_cpuPixels = static_cast<unsigned char*>(std::malloc(bytes));
    std::optional<C2dSurfaceLock> mapping;
    // Mapped only when the heap copy exists, so one branch below handles a failed malloc and a
    // failed lock alike. The optional allows the mapping to end before the function does.
    if (image->m_cpuPixels)
        mapping.emplace(*C2dInterface::getInstance(), &surface);
    if (!mapping || !mapping->locked() || !mapping->host()) {
        Logger::Instance()->Print("!!! %s memory pointer invalid !!!\n", c_where);
        // Given back before the surface goes.
        mapping.reset();
        pool->Free(surface);
        image->freeCpuPixels();
        return GfImage::c_decodeMemory;
    }
    BothCopies rows { static_cast<unsigned char*>(mapping->host()), image->m_cpuPixels, def.stride };
    result = jpeg.readRows(cpuRow, copyToSurface, &rows);
    // The mapping ends here for both outcomes: before the surface is freed on an error and before
    // the image takes it over on success.
    mapping.reset();
    if (result != GfImage::c_decodeOk) {
        pool->Free(surface);
        image->freeCpuPixels();
        image->reset();
        return result;
    }
    int stride = static_cast<int>(def.stride);
    // The size handed over is the object's own plus the surface bytes: 100 rows with a stride of
    // 800 add 80000.
    image->attachPixels(stride, jpeg.width(), jpeg.height(), 4, image->objectSize() + uint32_t(jpeg.height()) * stride,
        surface, GfImage::c_opaque);
    // The surface already holds the final pixels, so finishLoad skips both mark clearing and
    // conversion.
    image->m_prepared = true;
    return GfImage::c_decodeOk;
}

// Unlike the JPEG path this never maps the surface: pixels with alpha must be premultiplied first,
// which is the conversion's work. The surface is only reserved and attached here.
int C2dImageFactory::decodePng(FILE* file, const char* data, size_t size, C2dImage* image)
{
    static const char* const c_where
        = "virtual int C2dImageFactory::constructPng(FILE*, const char*, size_t, GfImage*)";
    GfPngDecoder png;
    int result = png.open(file, data, size);
    if (result != GfImage::c_decodeOk)
        return result;
    IImageMemPool* pool = image->getPool() ? image->getPool() : m_c2dPool.get();
    C2dSurfaceDef def {};
    void* surface = pool->Alloc(png.width(), png.height(), 4, &def);
    if (!surface) {
        if (C2dMemPool::takes(png.width(), png.height(), 4))
            Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", c_where);
        return GfImage::c_decodeAllocation;
    }
    image->cancelConversion();
    image->freeCpuPixels();
    int stride = static_cast<int>(def.stride);
    image->attachPixels(stride, int(def.width), int(def.height), 4, image->objectSize() + def.height * def.stride,
        surface, GfImage::c_alphaPending);
    // Tells finishLoad to clear the marks and start the conversion that fills the surface.
    image->m_prepared = false;
    image->m_cpuPixels = static_cast<unsigned char*>(std::malloc(size_t(def.stride) * def.height));
    if (!image->m_cpuPixels) {
        Logger::Instance()->Print("!!! %s memory pointer invalid !!!\n", c_where);
        image->reset();
        return GfImage::c_decodeAllocation;
    }
    // Rows are written with the surface's stride, so the CPU-side copy has the layout the
    // conversion expects.
    result = png.read(image->m_cpuPixels, def.stride);
    if (result != GfImage::c_decodeOk) {
        image->freeCpuPixels();
        image->reset();
    }
    return result;
}
