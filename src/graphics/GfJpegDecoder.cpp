/*
 * Drives libjpeg through a fixed order of calls: open installs the hooks and lets start read the
 * header, readRows lets scan deliver the rows, and close destroys the decompressor. Two flags
 * record how far this got, so readRows refuses to run before a successful open and close fits any
 * stage. The file stays the caller's to close.
 */
#include "graphics/GfJpegDecoder.h"

#include "graphics/GfImage.h"
#include "kv/kvTask.h"

#include <jerror.h>

#include <atomic>
#include <cstring>

namespace {

// The library's own allocations for one picture (a progressive 1920 × 1920
// picture needs about 22 MB of coefficients).
constexpr long c_maxMemory = 64L * 1024 * 1024;
// More scans than any real encoder writes: beyond this a picture is hostile.
constexpr int c_maxScans = 500;

std::atomic<bool> g_pauses { true };

// The cast holds because pub is the first member of ErrorManager. The library requires that this
// handler does not return.
[[noreturn]] void my_error_exit(j_common_ptr info)
{
    auto* error = reinterpret_cast<GfJpegDecoder::ErrorManager*>(info->err);
    std::longjmp(error->jump, 1);
}

// The library calls this during its work. Scan 501 raises an ordinary fatal error, so the decode
// ends through my_error_exit.
void limitScans(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > c_maxScans) {
        info->err->msg_code = JERR_BAD_PROGRESSION;
        (*info->err->error_exit)(info);
    }
}

} // namespace

void GfJpegDecoder::setPauses(bool on)
{
    g_pauses.store(on);
}

GfJpegDecoder::GfJpegDecoder()
{
    std::memset(&m_info, 0, sizeof m_info);
    std::memset(&m_error, 0, sizeof m_error);
    std::memset(&m_progress, 0, sizeof m_progress);
}

int GfJpegDecoder::open(FILE* file, const char* data, size_t size)
{
    m_info.err = jpeg_std_error(&m_error.pub);
    // Installed before start, because creating the decompressor can already fail through this
    // handler.
    m_error.pub.error_exit = my_error_exit;
    m_progress.progress_monitor = limitScans;
    if (!file && !data)
        return GfImage::c_decodeJpegData;
    return start(file, data, size);
}

int GfJpegDecoder::start(FILE* file, const char* data, size_t size)
{
    if (setjmp(m_error.jump))
        return GfImage::c_decodeJpegData;
    // Set before the call, so that close also cleans up after a jump out of the creation itself.
    m_created = true;
    jpeg_create_decompress(&m_info);
    m_info.mem->max_memory_to_use = c_maxMemory;
    m_info.progress = &m_progress;
    if (file)
        jpeg_stdio_src(&m_info, file);
    else
        jpeg_mem_src(&m_info, reinterpret_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&m_info, TRUE);
    // Before the library sizes its buffers for the picture.
    if (m_info.image_width > c_maxDimension || m_info.image_height > c_maxDimension)
        return GfImage::c_decodeTooLarge;
    // RGB as the GfRgb word: blue, green, red, then an alpha of 255.
    m_info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&m_info);
    if (m_info.output_width > c_maxDimension || m_info.output_height > c_maxDimension)
        return GfImage::c_decodeTooLarge;
    if (m_info.output_components != 4)
        return GfImage::c_decodeJpegData;
    // Only now may readRows run; the earlier returns leave the flag false.
    m_started = true;
    m_width = static_cast<int>(m_info.output_width);
    m_height = static_cast<int>(m_info.output_height);
    return GfImage::c_decodeOk;
}

int GfJpegDecoder::readRows(RowTarget target, RowDone done, void* context)
{
    if (!m_started || !target)
        return GfImage::c_decodeJpegData;
    return scan(target, done, context);
}

int GfJpegDecoder::scan(RowTarget target, RowDone done, void* context)
{
    // A fresh jump point is needed, as the one set in start died when that function returned.
    if (setjmp(m_error.jump))
        return GfImage::c_decodeJpegData;
    // For 1080 rows the step is 154, with pauses after rows 154, 308 and on to 924; the limit of
    // six skips the one at 1078. Below seven rows the step is 0, and the test for it guards the
    // modulo.
    const int step = m_height / 7;
    const bool pause = g_pauses.load();
    int pauses = 0;
    while (m_info.output_scanline < m_info.output_height) {
        int y = static_cast<int>(m_info.output_scanline);
        JSAMPROW row = target(context, y);
        if (!row || jpeg_read_scanlines(&m_info, &row, 1) != 1)
            return GfImage::c_decodeJpegData;
        if (done)
            done(context, y, row, m_width);
        if (pause && step > 0 && pauses < c_pauses && (y + 1) % step == 0) {
            kvTaskDelay(1);
            ++pauses;
        }
    }
    jpeg_finish_decompress(&m_info);
    return GfImage::c_decodeOk;
}

// Clearing the flags makes a repeated call harmless, such as the destructor's after an explicit
// close.
void GfJpegDecoder::close()
{
    if (m_created)
        jpeg_destroy_decompress(&m_info);
    m_created = false;
    m_started = false;
}
