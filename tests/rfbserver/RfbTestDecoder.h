// A viewer's side of framebuffer updates, written from the protocol's
// description and not from the server's encoders: it applies Raw, Hextile
// and ZRLE rectangles to a screen of client pixels (their wire bytes).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rfbtest {

struct ClientFormat {
    int bytesPerPixel = 2;
    // ZRLE's compressed pixel: bytes kept of each pixel and where they start.
    int cpixelBytes = 2;
    int cpixelOffset = 0;
};

class Decoder {
public:
    Decoder(int width, int height, ClientFormat format);
    ~Decoder();

    // Applies every update message in bytes; false with error() on a fault.
    bool apply(const std::vector<uint8_t>& bytes);
    const std::string& error() const { return m_error; }
    const std::vector<uint8_t>& screen() const { return m_screen; }
    int rectangles() const { return m_rectangles; }

private:
    bool need(size_t n);
    uint32_t u8();
    uint32_t u16();
    uint32_t u32();
    void pixel(uint8_t* out);
    bool raw(int x, int y, int w, int h);
    bool hextile(int x, int y, int w, int h);
    bool zrle(int x, int y, int w, int h);
    bool fail(const std::string& why);
    uint8_t* at(int x, int y) { return &m_screen[(static_cast<size_t>(y) * m_width + x) * m_format.bytesPerPixel]; }

    int m_width;
    int m_height;
    ClientFormat m_format;
    std::vector<uint8_t> m_screen;
    const std::vector<uint8_t>* m_in = nullptr;
    size_t m_pos = 0;
    std::string m_error;
    int m_rectangles = 0;
    z_stream m_inflate {};
};

} // namespace rfbtest
