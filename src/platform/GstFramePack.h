// Frames of GStreamer buffers as the IPU task takes them: the pixel format's
// four-character code and the planes packed one after another without row
// padding.
#pragma once

#include <gst/video/video.h>

#include <cstdint>
#include <vector>

// The IPU code of a GStreamer raw video format; 0 for one the task lacks.
uint32_t ipuFormatOf(GstVideoFormat format);
// Copies the frame of buffer (described by info) into out, packed; false when
// the format is not handled or the buffer cannot be mapped.
bool packVideoFrame(GstBuffer* buffer, const GstVideoInfo& info, std::vector<uint8_t>& out);
