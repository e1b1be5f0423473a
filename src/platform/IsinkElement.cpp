/*
 * Paints raw video frames into a rectangle of the video plane as a GStreamer base sink. setCaps
 * stores the negotiated format; render then copies the active window under the object lock and
 * passes it to draw, which packs the frame, converts it into a scratch buffer and copies the
 * visible part to the plane. Window properties collect in one Window and become active together,
 * so no frame is drawn into a half-changed rectangle. The scratch buffers are kept from frame to
 * frame. stop lets go of the plane, and the next frame with a window to fill opens it again.
 */
#include "platform/IsinkElement.h"

#include "platform/GstFramePack.h"
#include "platform/GstVariables.h"
#include "platform/IpuTask.h"
#include "platform/VideoPlane.h"

#include <gst/base/gstbasesink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A default window has no size, which draw takes as nothing to show, so a new sink stays blank
// until a size is committed. left and top may be negative.
struct Window {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int rotation = 0;
};

// GObject allocates this struct as zeroed memory and runs no C++ constructors on it. Members that
// need construction are therefore held by pointer, made in isink_init and deleted in finalize.
// parent must stay the first member, because the casts between the GStreamer types and Isink
// depend on it.
struct Isink {
    GstBaseSink parent;
    // Guarded by the object lock: the window properties arrive on the
    // application's threads while frames are drawn on the streaming thread.
    Window pending;
    Window shown;
    gboolean renderNotify;
    gboolean dropFrame;
    // Streaming thread only.
    GstVideoInfo info;
    // FALSE until caps are accepted and again after stop; render refuses frames meanwhile.
    gboolean infoValid;
    // The outer pointer lasts as long as the element; the inner one is empty while no plane is
    // open.
    std::unique_ptr<VideoPlane>* plane;
    std::vector<uint8_t>* packed;
    // The whole converted window, before the parts off the plane are cut away.
    std::vector<uint8_t>* window;
};

struct IsinkClass {
    GstBaseSinkClass parent;
};

// Ids start at 1 because GObject reserves property id 0.
enum {
    PropAxisLeft = 1,
    PropAxisTop,
    PropDispWidth,
    PropDispHeight,
    PropRotation,
    PropDispConfig,
    PropRenderNotify,
    PropEnableDropFrame,
};

guint s_showFrameSignal = 0;

// Generates isink_get_type and isink_parent_class, and calls isink_class_init once for the type
// and isink_init for each instance, so those names must match.
G_DEFINE_TYPE(Isink, isink, GST_TYPE_BASE_SINK)

Isink* self(gpointer object)
{
    return reinterpret_cast<Isink*>(object);
}

// A format added here must also be known to ipuFormatOf, or setCaps rejects it after negotiation
// has offered it.
GstStaticPadTemplate s_sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("{ I420, YV12, NV12, YUY2, UYVY, Y42B, BGRx, RGBx, RGB, BGR }")));

