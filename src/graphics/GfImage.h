// The decoded picture of the graphics engine: a rectangle of 32-bit GfRgb
// pixels (straight alpha; bit 0 of blue is the painters' mark, cleared in
// every decoded image) and the facts the painters and caches need about it.
//
// Every image comes from the current image factory (getFactory), which the
// platform may replace by the blitter one; the constructors only leave an
// empty object and the factory then runs the matching init or load operation.
// The blitter image (C2dImage) derives from this class and reaches its pixels
// through the same lockMemBuf, so every operation here that goes through it
// works on both.
//
// The image-cache file: when its RAM cache level evicts an image that may go
// to flash, encodeData writes exactly m_height × m_stride bytes (the rows as
// they lie in memory, no header) to "<flash directory>/<key>" and drops the
// pixels; decodeData reads them back and deletes the file. The geometry stays
// in the object, so the file means nothing without it.
//
// An image has no lock of its own: its owners serialise access (the image
// cache manager's locks, the drawing thread). The decoders serialise on two
// program-wide codec locks, one for JPEG and one for PNG.
#pragma once

#include "base/GfString.h"
#include "graphics/GfCacheNode.h"
#include "graphics/GfPoint.h"
#include "graphics/GfRgb.h"
#include "graphics/IImageMemPool.h"
#include "kv/KvHeld.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class GfImageFactory;
struct KvMutex;

class GfImage : public GfCacheNode {
public:
    enum ImageFormat { Rgb24 = 0 };

    // m_alphaState
    static constexpr int c_opaque = 0;
    static constexpr int c_hasAlpha = 1;
    static constexpr int c_alphaPending = 2;

    // Decoder result codes, shared by both image factories.
    enum DecodeResult {
        c_decodeOk = 0,
        c_decodeCannotOpen = 1,
        c_decodeFileExt = 2,
        c_decodeFileRead = 3,
        c_decodeAllocation = 4,
        c_decodeTooLarge = 5,
        c_decodePngStart = 6,
        c_decodePngData = 7,
        c_decodeJpegStart = 8,
        c_decodeJpegData = 9,
        c_decodeJpegEnd = 10,
        c_decodeMemory = 11,
    };

    // The constructors match the init and load operations and leave the image
    // empty; three keep the cache facts their arguments give.
    GfImage();
    explicit GfImage(const GfString& fileName);
    explicit GfImage(const GfImage* src);
    GfImage(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible, long long expiry,
        unsigned long group);
    GfImage(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
        long long expiry, unsigned long group);
    GfImage(size_t size, const char* data, int width, int height, ImageFormat format);
    ~GfImage() override;

    const char* getName() const override;

    // lockMemBuf () + y × stride, no bounds check; null when the lock fails.
    // The caller calls unlockMemBuf.
    virtual unsigned char* scanLine(int y) const;
    virtual void resolveMarkedPixels();
    virtual void copy(const GfImage* src);
    virtual void fill(GfRgb colour);
    virtual void grey();
    virtual unsigned char* lockMemBuf() const;
    virtual void unlockMemBuf() const;
    // The pixel memory locked for one scope; get() is what lockMemBuf gave.
    using PixelLock = KvHeld<&GfImage::lockMemBuf, &GfImage::unlockMemBuf>;
    virtual uint32_t objectSize() const;
    virtual bool hasAlpha();
    virtual bool hasAlpha(unsigned char* pixels);
    // New pixel memory of that size; the contents are undefined.
    virtual void resize(int width, int height);
    virtual void clearLsbBlue();
    virtual void clearLsbBlue(unsigned char* pixels);
    virtual int prepare(bool synchronous);
    virtual long encodeData(const char* directory);
    virtual long decodeData(const char* directory);
    virtual int init();
    virtual int loadFromFile(const GfString& fileName);
    virtual int init(const GfImage* src);
    virtual int loadFromMemory(int size, const char* data, bool pngFirst, const GfString& name, bool flashEligible,
        long long expiry, unsigned long group);
    virtual int init(int width, int height, int depth, bool flashEligible, GfString name, int param1, int param2,
        long long expiry, unsigned long group);
    virtual int init(size_t size, const char* data, int width, int height, ImageFormat format);
    virtual void checkAlpha();
    virtual void checkAlpha(unsigned char* pixels);
    // Called before a painter writes the pixels: a blitter image withdraws its
    // conversion and takes its surface as stale.
    virtual void beginPixelWrite() { }

