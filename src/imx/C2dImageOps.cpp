// C2dImage: the pixel operations, copies, initialisation and loads, and the
// move to flash and back. Each that changes or frees pixels first makes sure
// no conversion runs (cancelConversion) and leaves the surface stale.
#include "imx/C2dImage.h"

#include "base/Logger.h"
#include "imx/C2dInterface.h"
#include "kv/kvFile.h"
#include "kv/kvSysRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void C2dImage::fill(GfRgb colour)
{
    cancelConversion();
    GfImage::fill(colour);
    m_prepared = false;
}

void C2dImage::beginPixelWrite()
{
    cancelConversion();
    m_prepared = false;
}

void C2dImage::grey()
{
    cancelConversion();
    m_prepared = false;
    GfImage::grey();
}

void C2dImage::clearLsbBlue()
{
    cancelConversion();
    m_prepared = false;
    GfImage::clearLsbBlue();
}

void C2dImage::clearLsbBlue(unsigned char* pixels)
{
    cancelConversion();
    m_prepared = false;
    GfImage::clearLsbBlue(pixels);
}

// The colours of marked pixels stay: the conversion premultiplies them.
void C2dImage::resolveMarkedPixels()
{
    if (!m_pixels)
        return;
    cancelConversion();
    m_hasMarks = false;
    m_prepared = false;
    if (m_cpuPixels)
        GfImage::clearLsbBlue(m_cpuPixels);
}

void C2dImage::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    releaseAll();
    reset();
    if (width > 0 && height > 0)
        allocateSurface(width, height, "virtual void C2dImage::resize(int, int)");
}

void C2dImage::copy(const GfImage* src)
{
    if (!src || src == this)
        return;
    cancelConversion();
    const auto* other = dynamic_cast<const C2dImage*>(src);
    if (!other) {
        // Through the CPU-side copy; the surface needs converting afterwards.
        GfImage::copy(src);
        m_prepared = false;
        startConversion();
        return;
    }
    if (other->m_pixels && other->m_width > 0 && other->m_height > 0) {
        if (m_width != other->m_width || m_height != other->m_height)
            resize(other->m_width, other->m_height);
        if (m_pixels) {
            m_alphaState = other->m_alphaState;
            m_hasMarks = other->m_hasMarks;
            C2dRect all { 0, 0, m_width, m_height };
            void* from = other->m_pixels;
            void* to = m_pixels;
            C2dInterface::getInstance()->drawBlit(
                &from, &all, &to, &all, &all, 0, 255, C2D_ALPHA_BLEND_NONE, nullptr, nullptr);
        }
    }
    if (other->m_cpuPixels && other->m_width > 0 && other->m_height > 0 && m_cpuPixels) {
        size_t bytes = std::min(pixelBytes(), other->pixelBytes());
        std::memcpy(m_cpuPixels, other->m_cpuPixels, bytes);
    }
    m_prepared = other->m_prepared.load();
    if (!m_prepared)
        startConversion();
}

int C2dImage::init(const GfImage* src)
{
    static const char* const c_where = "virtual int C2dImage::init(const GfImage*)";
    releaseAll();
    reset();
    if (!src)
        return 0;
    m_name = src->getName();
    if (!src->hasPixels() || src->getWidth() <= 0 || src->getHeight() <= 0)
        return 0;
    // A software source gets the same surface and CPU-side copy as a blitter
    // one, so that its pixels have somewhere to go.
    if (!allocateSurface(src->getWidth(), src->getHeight(), c_where))
        return -1;
    copy(src);
    return 0;
}

int C2dImage::init(int width, int height, int, bool, GfString name, int param1, int param2, long long, unsigned long)
{
    static const char* const c_where
        = "virtual int C2dImage::init(int, int, int, bool, GfString, int, int, long long int, long unsigned int)";
    releaseAll();
    reset();
    m_name = name;
    m_param1 = param1;
    m_param2 = param2;
    if (width <= 0 || height <= 0)
        return 0;
    if (!allocateSurface(width, height, c_where))
        return -1;
    fill(0);
    return 0;
}

