// Loading GfImage from JPEG or PNG data: the choice of decoder by extension or
// content, the checks of memory input, and the report of decoder results.
#include "graphics/GfImage.h"

#include "base/Logger.h"
#include "graphics/GfImageFactory.h"
#include "kv/kvRegularFile.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

#include <unistd.h>

namespace {

// Memory input of seven bytes or fewer is no picture.
constexpr size_t c_minMemory = 8;
// The JPEG end-of-image marker must lie within this many bytes of the end.
constexpr size_t c_endMarkerWindow = 2047;
// Bad pictures remembered as already logged; more start the list again.
constexpr size_t c_reportedFiles = 1024;

GfString lowerExtension(const GfString& name)
{
    if (name.size() <= 3)
        return {};
    GfString ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool startsJpeg(const unsigned char* p)
{
    return p[0] == 0xFF && p[1] == 0xD8;
}

FILE* openImageFile(const GfString& fileName)
{
    const int fd = kvOpenRegularFile(kvSysPath(fileName).c_str());
    if (fd < 0) {
        if (errno == EINVAL)
            Logger::Instance()->Log(
                LogCat::Graphic, LogLevel::Error, "GfImage %s is not a regular file", fileName.c_str());
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

void logDecodeError(const GfString& label, int code, int level)
{
    static const char* const c_messages[] = {
        nullptr,
        nullptr,
        "GfImage Error File Ext: %s",
        "GfImage Error File Read: %s",
        "GfImage Error Allocation: %s",
        "GfImage Error Too Large: %s",
        "GfImage Error Png Start: %s",
        "GfImage Error Png Data: %s",
        "GfImage Error Jpeg Start: %s",
        "GfImage Error Jpeg Data: %s",
        "GfImage Error Jpeg End: %s",
        "GfImage Error Memory: %s",
    };
    if (code < GfImage::c_decodeFileExt || code > GfImage::c_decodeMemory)
        return;
    Logger::Instance()->Log(LogCat::Graphic, level, c_messages[code], label.c_str());
}

} // namespace

// A picture that does not decode is logged at a level a panel shows by
// default, once per file: a page asks for its pictures again on every state
// and redraw. Only a first guess at the kind of memory input, which the
// other decoder may still read, is a mere warning.
void GfImage::logError(const GfString& label, int code)
{
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    bool first;
    {
        std::lock_guard lock(mutex);
        if (reported.size() >= c_reportedFiles)
            reported.clear();
        first = reported.insert(std::string(label.data(), label.size()) + '\n' + std::to_string(code)).second;
    }
    logDecodeError(label, code, first ? LogLevel::Error : LogLevel::Diag);
}

void GfImage::logAttemptError(const GfString& label, int code)
{
    logDecodeError(label, code, LogLevel::Warn);
}

int GfImage::loadJpegFile(const GfString& fileName, GfImage* image)
{
    FILE* file = openImageFile(fileName);
    if (!file)
        return c_decodeCannotOpen;
    unsigned char start[2];
    if (std::fread(start, 1, 2, file) != 2) {
        std::fclose(file);
        return c_decodeCannotOpen;
    }
    if (!startsJpeg(start)) {
        std::fclose(file);
        return c_decodeJpegStart;
    }
    std::rewind(file);
    return getFactory()->constructJpeg(file, nullptr, 0, image);
}

int GfImage::loadPngFile(const GfString& fileName, GfImage* image)
{
    FILE* file = openImageFile(fileName);
    if (!file)
        return c_decodeCannotOpen;
    return getFactory()->constructPng(file, nullptr, 0, image);
}

int GfImage::loadPngMemory(size_t size, const char* data, GfImage* image)
{
    if (!data || size < c_minMemory || !image)
        return c_decodeMemory;
    return getFactory()->constructPng(nullptr, data, size, image);
}

int GfImage::loadJpegMemory(size_t size, const char* data, GfImage* image)
{
    if (!data || size < c_minMemory || !image)
        return c_decodeMemory;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (!startsJpeg(p))
        return c_decodeJpegStart;
    size_t lowest = size > c_endMarkerWindow + 1 ? size - c_endMarkerWindow : 1;
    bool ended = false;
    for (size_t i = size - 2; i >= lowest && !ended; --i)
        ended = p[i] == 0xFF && p[i + 1] == 0xD9;
    if (!ended)
        return c_decodeJpegEnd;
    return getFactory()->constructJpeg(nullptr, data, size, image);
}

// The decoder result of fileName: an explicit ".png" or ".jpg" is taken at its
// word; any other name is sniffed, JPEG first.
int GfImage::loadFileResult(const GfString& fileName, bool keepSniffedCodes)
{
    GfString ext = lowerExtension(fileName);
    if (ext == ".png")
        return loadPngFile(fileName, this);
    if (ext == ".jpg")
        return loadJpegFile(fileName, this);
    int result = loadJpegFile(fileName, this);
    if (result == c_decodeJpegStart) {
        result = loadPngFile(fileName, this);
        if (result > c_decodeCannotOpen)
            result = c_decodeFileExt;
    } else if (result > c_decodeCannotOpen && !keepSniffedCodes) {
        result = c_decodeFileExt;
    }
    return result;
}

int GfImage::loadFromFile(const GfString& fileName)
{
    reset();
    m_name = fileName;
    int result = loadFileResult(fileName, false);
    if (result == c_decodeOk) {
        clearLsbBlue();
        return 0;
    }
    logError(fileName, result);
    return -1;
}

// The decoder result of data, in the order pngFirst asks, logging a failed
// first attempt; the second runs only when the first found no signature of
// its kind.
int GfImage::loadMemoryResult(int size, const char* data, bool pngFirst)
{
    static const GfString c_pngLabel("PNG from memory");
    static const GfString c_jpegLabel("JPEG from memory");
    size_t bytes = size > 0 ? size_t(size) : 0;
    auto png = [&] { return loadPngMemory(bytes, data, this); };
    auto jpeg = [&] { return loadJpegMemory(bytes, data, this); };
    int result = pngFirst ? png() : jpeg();
    if (result == c_decodeOk)
        return result;
    const bool otherKind = result == (pngFirst ? c_decodePngStart : c_decodeJpegStart);
    logDecodeError(pngFirst ? c_pngLabel : c_jpegLabel, result, otherKind ? LogLevel::Warn : LogLevel::Error);
    if (!otherKind)
        return result;
    result = pngFirst ? jpeg() : png();
    if (result != c_decodeOk)
        logError(pngFirst ? c_jpegLabel : c_pngLabel, result);
    return result;
}

int GfImage::loadFromMemory(
    int size, const char* data, bool pngFirst, const GfString& name, bool, long long, unsigned long)
{
    reset();
    m_name = name;
    if (loadMemoryResult(size, data, pngFirst) != c_decodeOk)
        return -1;
    clearLsbBlue();
    return 0;
}
