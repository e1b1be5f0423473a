/*
 * Copies a GStreamer video frame into one contiguous buffer without row padding, in the layout the
 * IPU task expects. The format is first mapped to a fourcc, which gives the total size; the plane
 * geometry worked out here must add up to that size. The frame is then mapped for reading, copied
 * plane by plane and unmapped.
 */
#include "platform/GstFramePack.h"

#include "platform/IpuTask.h"

#include <cstring>

// 0 stands for a format that has no mapping here.
uint32_t ipuFormatOf(GstVideoFormat format)
{
    switch (format) {
    case GST_VIDEO_FORMAT_I420:
        return ipuFourcc("I420");
    case GST_VIDEO_FORMAT_YV12:
        return ipuFourcc("YV12");
    case GST_VIDEO_FORMAT_NV12:
        return ipuFourcc("NV12");
    case GST_VIDEO_FORMAT_YUY2:
        return ipuFourcc("YUYV");
    case GST_VIDEO_FORMAT_UYVY:
        return ipuFourcc("UYVY");
    case GST_VIDEO_FORMAT_Y42B:
        return ipuFourcc("422P");
    case GST_VIDEO_FORMAT_RGB:
        return ipuFourcc("RGB3");
    case GST_VIDEO_FORMAT_BGR:
        return ipuFourcc("BGR3");
    case GST_VIDEO_FORMAT_RGBx:
        return ipuFourcc("RGB4");
    case GST_VIDEO_FORMAT_BGRx:
        return ipuFourcc("BGR4");
    default:
        return 0;
    }
}

bool packVideoFrame(GstBuffer* buffer, const GstVideoInfo& info, std::vector<uint8_t>& out)
{
    const uint32_t fmt = ipuFormatOf(GST_VIDEO_INFO_FORMAT(&info));
    const int w = GST_VIDEO_INFO_WIDTH(&info);
    const int h = GST_VIDEO_INFO_HEIGHT(&info);
    const std::size_t size = ipuFrameSize(fmt, w, h);
    if (!buffer || size == 0)
        return false;
    // Row bytes and rows of each plane as the task lays them out.
    const int cw = (w + 1) / 2;
    // Chroma sizes round up, so an odd edge keeps its sample: 5x3 in I420 gives cw 3 and ch 2,
    // hence 15 + 6 + 6 = 27 bytes.
    const int ch = (h + 1) / 2;
    int rowBytes[3] = { 0, 0, 0 };
    int rows[3] = { 0, 0, 0 };
    switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12:
        rowBytes[0] = w, rowBytes[1] = rowBytes[2] = cw, rows[0] = h, rows[1] = rows[2] = ch;
        break;
    case GST_VIDEO_FORMAT_NV12:
        rowBytes[0] = w, rowBytes[1] = 2 * cw, rows[0] = h, rows[1] = ch;
        break;
    case GST_VIDEO_FORMAT_Y42B:
        rowBytes[0] = w, rowBytes[1] = rowBytes[2] = cw, rows[0] = rows[1] = rows[2] = h;
        break;
    case GST_VIDEO_FORMAT_YUY2:
    case GST_VIDEO_FORMAT_UYVY:
        // Two pixels share four bytes, so a width of 5 takes 12 bytes a row.
        rowBytes[0] = 4 * cw, rows[0] = h;
        break;
    case GST_VIDEO_FORMAT_RGB:
    case GST_VIDEO_FORMAT_BGR:
        rowBytes[0] = 3 * w, rows[0] = h;
        break;
    default:
        rowBytes[0] = 4 * w, rows[0] = h;
        break;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, const_cast<GstVideoInfo*>(&info), buffer, GST_MAP_READ))
        return false;
    // From here on out is changed even if the result is false, so its contents count only on true.
    out.resize(size);
    uint8_t* dst = out.data();
    bool fits = true;
    for (int plane = 0; plane < 3 && rowBytes[plane] > 0; ++plane) {
        // A stride shorter than the packed row would make the copy read past that row.
        if (plane >= static_cast<int>(GST_VIDEO_FRAME_N_PLANES(&frame))
            || GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane) < rowBytes[plane]) {
            fits = false;
            // Leaves the loop rather than the function, so that the frame is still unmapped.
            break;
        }
        const uint8_t* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        // Source rows advance by the stride, packed rows by their bare length; dst runs on from
        // one plane into the next.
        for (int row = 0; row < rows[plane]; ++row, dst += rowBytes[plane])
            std::memcpy(dst, src + static_cast<std::size_t>(row) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane),
                rowBytes[plane]);
    }
    gst_video_frame_unmap(&frame);
    return fits;
}
