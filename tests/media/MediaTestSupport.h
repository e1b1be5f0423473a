// What the media tests share: GStreamer set up with the platform's elements,
// the media events the decoders posted, frames made by videotestsrc, and
// waiting for a condition with a deadline.
#pragma once

#include "media/MediaEvent.h"
#include "support/Eventually.h"

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mediatest {

void initGstreamer();
// Takes every event posted to the application so far; the media events'
// codes, in order.
std::vector<uint32_t> takeMediaCodes();
// One frame of videotestsrc (pattern, width, height, format such as "I420")
// as a sample with its caps; null on failure. The caller unrefs it.
GstSample* testFrame(int pattern, int width, int height, const char* format);

// libswscale's RGB picture (bytes R, G, B) of an I420 or BGRx sample at the
// size; empty for other formats.
std::vector<uint8_t> swscaleRgb(GstSample* sample, int width, int height);

// The pixel word (0xAARRGGBB) at x, y of the emulated video plane of the
// current system root (800 pixels a row); 0 when it is not there.
uint32_t planePixel(int x, int y);
// Makes the current system root's screen an emulated one, so that the video
// plane is drawn.
void emulateScreen();

} // namespace mediatest
