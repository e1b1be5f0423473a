#include "platform/FbEmulatedState.h"

#include "kv/KvFileReplacer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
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
    { "passes", &FbEmulatedState::passes },
    { "pending", &FbEmulatedState::pending },
    { "effects", &FbEmulatedState::effects },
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

// Plain descriptors and one buffer: the emulated device reads and writes this
// file on every pan, where a real device takes one request.
bool FbEmulatedState::load(const std::string& statePath)
{
    const int fd = ::open(statePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    FbEmulatedState read = *this;
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        for (const Field& field : c_fields)
            if (key == field.name)
                read.*field.member = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    }
    *this = read;
    return true;
}

bool FbEmulatedState::save(const std::string& statePath) const
{
    std::string text;
    for (const Field& field : c_fields) {
        text += field.name;
        text += '=';
        text += std::to_string(this->*field.member);
        text += '\n';
    }
    // Renamed over the old file, so that a reader (fbshot, a test, another
    // opener) sees the old state or the new one, never half of one. It is
    // the emulation's own state and rewritten on every pan: nothing of it
    // has to outlive a power cut, so there is no flush of the file or of its
    // folder. The replacer also clears what a run killed mid-save left.
    KvFileReplacer file(statePath, KvFileReplacer::Durability::Volatile);
    return file.write(text) && file.commitWithMode(0644);
}
