// The radio interface on an in-memory serial line; the test plays the module.
#pragma once

#include "vorp/VorpZigBeeInterface.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <vector>

namespace zigbeetest {

using Bytes = std::vector<uint8_t>;

class MemoryRadio : public VorpZigBeeInterface {
public:
    std::deque<uint8_t> toPanel;
    Bytes written;
    int resetPulses = 0;
    uint16_t battery = 0;

    using VorpZigBeeInterface::receiveByte;

    void feed(const Bytes& bytes) { toPanel.insert(toPanel.end(), bytes.begin(), bytes.end()); }

    // Frames the panel wrote since the last call.
    std::vector<Bytes> takeFrames()
    {
        std::vector<Bytes> frames;
        size_t i = 0;
        while (i + 6 <= written.size()) {
            const size_t n = written[i + 4];
            frames.emplace_back(written.begin() + long(i), written.begin() + long(i + 6 + n));
            i += 6 + n;
        }
        written.clear();
        return frames;
    }

protected:
    void setResetLine(int level) override { resetPulses += level; }
    bool isRxEmpty() override { return toPanel.empty(); }
    uint8_t readByte() override
    {
        const uint8_t b = toPanel.front();
        toPanel.pop_front();
        return b;
    }
    void writeByte(uint8_t b) override { written.push_back(b); }
    void flush() override { }
    uint16_t getBatteryLevel() override { return battery; }
};

inline Bytes moduleFrame(uint8_t command, const Bytes& data)
{
    // Sized at once: an insert after a braced list trips the optimiser's
    // bounds warning.
    Bytes f(5 + data.size());
    const uint8_t head[] = { 0xA6, 0x02, 0x00, command, uint8_t(data.size()) };
    std::copy(std::begin(head), std::end(head), f.begin());
    std::copy(data.begin(), data.end(), f.begin() + 5);
    uint8_t sum = command + uint8_t(data.size());
    for (uint8_t b : data)
        sum = uint8_t(sum + b);
    f.push_back(uint8_t(-sum));
    return f;
}

} // namespace zigbeetest
