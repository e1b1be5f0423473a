// The PNG decoding both image factories share, over libpng 1.6: the picture
// in a file or in memory comes out as 8-bit BGRA rows (GfRgb words, straight
// alpha, 255 where the picture has none), de-interlaced, without gamma
// correction.
//
// libpng reports errors by longjmp back to the setjmp of the member function
// that called it. Those functions own no C++ object and change no local
// variable after their setjmp, and the read callback owns none either, so the
// jump skips nothing that needs destroying; everything that must be released
// is a member, released by close (or the destructor) in ordinary code.
//
// Input is untrusted: the memory source never reads past its block (a short
// block is a libpng error, not stale bytes), and the decoder refuses a picture
// whose transformed rows would not be exactly width × 4 bytes. libpng reads
// only the chunks a picture needs (header, palette, transparency, data) and
// passes over every other without taking memory for it: this libpng takes a
// chunk above its memory limit as a mere warning and still allocates what
// the length claims, so a 141-byte file whose text chunk claims 2 GiB cost
// 2 GiB and seconds a decode. Its limits are set as well, to what a panel
// can show.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The read context of PNG data held in memory.
struct GfPngMemSource {
    const unsigned char* base = nullptr;
    size_t total = 0;
    size_t remaining = 0;
    size_t offset = 0;
};

// libpng's read callback over a GfPngMemSource: copies what is asked from the
// block and raises a libpng error when the block holds less.
void png_mem_read_data(png_structp png, png_bytep out, png_size_t length);

class GfPngDecoder {
public:
    // Pictures are limited to this many pixels in each direction.
    static constexpr uint32_t c_maxDimension = 1920;
    // libpng's own limits: twice the largest picture, so that a picture a
    // little too large is still named Too Large by the decoder, not libpng;
    // the most bytes it may allocate for one chunk, and the most ancillary
    // chunks it keeps.
    static constexpr uint32_t c_libraryDimension = 2 * c_maxDimension;
    static constexpr size_t c_chunkBytes = 4 * 1024 * 1024;
    static constexpr uint32_t c_chunkCount = 64;

    GfPngDecoder() = default;
    ~GfPngDecoder() { close(); }
    GfPngDecoder(const GfPngDecoder&) = delete;
    GfPngDecoder& operator=(const GfPngDecoder&) = delete;

    // Signature, header and transformations, from file (when not null,
    // positioned at its start) or from data; a decoder result code (0, 3, 4, 5,
    // 6, 7, 11). The size is known afterwards.
    int open(FILE* file, const char* data, size_t size);
    // The whole picture into rows stride bytes apart from pixels (at least
    // width × 4 bytes each); 0, 4 or 7.
    int read(unsigned char* pixels, size_t stride);
    void close();

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

private:
    int readHeader(FILE* file);
    int readRows();

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_bytep* m_rows = nullptr;
    GfPngMemSource m_source;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};
