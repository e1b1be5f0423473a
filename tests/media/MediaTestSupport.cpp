/*
 * Gives the media tests their common tools: GStreamer start-up, draining of posted media events,
 * generated frames, a reference conversion to RGB and access to the emulated screen. testFrame
 * makes a sample that swscaleRgb can turn into reference pixels, while planePixel reads back what
 * was drawn on the plane. emulateScreen and planePixel work on the current system root, so that
 * root must be in place before they are called.
 */
#include "MediaTestSupport.h"

#include "core/App.h"
#include "kv/kvSysRoot.h"
#include "platform/PlatformVideoElements.h"
#include "platform/VideoPlane.h"

#include <gst/video/video.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <fstream>

#include <thread>

// GLib keeps blocks of its own (type system, thread data from its library
// constructor) for the life of the process. Its library has no frame
// pointers, so such stacks end in it and cannot be told apart further; the
// program's own allocations stay checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n";
}

namespace mediatest {

namespace {

    // Must differ from every real media code, or takeMediaCodes would stop early at that event and
    // leave the rest queued.
    constexpr uint32_t c_sentinel = 0xFEED;

} // namespace

void initGstreamer()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    // Runs on every call, also when GStreamer was already up, and has to follow gst_init because
    // elements can only be registered with an initialised library.
    registerPlatformVideoElements();
}

std::vector<uint32_t> takeMediaCodes()
{
    App* app = App::getInstance();
    // The sentinel ends the drain, so getNextEvent never waits.
    app->postEvent(new MediaEvent(c_sentinel, GfString("sentinel")));
    std::vector<uint32_t> codes;
    // The queue hands over ownership, so each event is deleted, including those that are not media
    // events; these add no code. A queue of media 3, another event and the sentinel returns {3}.
    while (Event* event = app->getNextEvent()) {
        auto* media = dynamic_cast<MediaEvent*>(event);
        const bool last = media && media->getCode() == c_sentinel;
        if (media && !last)
            codes.push_back(media->getCode());
        delete event;
        if (last)
            break;
    }
    return codes;
}

GstSample* testFrame(int pattern, int width, int height, const char* format)
{
    initGstreamer();
    const std::string description = "videotestsrc num-buffers=1 pattern=" + std::to_string(pattern)
        + " ! video/x-raw,format=" + format + ",width=" + std::to_string(width) + ",height=" + std::to_string(height)
        + " ! appsink name=out sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return nullptr;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    // Waits at most 5 seconds; on a timeout or end of stream the sample stays null, and that is
    // what the caller gets.
    g_signal_emit_by_name(sink, "try-pull-sample", static_cast<GstClockTime>(5 * GST_SECOND), &sample);
    // A pipeline must be back in the NULL state before its last reference goes. The sample holds
    // its own reference to the buffer and outlives it.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return sample;
}

std::vector<uint8_t> swscaleRgb(GstSample* sample, int width, int height)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
    if (format != GST_VIDEO_FORMAT_I420 && format != GST_VIDEO_FORMAT_BGRx)
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    const AVPixelFormat from = format == GST_VIDEO_FORMAT_I420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGR0;
    SwsContext* context = sws_getContext(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), from, width, height,
        AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const uint8_t* planes[4] = { nullptr, nullptr, nullptr, nullptr };
    int strides[4] = { 0, 0, 0, 0 };
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
        planes[plane] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        // Strides come from the mapped frame because rows may be padded: an I420 picture 321
        // pixels wide usually has luma rows of 324 bytes. The output is packed tightly, at width *
        // 3.
        strides[plane] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
    }
    std::vector<uint8_t> out(static_cast<std::size_t>(width) * height * 3);
    uint8_t* outPlanes[4] = { out.data(), nullptr, nullptr, nullptr };
    int outStrides[4] = { width * 3, 0, 0, 0 };
    sws_scale(context, planes, strides, 0, GST_VIDEO_INFO_HEIGHT(&info), outPlanes, outStrides);
    sws_freeContext(context);
    gst_video_frame_unmap(&frame);
    return out;
}

uint32_t planePixel(int x, int y)
{
    std::ifstream plane(VideoPlane::path(), std::ios::binary);
    // Four bytes a pixel, 800 pixels a row: x 10, y 40 lies at (40 * 800 + 10) * 4 = 128040.
    plane.seekg((static_cast<std::streamoff>(y) * 800 + x) * 4);
    unsigned char bytes[4] = { 0, 0, 0, 0 };
    if (!plane.read(reinterpret_cast<char*>(bytes), 4))
        return 0;
    // The lowest byte comes first in the plane, so C0 C0 C0 FF becomes 0xFFC0C0C0 whatever the
    // byte order of the machine running the test.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void emulateScreen()
{
    std::ofstream(kvSysPath("/dev/fb0"), std::ios::binary).put('\0');
}

} // namespace mediatest
