/*
 * Runs a GStreamer test pipeline and hands its frames to a polling consumer. start builds the
 * pipeline from a text description, onSample copies each sample on the streaming thread into put,
 * and put queues it and raises the eventfd; take clears both. The mutex covers only the queue, so
 * calls to start, stop and the setters must not overlap.
 */
#include "platform/QicCamera.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdio>
#include <sys/eventfd.h>

namespace {

// The bytes are copied because the mapping ends before the frame is consumed.
GstFlowReturn onSample(GstAppSink* sink, gpointer self)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        static_cast<QicCamera*>(self)->put(std::vector<char>(map.data, map.data + map.size));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

std::unique_ptr<QicCamera> QicCamera::create(const Config& config)
{
    // Non-blocking, so take returns at once when no frame has arrived.
    const int event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (event < 0)
        return nullptr;
    return std::unique_ptr<QicCamera>(new QicCamera(config, event));
}

QicCamera::QicCamera(const Config& config, int event)
    : m_config(config)
    , m_event(event)
{
    // put relies on at least one buffer: with 0 it would pop from an empty queue.
    if (m_config.buffers == 0)
        m_config.buffers = 1;
    if (m_config.fps == 0)
        m_config.fps = 1;
}

QicCamera::~QicCamera()
{
    stop();
}

int QicCamera::start()
{
    if (m_pipeline)
        return 0;
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    char line[512];
    if (m_config.h264)
        std::snprintf(line, sizeof line,
            "videotestsrc is-live=true pattern=ball ! video/x-raw,format=I420,width=%u,height=%u,framerate=%u/1 ! "
            "openh264enc name=encoder rate-control=bitrate bitrate=%u gop-size=%u ! h264parse config-interval=-1 ! "
            "video/x-h264,stream-format=byte-stream,alignment=au ! appsink name=sink sync=false",
            m_config.width, m_config.height, m_config.fps, m_config.bitrate, m_config.gop);
    else
        std::snprintf(line, sizeof line,
            "videotestsrc is-live=true pattern=smpte75 ! video/x-raw,format=YUY2,width=%u,height=%u,framerate=%u/1 ! "
            "appsink name=sink sync=false",
            m_config.width, m_config.height, m_config.fps);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(line, &error);
    // The parser can report an error and still return a partial pipeline, so both are released.
    if (error) {
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return -1;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = onSample;
    // Set before playing so that no early frame is missed. The callback holds a plain this, so the
    // pipeline must be stopped before the object goes, as the destructor does.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    gst_object_unref(sink);
    // Null for YUYV, whose pipeline has no encoder; otherwise a reference that stop gives back.
    m_encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
    m_pipeline = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stop();
        return -1;
    }
    return 0;
}

void QicCamera::stop()
{
    if (!m_pipeline)
        return;
    // Going to NULL ends the streaming thread's work, so no put follows and the final take leaves
    // the queue and descriptor empty.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_encoder)
        gst_object_unref(m_encoder);
    m_encoder = nullptr;
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    take();
}

void QicCamera::setBitrate(unsigned bitrate)
{
    m_config.bitrate = bitrate;
    if (m_encoder)
        g_object_set(m_encoder, "bitrate", bitrate, nullptr);
}

void QicCamera::setSize(unsigned width, unsigned height)
{
    m_config.width = width;
    m_config.height = height;
}

void QicCamera::requestKeyFrame()
{
    if (m_pipeline)
        gst_element_send_event(m_pipeline, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
}

// With 2 buffers, a third frame pushes out the first.
void QicCamera::put(std::vector<char> frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_frames.size() >= m_config.buffers)
            m_frames.pop_front();
        m_frames.push_back(std::move(frame));
    }
    const uint64_t one = 1;
    (void)!::write(m_event.get(), &one, sizeof one);
}

std::deque<std::vector<char>> QicCamera::take()
{
    // Cleared before the queue is emptied: a frame arriving in between costs at most one empty
    // wake-up. In the other order a frame could wait with the descriptor not readable.
    uint64_t count = 0;
    (void)!::read(m_event.get(), &count, sizeof count);
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_frames, {});
}