// The window properties only change pending. Setting "axis-left" to 100 and "disp-width" to 640
// moves nothing until "disp-config" is set TRUE.
void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    Isink* sink = self(object);
    GST_OBJECT_LOCK(sink);
    switch (id) {
    case PropAxisLeft:
        sink->pending.left = g_value_get_int(value);
        break;
    case PropAxisTop:
        sink->pending.top = g_value_get_int(value);
        break;
    case PropDispWidth:
        sink->pending.width = g_value_get_int(value);
        break;
    case PropDispHeight:
        sink->pending.height = g_value_get_int(value);
        break;
    case PropRotation:
        sink->pending.rotation = g_value_get_int(value);
        break;
    case PropDispConfig:
        // pending keeps its values after the copy, so a later commit may change one field and
        // leave the others as they were. Setting FALSE does nothing.
        if (g_value_get_boolean(value))
            sink->shown = sink->pending;
        break;
    case PropRenderNotify:
        sink->renderNotify = g_value_get_boolean(value);
        break;
    case PropEnableDropFrame:
        sink->dropFrame = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
    GST_OBJECT_UNLOCK(sink);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    Isink* sink = self(object);
    GST_OBJECT_LOCK(sink);
    // The window reads back as it is shown, not as it is pending.
    switch (id) {
    case PropAxisLeft:
        g_value_set_int(value, sink->shown.left);
        break;
    case PropAxisTop:
        g_value_set_int(value, sink->shown.top);
        break;
    case PropDispWidth:
        g_value_set_int(value, sink->shown.width);
        break;
    case PropDispHeight:
        g_value_set_int(value, sink->shown.height);
        break;
    case PropRotation:
        g_value_set_int(value, sink->shown.rotation);
        break;
    case PropDispConfig:
        // Committing is an action and not a state, so there is nothing to read back.
        g_value_set_boolean(value, FALSE);
        break;
    case PropRenderNotify:
        g_value_set_boolean(value, sink->renderNotify);
        break;
    case PropEnableDropFrame:
        g_value_set_boolean(value, sink->dropFrame);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
    GST_OBJECT_UNLOCK(sink);
}

// Parses into a local first, so rejected caps leave the stored format as it was.
gboolean setCaps(GstBaseSink* base, GstCaps* caps)
{
    Isink* sink = self(base);
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps) || ipuFormatOf(GST_VIDEO_INFO_FORMAT(&info)) == 0)
        return FALSE;
    sink->info = info;
    sink->infoValid = TRUE;
    return TRUE;
}

// Draws the frame into the window; the parts of the window off the plane are
// cut off, the picture keeps the window's scale.
void draw(Isink* sink, GstBuffer* buffer, const Window& window)
{
    if (window.width <= 0 || window.height <= 0)
        return;
    // Opened on the first frame that has a window to fill; when opening fails, the next such frame
    // tries again.
    if (!*sink->plane)
        *sink->plane = VideoPlane::open();
    VideoPlane* plane = sink->plane->get();
    if (!plane || !packVideoFrame(buffer, sink->info, *sink->packed))
        return;
    IpuInput input;
    input.width = GST_VIDEO_INFO_WIDTH(&sink->info);
    input.height = GST_VIDEO_INFO_HEIGHT(&sink->info);
    input.fmt = ipuFormatOf(GST_VIDEO_INFO_FORMAT(&sink->info));
    input.input_crop_win.win_w = input.width;
    input.input_crop_win.win_h = input.height;
    // Crop metadata selects the part of the frame to show: a 1920x1088 frame with a 1920x1080 crop
    // at 0,0 loses its last 8 rows. A crop that is empty or fails the bounds test is ignored and
    // the full frame is used.
    if (GstVideoCropMeta* crop = gst_buffer_get_video_crop_meta(buffer)) {
        if (crop->width > 0 && crop->height > 0 && crop->x + crop->width <= static_cast<guint>(input.width)
            && crop->y + crop->height <= static_cast<guint>(input.height)) {
            input.input_crop_win.pos_x = static_cast<int>(crop->x);
            input.input_crop_win.pos_y = static_cast<int>(crop->y);
            input.input_crop_win.win_w = static_cast<int>(crop->width);
            input.input_crop_win.win_h = static_cast<int>(crop->height);
        }
    }
    IpuOutput output;
    // Limits the scratch buffer to 8192 * 8192 * 4 bytes, which is 256 MiB. A longer side is drawn
    // 8192 pixels long.
    output.width = std::min(window.width, 8192);
    output.height = std::min(window.height, 8192);
    output.fmt = ipuFourcc("BGR4");
    output.rot = window.rotation;
    const std::size_t rowBytes = static_cast<std::size_t>(output.width) * 4;
    sink->window->resize(rowBytes * output.height);
    if (!ipuConvert(input, sink->packed->data(), output, sink->window->data(), rowBytes))
        return;
    // Intersects the window with the plane. With left -100, width 640 and a plane 1280 wide, x0 is
    // 0 and x1 is 540, so each row copies 540 pixels starting at column 100 of the converted
    // picture.
    const int x0 = std::max(window.left, 0);
    const int y0 = std::max(window.top, 0);
    const int x1 = std::min(window.left + output.width, plane->width());
    const int y1 = std::min(window.top + output.height, plane->height());
    if (x1 <= x0 || y1 <= y0)
        return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(plane->pixels() + static_cast<std::size_t>(y) * plane->stride() + static_cast<std::size_t>(x0) * 4,
            sink->window->data() + static_cast<std::size_t>(y - window.top) * rowBytes
                + static_cast<std::size_t>(x0 - window.left) * 4,
            static_cast<std::size_t>(x1 - x0) * 4);
}

