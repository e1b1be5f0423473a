// The JPEG decoding both image factories share, over libjpeg-turbo: the
// picture in a file or in memory is decoded one scanline at a time straight
// into the caller's rows as GfRgb words 0xFFRRGGBB (the library's own BGRA
// output, alpha 255), so no second buffer and no copy is needed.
//
// The library's fatal errors jump (my_error_exit) back to the setjmp of the
// member function that called it. Those functions own no C++ object and read
// no local variable changed after their setjmp once the jump has come; the
// decompression object and its row buffer are members, released by close (or
// the destructor) in ordinary code.
//
// Input is untrusted: the size limit is checked as soon as the header is
// read, before the library allocates anything for the picture, the library's
// memory is capped, and a progressive picture may have only so many scans.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

class GfJpegDecoder {
public:
    static constexpr uint32_t c_maxDimension = 1920;
    // A decode sleeps 1 ms after every seventh of the rows, six times at most.
    static constexpr int c_pauses = 6;

    // Where row y goes: width × 4 bytes.
    using RowTarget = unsigned char* (*)(void* context, int y);
    // Called with each row once it is written (may be null).
    using RowDone = void (*)(void* context, int y, unsigned char* row, int width);

    // Bulk decoders (the fuzzer) switch the pauses off for the whole process.
    static void setPauses(bool on);

    GfJpegDecoder();
    ~GfJpegDecoder() { close(); }
    GfJpegDecoder(const GfJpegDecoder&) = delete;
    GfJpegDecoder& operator=(const GfJpegDecoder&) = delete;

    // Header and start of decompression, from file (when not null) or from
    // data; 0, 5 or 9. The size is known afterwards.
    int open(FILE* file, const char* data, size_t size);
    // Every scanline into its target, pausing as the program's JPEG decodes
    // do; 0 or 9.
    int readRows(RowTarget target, RowDone done, void* context);
    void close();

    int width() const { return m_width; }
    int height() const { return m_height; }

    struct ErrorManager {
        jpeg_error_mgr pub;
        jmp_buf jump;
    };

private:
    int start(FILE* file, const char* data, size_t size);
    int scan(RowTarget target, RowDone done, void* context);

    jpeg_decompress_struct m_info;
    ErrorManager m_error;
    jpeg_progress_mgr m_progress;
    bool m_created = false;
    bool m_started = false;
    int m_width = 0;
    int m_height = 0;
};
