/*
 * Converts the kept last frame into an RGB image of the video window's size. The sample's caps
 * give the stored size and crop, the frame is packed into a plain byte vector, and the IPU
 * converter crops, rotates and scales it before the result is polled for. It depends on a frame
 * having been saved earlier, and also reads the current rotation and video rectangle. Each failure
 * ends in null.
 */
#include "base/Logger.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "media/IMXConverter.h"
#include "media/IMXDecoder.h"
#include "platform/GstFramePack.h"

#include <gst/video/video.h>

#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int c_bufferPolls = 5;

// A missing field reads as 0. Absent crop fields thus mean no cropping, while an absent width or
// height fails the range check in getSnapshot, since a crop of 0 is not below a size of 0.
int intField(const GstStructure* structure, const char* name)
{
    int value = 0;
    return structure && gst_structure_get_int(structure, name, &value) ? value : 0;
}

void logTimestamp(GstClockTime time)
{
    if (!GST_CLOCK_TIME_IS_VALID(time)) {
        Logger::Instance()->Print("IMXDecoder::getSnapshot Last buffer timestamp: 99:99:99.999999999");
        return;
    }
    Logger::Instance()->Print("IMXDecoder::getSnapshot Last buffer timestamp: %u:%02u:%02u.%09u",
        static_cast<unsigned>(time / (GST_SECOND * 3600)), static_cast<unsigned>((time / (GST_SECOND * 60)) % 60),
        static_cast<unsigned>((time / GST_SECOND) % 60), static_cast<unsigned>(time % GST_SECOND));
}

} // namespace

GfImage* IMXDecoder::getSnapshot()
{
    Logger* log = Logger::Instance();
    // Buffer and caps are borrowed from the sample, so neither is unreferenced here and both last
    // only as long as the sample does.
    GstBuffer* buffer = m_lastBuffer ? gst_sample_get_buffer(m_lastBuffer) : nullptr;
    GstCaps* caps = m_lastBuffer ? gst_sample_get_caps(m_lastBuffer) : nullptr;
    if (!buffer || !caps) {
        log->Print("Whoa!  No last buffer!");
        return nullptr;
    }
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const int width = intField(structure, "width");
    const int height = intField(structure, "height");
    const int cropRight = intField(structure, "crop-right-by-pixel");
    const int cropLeft = intField(structure, "crop-left-by-pixel");
    const int cropTop = intField(structure, "crop-top-by-pixel");
    const int cropBottom = intField(structure, "crop-bottom-by-pixel");
    gchar* capsText = gst_caps_to_string(caps);
    gchar* structureText = gst_structure_to_string(structure);
    log->Print("IMXDecoder::getSnapshot URL: %s Caps %s, struct: %s", shownServer(), capsText, structureText);
    g_free(capsText);
    g_free(structureText);
    log->Print("IMXDecoder::getSnapshot Last buffer size: %u", static_cast<unsigned>(gst_buffer_get_size(buffer)));
    logTimestamp(GST_BUFFER_PTS(buffer));
    log->Print("IMXDecoder::getSnapshot Bottom %d top %d left %d right %d", cropBottom, cropTop, cropLeft, cropRight);

    // GStreamer's buffers carry row padding of their own: the frame is packed
    // first, at the stored size the caps give, so that the crop fields are the
    // extra columns and rows beyond the picture proper.
    GstVideoInfo info;
    std::vector<uint8_t> frame;
    // The order matters: packVideoFrame needs the info that the first call fills in. The crop
    // limits keep at least one visible column and row.
    if (!gst_video_info_from_caps(&info, caps) || !packVideoFrame(buffer, info, frame) || cropRight < 0
        || cropBottom < 0 || cropRight >= width || cropBottom >= height) {
        log->Print("IMXDecoder::getSnapshot Failed to init IPU.  Goodbye.");
        return nullptr;
    }
    // "Y42B" and "YUY2" are the IPU's "422P" and "YUYV".
    const uint32_t format = ipuFormatOf(GST_VIDEO_INFO_FORMAT(&info));
    log->Print(
        "IMXDecoder::getSnapshot h %d w %d fmt: %x size %d", height, width, format, static_cast<int>(frame.size()));

    // The converter takes the visible size and the excess separately: 1088 stored rows with a
    // bottom crop of 8 go in as 1080 and 8. The rectangle's edges are inclusive, so left 0 and
    // right 319 make 320 columns.
    IMXConverter converter(width - cropRight, height - cropBottom, cropRight, cropBottom, format, m_rotation,
        m_videoRect.right + 1 - m_videoRect.left, m_videoRect.bottom + 1 - m_videoRect.top);
    if (converter.start(frame.data(), static_cast<int>(frame.size())) < 0) {
        log->Print("IMXDecoder::getSnapshot Failed to init IPU.  Goodbye.");
        return nullptr;
    }
    int outWidth = 0;
    int outHeight = 0;
    int outFormat = 0;
    void* pixels = nullptr;
    int size = -1;
    // Polls up to five times, sleeping 1 ms after each miss, so a conversion that never delivers
    // costs about 5 ms of sleep.
    for (int attempt = c_bufferPolls - 1; attempt >= 0; --attempt) {
        size = converter.getBuffer(&outWidth, &outHeight, &outFormat, 0, &pixels);
        if (size >= 1)
            break;
        ::usleep(1000);
        log->Print("IMXDecoder::getSnapshot Waiting for buffer.  Remaining attempts: %d", attempt);
    }
    if (size < 1 || !pixels) {
        // Covers a block returned with an unusable size; freeing null does nothing.
        std::free(pixels);
        return nullptr;
    }
    GfImage* image = GfImage::getFactory()->create(
        static_cast<size_t>(size), static_cast<const char*>(pixels), outWidth, outHeight, GfImage::Rgb24);
    // The pixel block belongs to this method and goes once the image has been created from it.
    std::free(pixels);
    return image;
}