// A frame that cannot be drawn still returns GST_FLOW_OK, so a missing plane or an empty window
// does not stop the pipeline; only missing caps do.
GstFlowReturn render(GstBaseSink* base, GstBuffer* buffer)
{
    Isink* sink = self(base);
    if (!sink->infoValid)
        return GST_FLOW_NOT_NEGOTIATED;
    // The lock is held just for the copy. Property calls need not wait for a conversion, and a
    // signal handler can use the properties, which take this same non-recursive lock.
    GST_OBJECT_LOCK(sink);
    const Window window = sink->shown;
    const gboolean notify = sink->renderNotify;
    GST_OBJECT_UNLOCK(sink);
    draw(sink, buffer, window);
    // Handlers run on the streaming thread, so a slow one delays the next frame.
    if (notify)
        g_signal_emit(sink, s_showFrameSignal, 0, buffer);
    return GST_FLOW_OK;
}

gboolean stop(GstBaseSink* base)
{
    Isink* sink = self(base);
    sink->infoValid = FALSE;
    sink->plane->reset();
    return TRUE;
}

// The parent's finalize comes last because the instance must not be touched after it.
void finalize(GObject* object)
{
    Isink* sink = self(object);
    delete sink->plane;
    delete sink->packed;
    delete sink->window;
    G_OBJECT_CLASS(isink_parent_class)->finalize(object);
}

void isink_class_init(IsinkClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    GstBaseSinkClass* base = GST_BASE_SINK_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    object->finalize = finalize;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        object, PropAxisLeft, g_param_spec_int("axis-left", "", "", G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(
        object, PropAxisTop, g_param_spec_int("axis-top", "", "", G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(
        object, PropDispWidth, g_param_spec_int("disp-width", "", "", 0, G_MAXINT, 0, flags));
    g_object_class_install_property(
        object, PropDispHeight, g_param_spec_int("disp-height", "", "", 0, G_MAXINT, 0, flags));
    g_object_class_install_property(object, PropRotation, g_param_spec_int("rotation", "", "", 0, 7, 0, flags));
    g_object_class_install_property(object, PropDispConfig, g_param_spec_boolean("disp-config", "", "", FALSE, flags));
    g_object_class_install_property(
        object, PropRenderNotify, g_param_spec_boolean("render-notify", "", "", FALSE, flags));
    g_object_class_install_property(
        object, PropEnableDropFrame, g_param_spec_boolean("enable-drop-frame", "", "", FALSE, flags));
    s_showFrameSignal = g_signal_new("show-video-frame", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr,
        nullptr, nullptr, G_TYPE_NONE, 1, GST_TYPE_BUFFER);
    gst_element_class_set_static_metadata(
        element, "Video plane sink", "Sink/Video", "Draws frames into a window of the video plane", "zev");
    gst_element_class_add_static_pad_template(element, &s_sinkTemplate);
    base->set_caps = setCaps;
    base->render = render;
    base->stop = stop;
}

void isink_init(Isink* sink)
{
    sink->pending = Window();
    sink->shown = Window();
    sink->renderNotify = FALSE;
    sink->dropFrame = FALSE;
    sink->infoValid = FALSE;
    sink->plane = new std::unique_ptr<VideoPlane>();
    sink->packed = new std::vector<uint8_t>();
    sink->window = new std::vector<uint8_t>();
    // Frames wait for their timestamps on the pipeline clock unless the application turns "sync"
    // off.
    gst_base_sink_set_sync(GST_BASE_SINK(sink), TRUE);
}

} // namespace

GType isinkElementGetType()
{
    return isink_get_type();
}
