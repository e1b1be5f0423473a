// Single-touch samples as the kernel's 16-byte input_event records: x, y,
// the touch key and a synchronisation per sample.
#pragma once

#include "input/InputEventRecord.h"

#include <cstdint>
#include <vector>

namespace {

struct Sample {
    int x, y;
    bool touched;
};

[[maybe_unused]] std::vector<uint8_t> touchRecords(const std::vector<Sample>& samples)
{
    std::vector<uint8_t> bytes;
    auto put = [&](uint16_t type, uint16_t code, int32_t value) {
        uint8_t record[InputEventRecord::c_size];
        InputEventRecord { 1, 2, type, code, value }.encode(record);
        bytes.insert(bytes.end(), record, record + sizeof record);
    };
    for (const Sample& s : samples) {
        put(InputEventRecord::EvAbs, InputEventRecord::AbsX, s.x);
        put(InputEventRecord::EvAbs, InputEventRecord::AbsY, s.y);
        put(InputEventRecord::EvKey, InputEventRecord::BtnTouch, s.touched ? 1 : 0);
        put(InputEventRecord::EvSyn, InputEventRecord::SynReport, 0);
    }
    return bytes;
}

} // namespace
