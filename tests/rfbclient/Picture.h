// A picture of 0x00RRGGBB words: what an X display holds (read from xwd's
// window dump), what the fixture server serves (its picture file), and the
// comparison with a client frame buffer.
#pragma once

#include "rfbclient/RfbBuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    uint32_t at(int x, int y) const { return rgb[size_t(y) * width + x]; }
    bool empty() const { return rgb.empty(); }

    // A window dump of 32 bits a pixel, as "xwd -root" writes it.
    static Picture fromXwd(const std::vector<uint8_t>& b)
    {
        auto big32 = [&](size_t at) { return uint32_t(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]); };
        Picture p;
        if (b.size() < 100)
            return p;
        const uint32_t headerSize = big32(0);
        const uint32_t byteOrder = big32(28);
        const uint32_t bitsPerPixel = big32(44);
        const uint32_t bytesPerLine = big32(48);
        const uint32_t colours = big32(76);
        const int width = int(big32(16));
        const int height = int(big32(20));
        const size_t data = headerSize + size_t(colours) * 12;
        if (bitsPerPixel != 32 || data + size_t(bytesPerLine) * height > b.size())
            return p;
        p.width = width;
        p.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* q = &b[data + size_t(y) * bytesPerLine + size_t(x) * 4];
                p.rgb.push_back(
                    byteOrder == 0 ? uint32_t(q[0] | q[1] << 8 | q[2] << 16) : uint32_t(q[3] | q[2] << 8 | q[1] << 16));
            }
        return p;
    }

    // The whole root window of an X display through xwd.
    static Picture fromDisplay(const std::string& display)
    {
        const std::string command = "xwd -root -silent -display " + display;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return {};
        std::vector<uint8_t> bytes;
        uint8_t chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        ::pclose(pipe);
        return fromXwd(bytes);
    }

    // The fixture server's picture file: "<w> <h>\n" and little-endian words.
    static Picture fromFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        Picture p;
        in >> p.width >> p.height;
        in.get();
        p.rgb.resize(size_t(p.width) * p.height);
        in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size() * 4));
        if (!in) {
            p = {};
            return p;
        }
        for (auto& v : p.rgb)
            v &= 0xFFFFFF;
        return p;
    }
    bool writeFile(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << width << ' ' << height << '\n';
        out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size() * 4));
        return bool(out);
    }
};

// Whether a stored client pixel shows the colour: exactly (blue bit 0
// aside) at 32 bits a pixel; at 16 each 5- or 6-bit field within one step of
// the colour's exact value, as servers round or truncate as they like.
inline bool shows(uint32_t stored, uint32_t rgb, int bytesPerPixel)
{
    if ((stored >> 24) != 0xFF)
        return false;
    if (bytesPerPixel == 4)
        return (stored & 0xFFFFFE) == (rgb & 0xFFFFFE);
    for (int shift : { 16, 8, 0 }) {
        const int bits = shift == 8 ? 6 : 5;
        const int max = (1 << bits) - 1;
        const double field = double(((stored >> shift) & 0xFF) >> (8 - bits));
        const double exact = double((rgb >> shift) & 0xFF) * max / 255.0;
        if (field - exact > 1.0 || exact - field > 1.0)
            return false;
    }
    return true;
}

// The first pixel where the frame buffer does not show the picture, as
// y * width + x; -1 when it shows all of it.
inline long firstDifference(const RfbBuffer& buffer, const Picture& p, int bytesPerPixel)
{
    if (p.empty() || buffer.width() != p.width || buffer.height() != p.height)
        return 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!shows(buffer.pixel(x, y), p.at(x, y), bytesPerPixel))
                return long(y) * p.width + x;
    return -1;
}
