// Server bytes written the way the RFB wire has them (big-endian), for the
// tables of messages the decoder and protocol tests feed the client.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class RfbWireBuilder {
public:
    explicit RfbWireBuilder(int bytesPerPixel = 4)
        : m_bytesPerPixel(bytesPerPixel)
    {
    }

    RfbWireBuilder& u8(int v)
    {
        m_bytes.push_back(uint8_t(v));
        return *this;
    }
    RfbWireBuilder& u16(int v) { return u8(v >> 8).u8(v); }
    RfbWireBuilder& u32(uint32_t v) { return u16(int(v >> 16)).u16(int(v & 0xFFFF)); }
    RfbWireBuilder& bytes(std::initializer_list<int> list)
    {
        for (int b : list)
            u8(b);
        return *this;
    }
    RfbWireBuilder& text(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    RfbWireBuilder& append(const std::vector<uint8_t>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    // A pixel 0xRRGGBB in the client's format: 32-bit big-endian 888, or
    // big-endian 565.
    RfbWireBuilder& pixel(uint32_t rgb)
    {
        if (m_bytesPerPixel == 4)
            return u8(0).u8(int(rgb >> 16)).u8(int(rgb >> 8)).u8(int(rgb));
        const int v = int(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
        return u16(v);
    }
    // A ZRLE CPIXEL: 3 bytes at 32 bits a pixel.
    RfbWireBuilder& cpixel(uint32_t rgb)
    {
        if (m_bytesPerPixel == 4)
            return u8(int(rgb >> 16)).u8(int(rgb >> 8)).u8(int(rgb));
        return pixel(rgb);
    }
    // A rectangle header of a FramebufferUpdate.
    RfbWireBuilder& rect(int x, int y, int w, int h, int32_t encoding)
    {
        return u16(x).u16(y).u16(w).u16(h).u32(uint32_t(encoding));
    }
    const std::vector<uint8_t>& get() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    int m_bytesPerPixel;
    std::vector<uint8_t> m_bytes;
};

// One deflate stream per connection, flushed after every rectangle, as ZRLE
// servers do.
class RfbDeflater {
public:
    RfbDeflater() { deflateInit(&m_stream, Z_DEFAULT_COMPRESSION); }
    ~RfbDeflater() { deflateEnd(&m_stream); }
    RfbDeflater(const RfbDeflater&) = delete;
    RfbDeflater& operator=(const RfbDeflater&) = delete;

    // The ZRLE body of one rectangle: the 32-bit length and the data.
    std::vector<uint8_t> zrle(const std::vector<uint8_t>& tiles)
    {
        std::vector<uint8_t> out(tiles.size() + tiles.size() / 8 + 64);
        m_stream.next_in = const_cast<uint8_t*>(tiles.data());
        m_stream.avail_in = unsigned(tiles.size());
        m_stream.next_out = out.data();
        m_stream.avail_out = unsigned(out.size());
        deflate(&m_stream, Z_SYNC_FLUSH);
        out.resize(out.size() - m_stream.avail_out);
        RfbWireBuilder body;
        body.u32(uint32_t(out.size())).append(out);
        return body.get();
    }

private:
    z_stream m_stream {};
};
