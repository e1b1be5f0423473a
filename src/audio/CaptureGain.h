// The capture post-gain applied to each echo-cancelled frame: the board's
// gain value picks a factor, and samples near full scale are held at
// +/-27000 instead of being multiplied past it.
#pragma once

#include <cstdint>

namespace CaptureGain {

// g 9 or more: x3 (limit 9000); 6..8: x2 (13500); 3..5: x1.5 (18000);
// 0..2: unchanged.
void apply(int16_t* frame, int count, int gain);

} // namespace CaptureGain