    // The current factory, a software one made on first use.
    static GfImageFactory* getFactory();
    // Installs factory, deleting the one it replaces.
    static void setFactory(GfImageFactory* factory);
    // The program's codec locks (GfCodecMutex.h): every JPEG encode and
    // decode, respectively every PNG decode, runs under one of them. They live
    // for the whole process, so no decode can meet a deleted lock.
    static KvMutex* jpegMutex();
    static KvMutex* pngMutex();

    void setAlphaState(int state) { m_alphaState = state; }
    // Empties the fields (not the pixel memory); the first step of every init.
    void reset();
    void attachPixels(
        int stride, int width, int height, int bytesPerPixel, uint32_t cacheSize, void* pixels, int alphaState);
    bool contains(int x, int y) const;
    void setPixel(int x, int y, GfRgb colour);
    GfRgb pixel(int x, int y) const;
    // Whether a touch at point hits the visible shape of the image drawn with
    // its top-left corner at origin.
    bool hitTest(const GfPoint& point, const GfPoint& origin) const;
    static void logError(const GfString& label, int code);
    // The same line for an attempt that a fallback retries (the blitter
    // image before the software one): a warning, not the error a panel logs.
    static void logAttemptError(const GfString& label, int code);

    static int loadJpegFile(const GfString& fileName, GfImage* image);
    static int loadPngFile(const GfString& fileName, GfImage* image);
    static int loadJpegMemory(size_t size, const char* data, GfImage* image);
    static int loadPngMemory(size_t size, const char* data, GfImage* image);

    // The image-cache file of key (a system path): in directory, the flash
    // level's own, or without one in "cache" under the cache root. Each flash
    // level has a directory of its own, so that two caches' images under the
    // same key never share a file.
    static GfString flashFilePath(const char* directory, int32_t key);
    // The platform's cache root, "/opt/qel" before there is a platform.
    static const char* cacheRootDirectory();

    // How encodeData writes the rows (fwrite and a flush by default): the
    // number of bytes that reached the file, with errno set when short. Tests
    // put their own in to emulate a full flash; null restores the default.
    using FlashWriteFn = size_t (*)(const void* data, size_t bytes, FILE* file);
    static FlashWriteFn setFlashWriteFunction(FlashWriteFn write);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getStride() const { return m_stride; }
    int getBytesPerPixel() const { return m_bytesPerPixel; }
    uint32_t getCacheSize() const { return m_cacheSize; }
    int getAlphaState() const { return m_alphaState; }
    bool getHasMarks() const { return m_hasMarks; }
    bool isPrepared() const { return m_prepared; }
    bool hasPixels() const { return m_pixels != nullptr; }
    void* getPixelHandle() const { return m_pixels; }
    const GfString& getFlashFile() const { return m_flashFile; }
    int getParam1() const { return m_param1; }
    int getParam2() const { return m_param2; }
    IImageMemPool* getPool() const { return m_pool; }
    void setPool(IImageMemPool* pool) { m_pool = pool; }

protected:
    friend class GfImageFactory;
    friend class C2dImageFactory;

    // Pixels the image holds in RAM and their bytes (0 without pixels).
    size_t pixelBytes() const { return size_t(m_height) * size_t(m_stride); }
    void releasePixels();
    // Heap-style pixels of width × height (stride width × 4) with the cache
    // size they count for; false, with the out-of-memory print, without.
    bool allocatePixels(int width, int height, const char* where);
    // The same, then locked while write(pixels) fills them: 0, or -1 after
    // the matching print.
    template <class Write> int allocateAndWrite(int width, int height, const char* where, Write write);
    // The flash file is removed with the image that owns it.
    void deleteFlashFile();
    // Whether size bytes at data hold width × height RGB triples (logged when
    // not); width and height are positive.
    static bool rawDataCovers(size_t size, const char* data, int width, int height);
    // The data of the raw init as pixels: one GfRgb 0xFFRRGGBB per triple.
    void writeRgbRows(const char* data, unsigned char* pixels) const;
    // keepSniffedCodes: a sniffed file that fails as JPEG keeps that code
    // (the blitter image's rule) instead of becoming "File Ext".
    int loadFileResult(const GfString& fileName, bool keepSniffedCodes);
    int loadMemoryResult(int size, const char* data, bool pngFirst);

    bool m_hasMarks = false;
    int m_alphaState = c_alphaPending;
    uint32_t m_cacheSize = 0;
    int m_bytesPerPixel = 0;
    int m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    void* m_pixels = nullptr;
    GfString m_name;
    GfString m_flashFile;
    int m_param1 = 0;
    int m_param2 = 0;
    // Shared with the blitter's conversion workers (C2dImage).
    std::atomic<bool> m_prepared { false };
    IImageMemPool* m_pool = nullptr;
};
