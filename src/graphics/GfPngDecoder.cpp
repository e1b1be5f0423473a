/*
 * Decodes a PNG in two steps: open checks the signature, reads the header and fixes the output
 * format, then read fills the caller's rows. read relies on the size and libpng state that a
 * successful open left in the members. File and memory input differ only in how bytes reach
 * libpng; both have the first signature bytes consumed before libpng starts.
 */
#include "graphics/GfPngDecoder.h"

#include "graphics/GfImage.h"

#include <cstdlib>
#include <cstring>

namespace {

// open takes only this much of the 8-byte signature; libpng checks the rest once png_set_sig_bytes
// has told it the count.
constexpr size_t c_signatureBytes = 4;

} // namespace

void png_mem_read_data(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<GfPngMemSource*>(png_get_io_ptr(png));
    if (!source)
        png_error(png, "no PNG data");
    // offset + remaining stays equal to total. With 3 bytes left and 8 asked for, 3 are copied and
    // png_error, which does not return, ends the read.
    size_t n = length < source->remaining ? length : source->remaining;
    if (n)
        std::memcpy(out, source->base + source->offset, n);
    source->remaining -= n;
    source->offset += n;
    if (n < length)
        png_error(png, "PNG data ends early");
}

int GfPngDecoder::open(FILE* file, const char* data, size_t size)
{
    unsigned char signature[c_signatureBytes];
    if (file) {
        if (std::fread(signature, 1, c_signatureBytes, file) != c_signatureBytes)
            return GfImage::c_decodeFileRead;
    } else {
        if (!data || size < c_signatureBytes)
            return GfImage::c_decodeMemory;
        std::memcpy(signature, data, c_signatureBytes);
        // Starts past the signature, to match a file whose position has moved on by the same
        // bytes.
        m_source.base = reinterpret_cast<const unsigned char*>(data) + c_signatureBytes;
        m_source.total = size - c_signatureBytes;
        m_source.remaining = m_source.total;
        m_source.offset = 0;
    }
    if (png_sig_cmp(signature, 0, c_signatureBytes) != 0)
        return GfImage::c_decodePngStart;
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!m_png)
        return GfImage::c_decodeAllocation;
    m_info = png_create_info_struct(m_png);
    if (!m_info) {
        close();
        return GfImage::c_decodeAllocation;
    }
    return readHeader(file);
}

int GfPngDecoder::readHeader(FILE* file)
{
    // Errors from any libpng call below land here, as does the png_error raised by the row check.
    if (setjmp(png_jmpbuf(m_png)))
        return GfImage::c_decodePngData;
    if (file)
        png_init_io(m_png, file);
    else
        png_set_read_fn(m_png, &m_source, png_mem_read_data);
    png_set_sig_bytes(m_png, c_signatureBytes);
    // The limits and chunk rules must be in place before png_read_info, which already parses
    // chunks.
    png_set_user_limits(m_png, c_libraryDimension, c_libraryDimension);
    png_set_chunk_malloc_max(m_png, c_chunkBytes);
    png_set_chunk_cache_max(m_png, c_chunkCount);
    // Every ancillary chunk but transparency, and every unknown one, passed
    // over unread.
    png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(m_png, m_info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    // The file's own format, read before any transformation, decides which of them are needed.
    png_get_IHDR(m_png, m_info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    bool transparency = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;

    png_set_strip_16(m_png);
    if (colour == PNG_COLOR_TYPE_PALETTE && depth <= 8)
        png_set_palette_to_rgb(m_png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(m_png);
    if (transparency)
        png_set_tRNS_to_alpha(m_png);
    if (depth < 8)
        png_set_packing(m_png);
    // Adds an opaque fourth byte to pixels without alpha; those with alpha, their own or from
    // tRNS, keep it.
    png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(m_png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_png);

    // A width of 2000 passes libpng's limit of 3840 and is refused here; 5000 has already failed
    // in png_read_info as bad data.
    if (width > c_maxDimension || height > c_maxDimension)
        return GfImage::c_decodeTooLarge;
    png_set_interlace_handling(m_png);
    // Only after this call do the queries below describe the transformed rows: 400 bytes for a
    // width of 100.
    png_read_update_info(m_png, m_info);
    // Every row must come out as width GfRgb words, whatever the file claims.
    if (png_get_rowbytes(m_png, m_info) != size_t(width) * 4 || png_get_channels(m_png, m_info) != 4
        || png_get_bit_depth(m_png, m_info) != 8)
        png_error(m_png, "PNG does not decode to 8-bit BGRA");
    // Set only once every check has passed.
    m_width = width;
    m_height = height;
    return GfImage::c_decodeOk;
}

int GfPngDecoder::read(unsigned char* pixels, size_t stride)
{
    if (!m_png || !pixels || stride < size_t(m_width) * 4)
        return GfImage::c_decodeAllocation;
    // At least one entry, because malloc(0) may return null and would look like a failure.
    m_rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (m_height ? m_height : 1)));
    if (!m_rows)
        return GfImage::c_decodeAllocation;
    // libpng needs all row addresses at once, since an interlaced picture visits the rows several
    // times.
    for (uint32_t i = 0; i < m_height; ++i)
        m_rows[i] = pixels + i * stride;
    return readRows();
}

int GfPngDecoder::readRows()
{
    // The jump point set in readHeader ended with that function, so this call needs its own.
    if (setjmp(png_jmpbuf(m_png)))
        return GfImage::c_decodePngData;
    png_read_image(m_png, m_rows);
    return GfImage::c_decodeOk;
}

// May be called repeatedly: the pointers are cleared, and free accepts null.
void GfPngDecoder::close()
{
    if (m_png)
        png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
    m_png = nullptr;
    m_info = nullptr;
    std::free(m_rows);
    m_rows = nullptr;
}
