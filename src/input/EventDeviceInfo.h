// What an input event device says about itself: its name and its relative,
// key and absolute capability bits, asked with the kernel's requests. Under
// a system root a node the kernel cannot be asked about (a FIFO or a
// pseudo-terminal a test feeds) is described by the root's sysfs files,
// "/sys/class/input/eventN/device/name" and ".../capabilities/rel", "key" and
// "abs" (hexadecimal words, the highest first, as the kernel writes them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EventDeviceInfo {
public:
    enum class Bits { Relative, Key, Absolute };

    // fd is open on "/dev/input/event" followed by number.
    EventDeviceInfo(int fd, int number);

    std::optional<std::string> name() const;
    // The first bytes bytes of a capability bitmap; none when it cannot be read.
    std::optional<std::vector<uint8_t>> bits(Bits kind, size_t bytes) const;

private:
    std::optional<std::string> sysfs(const std::string& leaf) const;

    int m_fd;
    int m_number;
};
