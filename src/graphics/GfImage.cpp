/*
 * Allocates, fills, copies and frees the pixel memory of a picture in RAM, and holds the one
 * factory that makes such pictures. The init operations here start with reset, which gives old
 * pixels back to the pool, then get new memory and write the rows under a PixelLock. Width, height
 * and stride are set only once the memory is there, so a failed allocation leaves an image of 0 ×
 * 0. The constructors allocate nothing, so an object has no pixels until an init, a load or
 * attachPixels has run.
 */
#include "graphics/GfImage.h"

#include "base/Logger.h"
#include "graphics/GfCodecMutex.h"
#include "graphics/GfImageFactory.h"
#include "kv/KvMutex.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<GfImageFactory*> g_factory { nullptr };
std::mutex g_factoryMutex; // creation and replacement of the factory only

} // namespace

GfImage::GfImage() = default;

GfImage::GfImage(const GfString&) { }

// Takes over only the cache facts of src; the name and the pixels come with init(src). A null src
// gives a plain empty image.
GfImage::GfImage(const GfImage* src)
{
    if (!src)
        return;
    m_key = src->m_key;
    m_size = src->m_size;
    m_nvEligible = src->m_nvEligible;
    m_expireTime = src->m_expireTime;
    m_group = src->m_group;
}

GfImage::GfImage(int, const char*, bool, const GfString&, bool flashEligible, long long expiry, unsigned long group)
{
    m_nvEligible = flashEligible;
    m_expireTime = expiry;
    m_group = static_cast<uint32_t>(group);
}

GfImage::GfImage(int, int, int, bool flashEligible, GfString, int, int, long long expiry, unsigned long group)
{
    m_nvEligible = flashEligible;
    m_expireTime = expiry;
    m_group = static_cast<uint32_t>(group);
}

GfImage::GfImage(size_t, const char*, int, int, ImageFormat) { }

GfImage::~GfImage()
{
    releasePixels();
    deleteFlashFile();
}

const char* GfImage::getName() const
{
    return m_name.c_str();
}

GfImageFactory* GfImage::getFactory()
{
    if (GfImageFactory* f = g_factory.load())
        return f;
    // Two threads may both have found no factory above; looking again under the mutex lets only
    // one of them create it.
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (!g_factory.load())
        g_factory.store(new GfImageFactory);
    return g_factory.load();
}

// Takes ownership of factory. With null the next getFactory creates a software one.
void GfImage::setFactory(GfImageFactory* factory)
{
    GfImageFactory* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        // Installing the current factory a second time must change nothing, or the delete below
        // would destroy the one still installed.
        if (g_factory.load() == factory)
            return;
        old = g_factory.exchange(factory);
    }
    delete old;
}

KvMutex* GfImage::jpegMutex()
{
    return g_jpgMutex;
}

KvMutex* GfImage::pngMutex()
{
    return g_pngMutex;
}

// The name, the pool, the flash file and the cache facts (key, group, expiry) survive a reset; the
// cache size falls back to that of the bare object.
void GfImage::reset()
{
    // Pixels go back to their pool rather than being forgotten: a reset image
    // never leaks what it held.
    releasePixels();
    m_alphaState = c_alphaPending;
    m_hasMarks = false;
    m_bytesPerPixel = 0;
    m_stride = 0;
    m_width = 0;
    m_height = 0;
    m_cacheSize = objectSize();
    m_param1 = 0;
    m_param2 = 0;
}

// The image owns pixels from here on and later frees them through m_pool, so they must come from
// that pool. They must not be the buffer the image already holds, which is released first.
void GfImage::attachPixels(
    int stride, int width, int height, int bytesPerPixel, uint32_t cacheSize, void* pixels, int alphaState)
{
    releasePixels();
    m_stride = stride;
    m_width = width;
    m_height = height;
    m_bytesPerPixel = bytesPerPixel;
    m_cacheSize = cacheSize;
    m_pixels = pixels;
    m_alphaState = alphaState;
}

// Free goes to the pool set at this moment, so the pool must not be exchanged while pixels are
// held. Clearing the pointer keeps a second call from freeing twice.
void GfImage::releasePixels()
{
    if (m_pixels && m_pool)
        m_pool->Free(m_pixels);
    m_pixels = nullptr;
}

unsigned char* GfImage::scanLine(int y) const
{
    unsigned char* p = lockMemBuf();
    return p ? p + ptrdiff_t(y) * m_stride : nullptr;
}

unsigned char* GfImage::lockMemBuf() const
{
    return static_cast<unsigned char*>(m_pixels);
}

void GfImage::unlockMemBuf() const { }

uint32_t GfImage::objectSize() const
{
    return sizeof(GfImage);
}

int GfImage::prepare(bool)
{
    m_prepared = true;
    return 0;
}

int GfImage::init()
{
    reset();
    return 0;
}

// An unchanged size keeps the pixels and what they show. A width or height of zero or less leaves
// the image empty, and a failed allocation is only printed, so callers have to check hasPixels.
void GfImage::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    reset();
    if (width > 0 && height > 0)
        allocatePixels(width, height, "virtual void GfImage::resize(int, int)");
}

// Overwrites m_pixels without freeing it, so callers reset first. A missing pool counts as out of
// memory. For 100 × 50 the stride is 400 and the cache size is the object's plus 20000 bytes.
bool GfImage::allocatePixels(int width, int height, const char* where)
{
    m_bytesPerPixel = 4;
    m_pixels = m_pool ? m_pool->Alloc(width, height, 4, nullptr) : nullptr;
    if (!m_pixels) {
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", where);
        m_bytesPerPixel = 0;
        return false;
    }
    m_width = width;
    m_height = height;
    m_stride = 4 * width;
    m_cacheSize = objectSize() + uint32_t(height) * m_stride;
    return true;
}

