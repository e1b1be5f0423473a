#pragma once
// A gzip file of head, count copies of block and tail, made without
// compressing every copy: a full flush after head and after the one
// compressed block starts the next part on its own, so that block's bytes
// stand for each copy, and the trailer's check sum and size are combined
// from the parts'. A file of gigabytes inflated costs its compressed size
// and a moment. Empty when zlib fails.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace gzrepeat {

// count copies of text, one after another.
inline std::string repeated(const std::string& text, std::size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

inline bool deflatePart(z_stream& stream, const std::string& in, int flush, std::string& out)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    char buffer[16384];
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    return stream.avail_in == 0 && (flush != Z_FINISH || result == Z_STREAM_END);
}

inline std::string gzipRepeated(
    const std::string& head, const std::string& block, std::size_t count, const std::string& tail)
{
    z_stream stream {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string headBytes;
    std::string blockBytes;
    std::string tailBytes;
    const bool made = deflatePart(stream, head, Z_FULL_FLUSH, headBytes)
        && deflatePart(stream, block, Z_FULL_FLUSH, blockBytes) && deflatePart(stream, tail, Z_FINISH, tailBytes);
    deflateEnd(&stream);
    if (!made)
        return {};

    auto crcOf = [](const std::string& text) {
        return crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    };
    uLong crc = crcOf(head);
    const uLong blockCrc = crcOf(block);
    for (std::size_t i = 0; i < count; ++i)
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(block.size()));
    crc = crc32_combine(crc, crcOf(tail), static_cast<z_off_t>(tail.size()));
    const std::uint64_t size = head.size() + block.size() * count + tail.size();

    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out += headBytes;
    for (std::size_t i = 0; i < count; ++i)
        out += blockBytes;
    out += tailBytes;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((crc >> shift) & 0xFF);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((size >> shift) & 0xFF);
    return out;
}

} // namespace gzrepeat