int C2dImage::init(size_t size, const char* data, int width, int height, ImageFormat format)
{
    static const char* const c_where
        = "virtual int C2dImage::init(size_t, const char*, int, int, GfImage::ImageFormat)";
    releaseAll();
    reset();
    if (format != Rgb24) {
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Warn, "GfImage::init Unsupported image format [%d]", int(format));
        return -1;
    }
    if (width <= 0 || height <= 0)
        return 0;
    if (!rawDataCovers(size, data, width, height))
        return -1;
    if (!allocateSurface(width, height, c_where))
        return -1;
    void* surface = m_pixels;
    C2dSurfaceLock mapping(*C2dInterface::getInstance(), &surface);
    if (!mapping.locked() || !mapping.host()) {
        Logger::Instance()->Print("!!! %s memory pointer invalid !!!\n", c_where);
        // Given back before the surface goes.
        mapping.release();
        releaseAll();
        reset();
        return -1;
    }
    // Opaque pixels need no premultiplying: both copies are final.
    writeRgbRows(data, static_cast<unsigned char*>(mapping.host()));
    writeRgbRows(data, m_cpuPixels);
    mapping.release();
    startConversion();
    return 0;
}

int C2dImage::loadFromFile(const GfString& fileName)
{
    releaseAll();
    reset();
    m_name = fileName;
    int result = loadFileResult(fileName, true);
    if (result != c_decodeOk) {
        // The factory makes a software image of the file whenever this fails
        // (a picture too small for blitter memory among others); that load
        // reports a file that does not decode.
        logAttemptError(fileName, result);
        return -1;
    }
    return finishLoad();
}

int C2dImage::loadFromMemory(
    int size, const char* data, bool pngFirst, const GfString& name, bool, long long, unsigned long)
{
    releaseAll();
    reset();
    m_name = name;
    if (loadMemoryResult(size, data, pngFirst) != c_decodeOk)
        return -1;
    return finishLoad();
}

// A JPEG decode leaves both copies final (marks clear, surface current); a
// PNG one only the CPU-side copy, whose marks go and whose surface follows.
int C2dImage::finishLoad()
{
    if (!m_prepared) {
        clearLsbBlue(m_cpuPixels);
        startConversion();
    }
    return 0;
}

long C2dImage::encodeData(const char* directory)
{
    cancelConversion();
    if (!m_cpuPixels) {
        Logger::Instance()->Print(
            "!!! %s Error locking memory !!!\n", "virtual const long int C2dImage::encodeData(const char*)");
        return 0;
    }
    long written = GfImage::encodeData(directory); // the CPU-side copy, and the surface goes back
    if (written > 0) {
        freeCpuPixels();
        m_prepared = false;
    }
    return written;
}

long C2dImage::decodeData(const char*)
{
    static const char* const c_where = "virtual const long int C2dImage::decodeData(const char*)";
    Logger* log = Logger::Instance();
    log->Log(LogCat::Graphic, LogLevel::Warn, "C2dImage::decodeData About to read image data from flash");
    FILE* file = m_flashFile.empty() ? nullptr : std::fopen(kvSysPath(m_flashFile).c_str(), "rb");
    if (!file) {
        log->Log(LogCat::Graphic, LogLevel::Error,
            "C2dImage::decodeData Error opening file [%s] nameSize[%d] fp[0x%08x] errno[%s]", m_flashFile.c_str(),
            static_cast<int>(m_flashFile.size()), 0, strerror(errno));
        return 0;
    }
    releaseAll();
    C2dSurfaceDef def {};
    m_pixels = m_pool ? m_pool->Alloc(m_width, m_height, m_bytesPerPixel, &def) : nullptr;
    if (!m_pixels) {
        log->Log(LogCat::Graphic, LogLevel::Error, "!!! %s malloc() out of C2d memory !!!\n", c_where);
        std::fclose(file);
        return 0;
    }
    size_t due = size_t(def.stride) * def.height;
    m_cpuPixels = static_cast<unsigned char*>(std::malloc(due));
    m_prepared = false;
    if (!m_cpuPixels) {
        releasePixels();
        log->Log(LogCat::Graphic, LogLevel::Error, "!!! %s malloc() out of heap memory !!!\n", c_where);
        std::fclose(file);
        return 0;
    }
    size_t got = std::fread(m_cpuPixels, 1, due, file);
    std::fclose(file);
    if (got != due) {
        log->Log(LogCat::Graphic, LogLevel::Error,
            "C2dImage::decodeData Error reading from flash cache [%s], read [%d] of [%d] bytes", m_flashFile.c_str(),
            static_cast<int>(got), static_cast<int>(due));
        releaseAll();
        return 0;
    }
    m_stride = static_cast<int>(def.stride);
    deleteFlashFile();
    startConversion();
    return static_cast<long>(m_cacheSize);
}
