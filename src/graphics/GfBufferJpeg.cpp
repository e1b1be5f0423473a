// GfBuffer::saveAsJpeg: the libjpeg compressor on a buffer's pixel rows.
#include "graphics/GfBuffer.h"

#include "base/Logger.h"
#include "graphics/GfCodecMutex.h"
#include "kv/KvFileReplacer.h"
#include "kv/KvMutex.h"

#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <source_location>
#include <string>
#include <unistd.h>

namespace {

struct JpegErrorManager {
    jpeg_error_mgr standard;
    std::jmp_buf back;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->back, 1);
}

// Silences the library's warnings and its message on the way out; the
// failure is logged by the caller.
void jpegOutputMessage(j_common_ptr) { }

// Hands the compressed bytes to the replacement of the file in blocks.
struct ReplacerDestination {
    jpeg_destination_mgr manager;
    KvFileReplacer* out;
    JOCTET block[4096];
};

void initReplacerDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<ReplacerDestination*>(compressor->dest);
    destination->manager.next_output_byte = destination->block;
    destination->manager.free_in_buffer = sizeof destination->block;
}

// A failed write is kept by the replacer, whose commit then fails.
boolean emptyReplacerDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<ReplacerDestination*>(compressor->dest);
    destination->out->write(destination->block, sizeof destination->block);
    initReplacerDestination(compressor);
    return TRUE;
}

void termReplacerDestination(j_compress_ptr compressor)
{
    auto* destination = reinterpret_cast<ReplacerDestination*>(compressor->dest);
    destination->out->write(destination->block, sizeof destination->block - destination->manager.free_in_buffer);
}

// The encoder proper, with C resources only in its own frame: a longjmp out
// of libjpeg must not skip a destructor. Writes to out; the caller commits it.
int encode(KvFileReplacer& out, const unsigned char* pixels, int width, int height, int stride)
{
    jpeg_compress_struct compressor;
    JpegErrorManager errors;
    ReplacerDestination destination;
    unsigned char* volatile row = nullptr;
    volatile bool created = false;

    compressor.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = jpegErrorExit;
    errors.standard.output_message = jpegOutputMessage;
    if (setjmp(errors.back) != 0) {
        // errno may well be 0 after a library error (an empty image): a
        // failure must never read as success.
        int error = errno != 0 ? errno : EIO;
        if (created)
            jpeg_destroy_compress(&compressor);
        std::free(row);
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "GfBuffer::saveAsJpeg ERROR (%d) %s", error, std::strerror(error));
        return error;
    }

    errno = 0;
    jpeg_create_compress(&compressor);
    created = true;
    destination.manager.init_destination = initReplacerDestination;
    destination.manager.empty_output_buffer = emptyReplacerDestination;
    destination.manager.term_destination = termReplacerDestination;
    destination.out = &out;
    compressor.dest = &destination.manager;
    compressor.image_width = static_cast<JDIMENSION>(width > 0 ? width : 0);
    compressor.image_height = static_cast<JDIMENSION>(height > 0 ? height : 0);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_start_compress(&compressor, TRUE);

    row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * 3 + 1));
    if (row == nullptr) {
        errno = ENOMEM;
        (*compressor.err->error_exit)(reinterpret_cast<j_common_ptr>(&compressor));
    }
    while (compressor.next_scanline < compressor.image_height) {
        const unsigned char* src = pixels + static_cast<std::size_t>(stride) * compressor.next_scanline;
        unsigned char* out = row;
        for (int x = 0; x < width; ++x, src += 4, out += 3) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
        }
        JSAMPROW rows[1] = { row };
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    created = false;
    std::free(row);
    row = nullptr;
    return 0;
}

int saveAsJpegTo(const char* path, const unsigned char* pixels, int width, int height, int stride)
{
    KvFileReplacer out(path);
    if (!out.ok()) {
        int error = errno;
        Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
            "GfBuffer::saveAsJpeg Could not open file for write (%d) %s", error, std::strerror(error));
        return 1;
    }
    int result = encode(out, pixels, width, height, stride);
    if (result == 0 && !out.commit(0644)) {
        result = errno != 0 ? errno : EIO;
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "GfBuffer::saveAsJpeg ERROR (%d) %s", result, std::strerror(result));
    }
    return result;
}

} // namespace

int GfBuffer::saveAsJpeg(const char* path, unsigned char* pixels) const
{
    if (path == nullptr)
        return 1;
    // Written beside the target and renamed, so a reader never sees half a
    // picture and a failure leaves the old file as it was.
    const std::source_location here = std::source_location::current();
    KvMutexLocker lock(
        g_jpgMutex, here.file_name(), static_cast<int>(here.line()), here.function_name(), "GfBuffer::saveAsJpeg");
    if (pixels == nullptr && byteCount() > 0) {
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "GfBuffer::saveAsJpeg ERROR (%d) %s", EFAULT, "no pixel memory");
        return EFAULT;
    }
    return saveAsJpegTo(path, pixels, m_width, m_height, m_stride);
}
