/*
 * Scales 16-bit samples in place by a factor chosen from gain.
 */
#include "audio/CaptureGain.h"

namespace CaptureGain {

void apply(int16_t* frame, int count, int gain)
{
    if (gain < 3)
        return;
    // Each limit times its factor is 27000 (9000 x 3, 13500 x 2, 18000 x 1.5), so the output does
    // not jump where the clamp begins.
    const int limit = gain >= 9 ? 9000 : gain >= 6 ? 13500 : 18000;
    for (int i = 0; i < count; ++i) {
        const int x = frame[i];
        int y;
        if (x >= limit)
            y = 27000;
        else if (x <= -limit)
            y = -27000;
        else if (gain >= 9)
            y = x * 3;
        else if (gain >= 6)
            y = x * 2;
        else
            y = x * 3 / 2; // truncated toward zero
        frame[i] = static_cast<int16_t>(y);
    }
}

} // namespace CaptureGain
