#include "platform/FbEmulatedState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

constexpr uint32_t c_page = 4096;
constexpr uint32_t c_maxSide = 4096;

uint32_t roundUp(uint64_t value, uint32_t unit)
{
    return static_cast<uint32_t>((value + unit - 1) / unit * unit);
}

struct Field {
    const char* name;
    uint32_t FbEmulatedState::*member;
};

constexpr Field c_fields[] = {
    { "xres", &FbEmulatedState::xres },
    { "yres", &FbEmulatedState::yres },
    { "xres_virtual", &FbEmulatedState::xresVirtual },
    { "yres_virtual", &FbEmulatedState::yresVirtual },
    { "xoffset", &FbEmulatedState::xoffset },
    { "yoffset", &FbEmulatedState::yoffset },
    { "bits_per_pixel", &FbEmulatedState::bitsPerPixel },
    { "blank", &FbEmulatedState::blank },
    { "line_length", &FbEmulatedState::lineLength },
    { "smem_len", &FbEmulatedState::memoryLength },
    { "rotate", &FbEmulatedState::rotate },
};

} // namespace

std::string FbEmulatedState::pathFor(const std::string& devicePath)
{
    return devicePath + ".var";
}

FbEmulatedState FbEmulatedState::fresh()
{
    FbEmulatedState state;
    if (const char* size = std::getenv("P7_FB_SIZE")) {
        unsigned width = 0;
        unsigned height = 0;
        char tail = 0;
        if (std::sscanf(size, "%ux%u%c", &width, &height, &tail) == 2 && width > 0 && height > 0 && width <= c_maxSide
            && height <= c_maxSide) {
            state.xres = width;
            state.yres = height;
        }
    }
    state.xresVirtual = state.xres;
    state.yresVirtual = state.yres;
    state.lineLength = state.xres * 4;
    // What the i.MX driver reserves: three pages of 32-row aligned height,
    // two off-screen buffers (at most the rotated size, rows of 128 bytes)
    // and the cursor.
    const uint32_t aligned = roundUp(state.yres, 32);
    const uint32_t pages = roundUp(static_cast<uint64_t>(state.lineLength) * aligned * 3, c_page);
    const uint64_t offscreen = std::max<uint64_t>(static_cast<uint64_t>(state.lineLength) * state.yres,
        static_cast<uint64_t>(roundUp(state.yres * 4ULL, 128)) * state.xres);
    state.memoryLength = pages + 2 * roundUp(offscreen, c_page) + c_page;
    return state;
}

bool FbEmulatedState::load(const std::string& statePath)
{
    std::ifstream in(statePath);
    if (!in)
        return false;
    FbEmulatedState read = *this;
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        for (const Field& field : c_fields)
            if (key == field.name)
                read.*field.member = static_cast<uint32_t>(std::strtoul(line.c_str() + equals + 1, nullptr, 10));
    }
    *this = read;
    return true;
}

bool FbEmulatedState::save(const std::string& statePath) const
{
    std::ostringstream text;
    for (const Field& field : c_fields)
        text << field.name << '=' << this->*field.member << '\n';
    const std::string tempPath = statePath + ".tmp";
    {
        std::ofstream out(tempPath, std::ios::trunc);
        if (!out)
            return false;
        out << text.str();
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(tempPath.c_str(), statePath.c_str()) == 0;
}
