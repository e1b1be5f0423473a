// The image-cache file of GfImage: the pixel rows of an image moved to flash.
#include "graphics/GfImage.h"

#include "base/Logger.h"
#include "kv/kvFile.h"
#include "kv/kvFs.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Used when there is no PHAL object or when it reports no cache root of its own.
constexpr const char* c_defaultCacheRoot = "/opt/qel";

// The default write function. Returning 0 after a failed flush makes the count differ from the
// bytes due, so encodeData takes its failure path although fwrite accepted everything.
size_t plainWrite(const void* data, size_t bytes, FILE* file)
{
    size_t written = std::fwrite(data, 1, bytes, file);
    // What the stream still buffers fails only at the flush: count it.
    if (written == bytes && std::fflush(file) != 0)
        return 0;
    return written;
}

std::atomic<GfImage::FlashWriteFn> g_flashWrite { plainWrite };

} // namespace

// A null argument puts plainWrite back. The function replaced is returned, so a caller can restore
// it later.
GfImage::FlashWriteFn GfImage::setFlashWriteFunction(FlashWriteFn write)
{
    return g_flashWrite.exchange(write ? write : plainWrite);
}

const char* GfImage::cacheRootDirectory()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const char* root = phal ? phal->getCacheRootDirectory() : nullptr;
    return root ? root : c_defaultCacheRoot;
}

// With key 5, "/a" and "/a/" both give "/a/5". A null or empty directory gives "/opt/qel/cache/5"
// when the default root applies.
GfString GfImage::flashFilePath(const char* directory, int32_t key)
{
    char path[255];
    if (directory && *directory) {
        size_t n = std::strlen(directory);
        const char* slash = directory[n - 1] == '/' ? "" : "/";
        snprintf(path, sizeof path, "%s%s%ld", directory, slash, static_cast<long>(key));
    } else {
        snprintf(path, sizeof path, "%s/cache/%ld", cacheRootDirectory(), static_cast<long>(key));
    }
    return GfString(path);
}

// Clearing the name marks the image as having no cache file, so a second call does nothing.
void GfImage::deleteFlashFile()
{
    if (m_flashFile.empty())
        return;
    kvFileDelete(m_flashFile.c_str());
    m_flashFile.clear();
}

// Moves the pixels out of memory: on success the file holds them, m_flashFile names it and the
// byte count is returned. Each failure returns 0 with m_flashFile unchanged and the pixels still
// in memory.
long GfImage::encodeData(const char* directory)
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Graphic, LogLevel::Warn, "GfImage::encodeData About to write image data to flash");
    GfString path = flashFilePath(directory, m_key);
    FILE* file = std::fopen(kvSysPath(path).c_str(), "w+b");
    if (!file) {
        // Saved at once, because the logging calls may change errno.
        int error = errno;
        log->Log(LogCat::Graphic, LogLevel::Error, "GfImage::encodeData Error [0x%08x : %s] opening file [%s]", error,
            strerror(error), path.c_str());
        return 0;
    }
    PixelLock pixels(*this);
    if (!pixels.get()) {
        log->Print("!!! %s Error locking memory !!!\n", "virtual const long int GfImage::encodeData(const char*)");
        std::fclose(file);
        return 0;
    }
    size_t due = pixelBytes();
    // Cleared so that a short write which sets no errno is not reported with a stale code such as
    // ENOSPC.
    errno = 0;
    size_t written = g_flashWrite.load()(pixels.get(), due, file);
    // Taken before fclose, which may overwrite it.
    int error = errno;
    std::fclose(file);
    pixels.release();
    if (written != due) {
        if (error == ENOSPC)
            log->Log(LogCat::Graphic, LogLevel::Warn,
                "GfImage::encodeData DISK FULL ERROR writing [%s]-%d bytes (%lld bytes free)", path.c_str(),
                static_cast<int>(due), static_cast<long long>(kvUserFreeSpaceGet()));
        else
            log->Log(LogCat::Graphic, LogLevel::Error,
                "GfImage::encodeData Error [0x%08x : %s] writing to flash cache [%s], wrote [%d] of [%d] bytes", error,
                strerror(error), path.c_str(), static_cast<int>(written), static_cast<int>(due));
        // The half-written file is of no use to anyone.
        kvFileDelete(path.c_str());
        return 0;
    }
    // Reached only after a full write, so the pixels are given up only once the file can replace
    // them.
    m_flashFile = path;
    releasePixels();
    return static_cast<long>(written);
}

// The inverse of encodeData. The directory argument is ignored, since m_flashFile already holds
// the full path. Success returns m_cacheSize, not the number of bytes read.
long GfImage::decodeData(const char*)
{
    static const char* const c_where = "virtual const long int GfImage::decodeData(const char*)";
    Logger* log = Logger::Instance();
    log->Log(LogCat::Graphic, LogLevel::Warn, "GfImage::decodeData About to read image data from flash");
    FILE* file = m_flashFile.empty() ? nullptr : std::fopen(kvSysPath(m_flashFile).c_str(), "rb");
    if (!file) {
        log->Log(LogCat::Graphic, LogLevel::Error,
            "GfImage::decodeData Error opening file [%s] nameSize[%d] fp[0x%08x] errno[%s]", m_flashFile.c_str(),
            static_cast<int>(m_flashFile.size()), 0, strerror(errno));
        return 0;
    }
    m_pixels = m_pool ? m_pool->Alloc(m_width, m_height, m_bytesPerPixel, nullptr) : nullptr;
    if (!m_pixels) {
        log->Print("!!! %s malloc() out of memory !!!\n", c_where);
        std::fclose(file);
        return 0;
    }
    // Locked only now, because the lock works on the m_pixels just allocated.
    PixelLock pixels(*this);
    if (!pixels.get()) {
        log->Print("!!! %s Error locking memory !!!\n", c_where);
        std::fclose(file);
        releasePixels();
        return 0;
    }
    size_t due = pixelBytes();
    size_t got = std::fread(pixels.get(), 1, due, file);
    pixels.release();
    std::fclose(file);
    if (got != due) {
        log->Log(LogCat::Graphic, LogLevel::Error,
            "GfImage::decodeData Error reading from flash cache [%s], read [%d] of [%d] bytes", m_flashFile.c_str(),
            static_cast<int>(got), static_cast<int>(due));
        // The partly filled buffer is dropped but the file and its name stay, so a later call can
        // try again.
        releasePixels();
        return 0;
    }
    // The file goes only after a complete read; until then it is the one full copy of the pixels.
    deleteFlashFile();
    return static_cast<long>(m_cacheSize);
}
