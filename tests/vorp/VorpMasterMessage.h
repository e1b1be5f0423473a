// Messages as a master sends them to a device, laid out by hand from the
// header table, for tests that need a message the codec cannot express
// (a wrong length, a reserved command).
#pragma once

#include <cstdint>
#include <vector>

struct MasterHeader {
    uint16_t flags = 0;
    uint16_t id = 0x1000;
    uint16_t dstDevice = 25;
    uint16_t system = 1;
};

inline std::vector<uint8_t> masterMessage(uint16_t command, const std::vector<uint8_t>& data = {}, MasterHeader h = {})
{
    auto be = [](std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    std::vector<uint8_t> m;
    be(m, h.flags);
    be(m, h.system);
    be(m, h.dstDevice);
    be(m, 1);
    be(m, h.system);
    be(m, 0);
    be(m, 1);
    m.push_back(16);
    be(m, h.id);
    be(m, command);
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

// The message as a protocol-2 frame on the link: protocol, length, checksum.
inline std::vector<uint8_t> frameOf(const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> frame { 2, uint8_t(message.size() >> 8), uint8_t(message.size()) };
    frame.insert(frame.end(), message.begin(), message.end());
    unsigned sum = 0;
    for (uint8_t b : frame)
        sum += b;
    frame.push_back(uint8_t(sum));
    return frame;
}
