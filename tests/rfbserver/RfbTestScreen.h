// Test screens: an ARGB picture, its conversion into a client format, the
// converted buffer as the encoders' pixel source, and a sink that records
// every send.
#pragma once

#include "RfbTestDecoder.h"
#include "rfbserver/SrfbPixelConvert.h"
#include "rfbserver/SrfbPixels.h"
#include "rfbserver/SrfbSink.h"
#include "rfbserver/rfbColorMode.h"

#include <cstdint>
#include <random>
#include <vector>

namespace rfbtest {

// Joins everything sent into bytes and adds one entry to sends per call, so a test can check both
// the content and how it was split up.
class RecordingSink : public SrfbSink {
public:
    void sendBytes(const void* buf, uint32_t len) override
    {
        const auto* p = static_cast<const uint8_t*>(buf);
        bytes.insert(bytes.end(), p, p + len);
        sends.push_back(len);
        sent += len;
    }
    // The pieces as the socket writer takes them: one send.
    void sendPieces(const iovec* pieces, int count) override
    {
        // All pieces count as a single entry in sends, whatever their number.
        uint32_t len = 0;
        for (int i = 0; i < count; ++i) {
            const auto* p = static_cast<const uint8_t*>(pieces[i].iov_base);
            bytes.insert(bytes.end(), p, p + pieces[i].iov_len);
            len += static_cast<uint32_t>(pieces[i].iov_len);
        }
        sends.push_back(len);
        sent += len;
    }
    uint32_t bytesSent() const override { return sent; }
    void setError(int code) override
    {
        // The first nonzero code stays; later ones do not replace it.
        if (error == 0)
            error = code;
    }
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sends;
    uint32_t sent = 0;
    int error = 0;
};

// Keeps the picture twice: argb is what tests paint, converted is what pixels() hands out. Changes
// to argb show there only after the next convert().
class ConvertedScreen : public SrfbPixelSource {
public:
    ConvertedScreen(int w, int h)
        : width(w)
        , height(h)
        , argb(static_cast<size_t>(w) * h, 0xFF000000u)
    {
    }

    void convert(const rfbColorMode& m)
    {
        mode = m;
        bytes = rfbBytesPerPixel(m.bitsPerPixel);
        converted.assign(static_cast<size_t>(width) * height * bytes, 0);
        // The rectangle's right and bottom edges are inclusive, hence the minus one. Rows are
        // packed without padding, so the stride is width * bytes.
        srfbConvertRect([this](int y) { return &argb[static_cast<size_t>(y) * width]; },
            GfRect { 0, 0, width - 1, height - 1 }, mode, converted.data(), width * bytes);
    }
    // The result points into converted, so a later convert() may leave it dangling.
    SrfbPixels pixels() const override
    {
        return { converted.data(), static_cast<uint32_t>(width * bytes), bytes, width, height };
    }
    uint32_t& px(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }

    int width;
    int height;
    std::vector<uint32_t> argb;
    rfbColorMode mode;
    uint32_t bytes = 0;
    std::vector<uint8_t> converted;
};

// Pictures that reach every tile kind: noise (raw), a few flat colours
// (solid, packed palette), stripes and gradients (run-length).
enum class Picture { Noise, Blocks, Stripes, Gradient, Text };

// The same seed gives the same noise; the other pictures do not depend on it. Every pixel is
// opaque.
inline void paint(ConvertedScreen& s, Picture picture, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    const uint32_t colours[5] = { 0xFF000000u, 0xFFFFFFFFu, 0xFF2060A0u, 0xFFE04010u, 0xFF10C040u };
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = 0;
            switch (picture) {
            case Picture::Noise:
                v = rng() | 0xFF000000u;
                break;
            case Picture::Blocks:
                // Blocks of 37 by 23 do not line up with tiles of 16 or 64, so many tiles hold
                // several colours. Pixel (74, 23) gives 2 + 1 and takes colours[3].
                v = colours[((x / 37) + (y / 23)) % 5];
                break;
            case Picture::Stripes:
                // Columns 3 wide in the first three colours, moved on by one colour every 50 rows.
                v = colours[(x / 3 + y / 50) % 3];
                break;
            case Picture::Gradient:
                v = 0xFF000000u | static_cast<uint32_t>((x * 255 / s.width) << 16)
                    | static_cast<uint32_t>((y * 255 / s.height) << 8) | static_cast<uint32_t>((x + y) & 0xFF);
                break;
            case Picture::Text:
                // Marks on white, with the mark colour changing every 40 columns.
                v = ((x * 7 + y * 13) % 11 == 0 || (x / 8 + y / 12) % 7 == 0) ? colours[(x / 40) % 5] : colours[1];
                break;
            }
            s.px(x, y) = v;
        }
    }
}

// The compressed-pixel rule of the protocol for a client format.
inline ClientFormat clientFormat(const rfbColorMode& m)
{
    ClientFormat f;
    f.bytesPerPixel = static_cast<int>(rfbBytesPerPixel(m.bitsPerPixel));
    f.cpixelBytes = f.bytesPerPixel;
    // Only 32-bit pixels of depth 24 or less can drop a byte; others are sent whole.
    if (m.bitsPerPixel == 32 && m.depth <= 24) {
        // Collects the bits that the three colours occupy. A byte can go only if all of them lie
        // in the low three bytes or all in the high three.
        uint64_t bits = 0;
        bits |= static_cast<uint64_t>(0xFFu >> m.redRightShift) << m.redShift;
        bits |= static_cast<uint64_t>(0xFFu >> m.greenRightShift) << m.greenShift;
        bits |= static_cast<uint64_t>(0xFFu >> m.blueRightShift) << m.blueShift;
        const bool low = bits < (1u << 24);
        const bool high = (bits & 0xFF) == 0;
        if (low || high) {
            f.cpixelBytes = 3;
            // The offset is 1 when the unused byte comes first on the wire: the top byte in
            // big-endian order, the bottom byte in little-endian. Shifts 16, 8 and 0 with full
            // 8-bit colours give 0xFFFFFF, which is low, so a little-endian client gets offset 0.
            f.cpixelOffset = (low == (m.bigEndian != 0)) ? 1 : 0;
        }
    }
    return f;
}

} // namespace rfbtest