template <class Write> int GfImage::allocateAndWrite(int width, int height, const char* where, Write write)
{
    if (!allocatePixels(width, height, where))
        return -1;
    PixelLock pixels(*this);
    if (!pixels.get()) {
        Logger::Instance()->Print("!!! %s Error locking memory !!!\n", where);
        return -1;
    }
    write(pixels.get());
    return 0;
}

// src must not be this image, because reset would free the pixels to be copied. A null or empty
// src gives an empty image and still returns 0; only a failed allocation returns -1.
int GfImage::init(const GfImage* src)
{
    static const char* const c_where = "virtual int GfImage::init(const GfImage*)";
    reset();
    if (!src)
        return 0;
    m_name = src->m_name;
    PixelLock from(*src);
    if (!from.get())
        return 0;
    if (src->m_width <= 0 || src->m_height <= 0)
        return 0;
    m_bytesPerPixel = src->m_bytesPerPixel;
    m_pixels = m_pool ? m_pool->Alloc(src->m_width, src->m_height, src->m_bytesPerPixel, nullptr) : nullptr;
    if (!m_pixels) {
        Logger::Instance()->Print("!!! %s malloc() out of memory !!!\n", c_where);
        m_bytesPerPixel = 0;
        return -1;
    }
    m_width = src->m_width;
    m_height = src->m_height;
    m_cacheSize = src->m_cacheSize;
    // The stride is worked out anew, not taken from src, whose rows may be laid out differently.
    m_stride = m_width * m_bytesPerPixel;
    copy(src);
    return 0;
}

// The pixels start as zero, which is transparent black. The depth is ignored, as pixels have 4
// bytes here, and a size of zero or less succeeds with no pixels but with the name and parameters
// kept.
int GfImage::init(int width, int height, int, bool, GfString name, int param1, int param2, long long, unsigned long)
{
    static const char* const c_where
        = "virtual int GfImage::init(int, int, int, bool, GfString, int, int, long long int, long unsigned int)";
    reset();
    m_name = name;
    m_param1 = param1;
    m_param2 = param2;
    if (width <= 0 || height <= 0)
        return 0;
    return allocateAndWrite(width, height, c_where, [this](unsigned char* p) { std::memset(p, 0, pixelBytes()); });
}

int GfImage::init(size_t size, const char* data, int width, int height, ImageFormat)
{
    static const char* const c_where = "virtual int GfImage::init(size_t, const char*, int, int, GfImage::ImageFormat)";
    reset();
    if (width <= 0 || height <= 0)
        return 0;
    if (!rawDataCovers(size, data, width, height))
        return -1;
    return allocateAndWrite(width, height, c_where, [this, data](unsigned char* p) { writeRgbRows(data, p); });
}

// Dividing instead of multiplying width × height × 3 avoids overflow. For 2 × 2 pixels 12 bytes
// give 12 / 3 / 2 = 2 rows, which is enough; 11 bytes give 1 and are refused. Null data is refused
// too.
bool GfImage::rawDataCovers(size_t size, const char* data, int width, int height)
{
    // The data comes from outside (video snapshots, remote pictures): never
    // read past what the caller says it holds.
    if (data && size / 3 / size_t(width) >= size_t(height))
        return true;
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
        "GfImage::init raw data of %zu bytes is short of %dx%d RGB pixels", size, width, height);
    return false;
}

// The source triples follow each other without padding between rows, while the target steps by
// m_stride. The bytes 10, 20, 30 become 0xFF0A141E, fully opaque.
void GfImage::writeRgbRows(const char* data, unsigned char* pixels) const
{
    const auto* rgb = reinterpret_cast<const unsigned char*>(data);
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<GfRgb*>(pixels + ptrdiff_t(y) * m_stride);
        for (int x = 0; x < m_width; ++x, rgb += 3)
            row[x] = 0xFF000000u | (GfRgb(rgb[0]) << 16) | (GfRgb(rgb[1]) << 8) | rgb[2];
    }
}

bool GfImage::contains(int x, int y) const
{
    return m_pixels && x >= 0 && x < m_width && y >= 0 && y < m_height;
}

// A point outside the image, or an image without pixels, is silently ignored.
void GfImage::setPixel(int x, int y, GfRgb colour)
{
    if (!contains(x, y))
        return;
    PixelLock pixels(*this);
    if (!pixels.get()) {
        Logger::Instance()->Print("!!! %s Error locking memory !!!\n", "void GfImage::setPixel(int, int, GfRgb)");
        return;
    }
    std::memcpy(pixels.get() + ptrdiff_t(y) * m_stride + ptrdiff_t(x) * m_bytesPerPixel, &colour, sizeof colour);
}

// Returns 0 outside the image or without pixels, which a caller cannot tell from a transparent
// black pixel.
GfRgb GfImage::pixel(int x, int y) const
{
    if (!contains(x, y))
        return 0;
    PixelLock pixels(*this);
    if (!pixels.get()) {
        Logger::Instance()->Print("!!! %s Error locking memory !!!\n", "GfRgb GfImage::pixel(int, int) const");
        return 0;
    }
    GfRgb colour;
    // With a stride of 400 and 4 bytes per pixel, the point (3, 2) lies at byte 2 × 400 + 3 × 4 =
    // 812.
    std::memcpy(&colour, pixels.get() + ptrdiff_t(y) * m_stride + ptrdiff_t(x) * m_bytesPerPixel, sizeof colour);
    return colour;
}
