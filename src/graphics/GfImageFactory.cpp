/*
 * Builds GfImage objects on one shared memory pool and decodes JPEG and PNG input into their
 * pixels, four bytes each. Every create overload constructs the image, hands it the pool and only
 * then runs the matching init or load, so the pool is in place before pixels are needed. The two
 * decoders hold their codec's lock throughout and report a GfImage decode code. They differ in
 * when the image takes over the pixel buffer, and so in how a failure is cleaned up.
 */
#include "graphics/GfImageFactory.h"

#include "base/Logger.h"
#include "graphics/GfCodecLock.h"
#include "graphics/GfJpegDecoder.h"
#include "graphics/GfPngDecoder.h"

#include <utility>

namespace {

// The arguments go to the constructor as lvalues, not forwarded, because the create overloads use
// the same values again for init or load.
template <class... Args> GfImage* made(IImageMemPool* pool, Args&&... args)
{
    auto* image = new GfImage(args...);
    image->setPool(pool);
    return image;
}

// Row y of a heap image.
struct HeapRows {
    unsigned char* pixels;
    size_t stride;
};

// The row number is widened before the multiplication, so the offset is computed in size_t. With a
// stride of 400, row 3 starts at byte 1200.
unsigned char* heapRow(void* context, int y)
{
    auto* rows = static_cast<HeapRows*>(context);
    return rows->pixels + size_t(y) * rows->stride;
}

} // namespace

GfImageFactory::~GfImageFactory() = default;

IImageMemPool* GfImageFactory::getMemPool()
{
    // Concurrent first callers wait here until one of them has made the pool. Images get the plain
    // pointer, so the factory must outlive their use of it.
    std::call_once(m_poolOnce, [this] { m_pool = std::make_unique<CStdCMemPool>(); });
    return m_pool.get();
}

GfImage* GfImageFactory::create()
{
    GfImage* image = made(getMemPool());
    image->init();
    return image;
}

GfImage* GfImageFactory::create(const GfString& fileName)
{
    GfImage* image = made(getMemPool(), fileName);
    // No outcome is passed on: the caller gets an image object even if the load fails.
    image->loadFromFile(fileName);
    return image;
}

GfImage* GfImageFactory::create(const GfImage* src)
{
    GfImage* image = made(getMemPool(), src);
    image->init(src);
    return image;
}

GfImage* GfImageFactory::create(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
    long long expiry, unsigned long group)
{
    GfImage* image = made(getMemPool(), size, data, pngFirst, name, flashEligible, expiry, group);
    image->loadFromMemory(size, data, pngFirst, name, flashEligible, expiry, group);
    return image;
}

GfImage* GfImageFactory::create(int width, int height, int depth, bool flashEligible, GfString name, int param1,
    int param2, long long expiry, unsigned long group)
{
    GfImage* image = made(getMemPool(), width, height, depth, flashEligible, name, param1, param2, expiry, group);
    // The name may be moved only here, after the constructor has read it.
    image->init(width, height, depth, flashEligible, std::move(name), param1, param2, expiry, group);
    return image;
}

GfImage* GfImageFactory::create(size_t size, const char* data, int width, int height, GfImage::ImageFormat format)
{
    GfImage* image = made(getMemPool(), size, data, width, height, format);
    image->init(size, data, width, height, format);
    return image;
}

int GfImageFactory::constructJpeg(FILE* file, const char* data, size_t size, GfImage* image)
{
    static const char* const c_where
        = "virtual int GfImageFactory::constructJpeg(FILE*, const char*, size_t, GfImage*)";
    GfCodecLock lock(GfCodecLock::Jpeg, file);
    if (!image)
        return GfImage::c_decodeMemory;
    if (!image->getPool())
        image->setPool(getMemPool());
    GfJpegDecoder jpeg;
    int result = jpeg.open(file, data, size);
    if (result != GfImage::c_decodeOk)
        return result;
    int width = jpeg.width();
    int height = jpeg.height();
    void* pixels = image->getPool()->Alloc(width, height, 4, nullptr);
    if (!pixels) {
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", c_where);
        return GfImage::c_decodeAllocation;
    }
    // A picture 100 wide and 50 high has a stride of 400 and takes 20000 bytes.
    HeapRows rows { static_cast<unsigned char*>(pixels), size_t(width) * 4 };
    result = jpeg.readRows(heapRow, nullptr, &rows);
    if (result != GfImage::c_decodeOk) {
        // The image does not own the buffer yet, so it must be freed by hand before the reset.
        image->getPool()->Free(pixels);
        image->reset();
        return result;
    }
    image->attachPixels(
        width * 4, width, height, 4, image->objectSize() + uint32_t(height) * width * 4, pixels, GfImage::c_opaque);
    return GfImage::c_decodeOk;
}

int GfImageFactory::constructPng(FILE* file, const char* data, size_t size, GfImage* image)
{
    static const char* const c_where = "virtual int GfImageFactory::constructPng(FILE*, const char*, size_t, GfImage*)";
    GfCodecLock lock(GfCodecLock::Png, file);
    if (!image)
        return GfImage::c_decodeMemory;
    if (!image->getPool())
        image->setPool(getMemPool());
    GfPngDecoder png;
    int result = png.open(file, data, size);
    if (result != GfImage::c_decodeOk)
        return result;
    int width = static_cast<int>(png.width());
    int height = static_cast<int>(png.height());
    void* pixels = image->getPool()->Alloc(width, height, 4, nullptr);
    if (!pixels) {
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", c_where);
        return GfImage::c_decodeAllocation;
    }
    // Unlike the JPEG path, the buffer is attached before decoding, so later failures reset the
    // image and must not free the pixels themselves. The alpha state stays pending at this point.
    image->attachPixels(width * 4, width, height, 4, image->objectSize() + 4u * uint32_t(height) * width, pixels,
        GfImage::c_alphaPending);
    GfImage::PixelLock rows(*image);
    if (!rows.get()) {
        Logger::Instance()->Print("!!! %s memory pointer invalid !!!\n", c_where);
        image->reset();
        return GfImage::c_decodeAllocation;
    }
    result = png.read(rows.get(), size_t(image->getStride()));
    // The pixel lock is given up before a failed decode resets the image, so the reset does not
    // run with the pixels still locked.
    rows.release();
    if (result != GfImage::c_decodeOk)
        image->reset();
    return result;
}
