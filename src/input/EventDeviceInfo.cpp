/*
 * Answers questions about an event device by asking the kernel first and, if that fails under a
 * system root, reading the matching sysfs file instead. name and bits share the sysfs helper,
 * which gives nothing without such a root.
 */
#include "input/EventDeviceInfo.h"

#include "kv/kvSysRoot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <linux/input.h>
#include <sstream>
#include <sys/ioctl.h>

EventDeviceInfo::EventDeviceInfo(int fd, int number)
    : m_fd(fd)
    , m_number(number)
{
}

std::optional<std::string> EventDeviceInfo::sysfs(const std::string& leaf) const
{
    if (!kvSysRootActive())
        return std::nullopt;
    // Number 3 and leaf "name" read the first line of "/sys/class/input/event3/device/name" under
    // the root.
    std::ifstream in(kvSysPath("/sys/class/input/event" + std::to_string(m_number) + "/device/" + leaf));
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<std::string> EventDeviceInfo::name() const
{
    char buffer[256] = "Unknown";
    // One byte less than the buffer is asked for, which leaves room for the closing zero.
    if (::ioctl(m_fd, EVIOCGNAME(sizeof buffer - 1), buffer) >= 0) {
        buffer[sizeof buffer - 1] = 0;
        return std::string(buffer);
    }
    if (auto line = sysfs("name"))
        return line;
    std::perror("evdev ioctl");
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> EventDeviceInfo::bits(Bits kind, size_t bytes) const
{
    std::vector<uint8_t> map(bytes, 0);
    const int type = kind == Bits::Relative ? EV_REL : kind == Bits::Key ? EV_KEY : EV_ABS;
    if (::ioctl(m_fd, EVIOCGBIT(type, bytes), map.data()) >= 0)
        return map;
    const char* leaf = kind == Bits::Relative ? "capabilities/rel"
        : kind == Bits::Key                   ? "capabilities/key"
                                              : "capabilities/abs";
    auto line = sysfs(leaf);
    if (!line) {
        std::perror("evdev ioctl");
        return std::nullopt;
    }
    std::vector<unsigned long long> words;
    std::istringstream in(*line);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(word.c_str(), &end, 16);
        // One word that is not wholly hexadecimal rejects the entire bitmap; an empty line leaves
        // it all zero.
        if (end == word.c_str() || *end != 0)
            return std::nullopt;
        words.push_back(value);
    }
    // The last word holds bits 0 to 63.
    for (size_t w = 0; w < words.size(); ++w) {
        // Words are taken from the end, low byte first: "3 ff" puts 0xff in map[0] and 3 in
        // map[8], so bits 0 to 7, 64 and 65 are set. Bytes beyond the requested size are dropped.
        unsigned long long value = words[words.size() - 1 - w];
        for (size_t b = 0; b < 8; ++b) {
            size_t at = w * 8 + b;
            if (at < bytes)
                map[at] = static_cast<uint8_t>(value >> (8 * b));
        }
    }
    return map;
}
