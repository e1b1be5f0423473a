// The JPEG decoding both image factories share, over libjpeg-turbo: the
// picture in a file or in memory comes out one RGB scanline at a time, handed
// to the caller's row function.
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

#include <cstddef>
#include <cstdint>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

class GfJpegDecoder {
public:
    static constexpr uint32_t c_maxDimension = 1920;
    // A decode sleeps 1 ms after every seventh of the rows, six times at most.
    static constexpr int c_pauses = 6;

    // Receives row y of width RGB triples.
    using RowFunction = void (*)(void* context, int y, const unsigned char* rgb, int width);

    // Bulk decoders (the fuzzer) switch the pauses off for the whole process.
    static void setPauses(bool on);

    GfJpegDecoder();
    ~GfJpegDecoder() { close(); }
    GfJpegDecoder(const GfJpegDecoder&) = delete;
    GfJpegDecoder& operator=(const GfJpegDecoder&) = delete;

    // Header and start of decompression, from file (when not null) or from
    // data; 0, 5 or 9. The size is known afterwards.
    int open(FILE* file, const char* data, size_t size);
    // Every scanline to row, pausing as the program's JPEG decodes do; 0 or 9.
    int readRows(RowFunction row, void* context);
    void close();

    int width() const { return m_width; }
    int height() const { return m_height; }

    struct ErrorManager {
        jpeg_error_mgr pub;
        jmp_buf jump;
    };

private:
    int start(FILE* file, const char* data, size_t size);
    int scan(RowFunction row, void* context);

    jpeg_decompress_struct m_info;
    ErrorManager m_error;
    jpeg_progress_mgr m_progress;
    bool m_created = false;
    JSAMPARRAY m_row = nullptr;
    int m_width = 0;
    int m_height = 0;
};
