#include "media/IMXCameraEncoder.h"

#include "base/Logger.h"
#include "media/IMXCameraManager.h"
#include "platform/GstVariables.h"

#include <gst/app/gstappsrc.h>

#include <cstring>

namespace {

constexpr int c_lockMs = 1000;
constexpr int c_rawWidth = 320;
constexpr int c_rawHeight = 240;
constexpr int c_rawFramerate = 5;
constexpr int c_payloadType = 96;
constexpr int c_configInterval = 5;
constexpr int c_multicastTtl = 64;
constexpr const char* c_discardHost = "127.0.0.1";
constexpr int c_discardPort = 9;

Logger* log()
{
    return Logger::Instance();
}

GstCaps* yuvCaps()
{
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "YUY2", "width", G_TYPE_INT, c_rawWidth,
        "height", G_TYPE_INT, c_rawHeight, "framerate", GST_TYPE_FRACTION, c_rawFramerate, 1, nullptr);
}

void addGhost(GstElement* bin, GstElement* element, const char* padName, const char* ghostName, const char* failure)
{
    GstPad* pad = gst_element_get_static_pad(element, padName);
    GstPad* ghost = pad ? gst_ghost_pad_new(ghostName, pad) : nullptr;
    if (pad)
        gst_object_unref(pad);
    if (!ghost || !gst_element_add_pad(bin, ghost))
        log()->Print("%s", failure);
}

void setSourceProperties(GstElement* source, GstCaps* caps)
{
    g_object_set(source, "caps", caps, "stream-type", 0, "size", static_cast<gint64>(-1), "do-timestamp", TRUE,
        "is-live", TRUE, "format", GST_FORMAT_TIME, nullptr);
}

} // namespace

IMXCameraEncoder::IMXCameraEncoder(const char* url)
    : IMXDecoder(url)
{
    log()->Print("Creating IMXCameraEncoder: %s", shownServer());
    const std::size_t length = std::strlen(m_server);
    m_name = GfString(length > 6 ? m_server + 6 : "");
    setup();
}

IMXCameraEncoder::IMXCameraEncoder()
    : IMXDecoder()
    , m_name("local")
{
    log()->Print("Creating local IMXCameraEncoder");
    setup();
}

void IMXCameraEncoder::setup()
{
    log()->Print("IMXCameraEncoder::setup");
    m_pipeline = nullptr;
    m_yuvSrc = nullptr;
    m_h264Src = nullptr;
    setRotation(3);
    m_videoSink = nullptr;
    m_videoPad = nullptr;
    m_frameCount.store(0);
}

IMXCameraEncoder::~IMXCameraEncoder()
{
    // The capture thread pushes into the sources: it ends first.
    IMXCameraManager::getInstance()->releaseCamera(false);
    cleanup();
    if (m_pipeline) {
        log()->Print("Deleting camera pipeline");
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    if (m_rtpEntry)
        gst_object_unref(m_rtpEntry);
    m_rtpEntry = nullptr;
}

void IMXCameraEncoder::createElements()
{
    log()->Print("************* Creating elements ***************** ");
    if (!m_pipeline) {
        log()->Print("Creating my own camera pipeline");
        m_pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("capture")));
        connectDefaultBusHandler();
    }
    IMXCameraManager* camera = IMXCameraManager::getInstance();
    GstCaps* yuv = yuvCaps();
    GstCaps* h264 = gst_caps_new_simple("video/x-h264", "width", G_TYPE_INT, camera->getWidth(), "height", G_TYPE_INT,
        camera->getHeight(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, "stream-format", G_TYPE_STRING,
        "byte-stream", "alignment", G_TYPE_STRING, "au", "level", G_TYPE_STRING, "1.1", "profile", G_TYPE_STRING,
        "constrained-baseline", nullptr);

    m_previewBin = gst_bin_new("previewBin");
    GstElement* yuvFilter = gst_element_factory_make("capsfilter", "yuvfilter");
    GstElement* identity = gst_element_factory_make("identity", "identityp");
    GstElement* queue = gst_element_factory_make("queue", "previewQ");
    GstCaps* filterCaps = yuvCaps();
    g_object_set(yuvFilter, "caps", filterCaps, nullptr);
    gst_caps_unref(filterCaps);
    g_object_set(queue, "max-size-buffers", 10, "max-size-bytes", 0, "max-size-time", static_cast<guint64>(0), "leaky",
        2, nullptr);
    gst_bin_add_many(GST_BIN(m_previewBin), yuvFilter, identity, queue, nullptr);
    gst_element_link_many(yuvFilter, identity, queue, nullptr);
    addGhost(m_previewBin, yuvFilter, "sink", "sink", "Failed to add sink pad to bin");
    addGhost(m_previewBin, queue, "src", "src", "Failed to add decoder src pad to bin");
    log()->Print("Gst pad name is %s", "src");

    m_decodeBin = gst_bin_new("decodeBin");
    GstElement* h264Filter = gst_element_factory_make("capsfilter", "h264filter");
    GstElement* parse = gst_element_factory_make("h264parse", "h264parse");
    GstElement* valve = gst_element_factory_make("valve", "valve");
    GstCaps* range = gst_caps_new_simple(
        "video/x-h264", "width", GST_TYPE_INT_RANGE, 160, 1280, "height", GST_TYPE_INT_RANGE, 128, 720, nullptr);
    g_object_set(h264Filter, "caps", range, nullptr);
    gst_caps_unref(range);
    g_object_set(valve, "drop", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(m_decodeBin), h264Filter, parse, valve, nullptr);
    gst_element_link_many(h264Filter, parse, valve, nullptr);
    addGhost(m_decodeBin, h264Filter, "sink", "sink", "Failed to add sink pad to bin");
    addGhost(m_decodeBin, valve, "src", "src", "Failed to add src pad to bin");

    m_yuvSrc = gst_element_factory_make("appsrc", "yuvSrc");
    m_h264Src = gst_element_factory_make("appsrc", "h264Src");
    setSourceProperties(m_yuvSrc, yuv);
    setSourceProperties(m_h264Src, h264);
    gst_caps_unref(yuv);
    gst_caps_unref(h264);

    m_rtpPay = gst_element_factory_make("rtph264pay", nullptr);
    m_rtpParse = gst_element_factory_make("h264parse", nullptr);
    m_udpSink = gst_element_factory_make("udpsink", nullptr);
    if (!m_rtpPay || !m_udpSink || !m_rtpParse) {
        log()->Log(LogCat::Phal, LogLevel::Error, "IMXCameraEncoder::createElements failed to create network elements");
    } else {
        m_rtpEntry = gst_element_get_static_pad(m_rtpParse, "sink");
        g_object_set(m_rtpPay, "pt", c_payloadType, "config-interval", c_configInterval, nullptr);
        // The branch is linked only once sending starts: the sink must not
        // hold the pipeline back waiting for a first buffer.
        g_object_set(m_udpSink, "host", c_discardHost, "port", c_discardPort, "sync", FALSE, "async", FALSE, nullptr);
    }

    gst_bin_add_many(GST_BIN(m_pipeline), m_yuvSrc, m_h264Src, m_previewBin, m_decodeBin, nullptr);
    for (GstElement* element : { m_rtpParse, m_rtpPay, m_udpSink })
        if (element)
            gst_bin_add(GST_BIN(m_pipeline), element);
    gst_element_link(m_yuvSrc, m_previewBin);
    gst_element_link(m_h264Src, m_decodeBin);
    if (m_rtpParse && m_rtpPay && m_udpSink)
        gst_element_link_many(m_rtpParse, m_rtpPay, m_udpSink, nullptr);

    GstPad* preview = gst_element_get_static_pad(m_previewBin, "src");
    connectVideo(preview);
    if (preview)
        gst_object_unref(preview);
    log()->Print("elements created...");
}

int IMXCameraEncoder::start()
{
    if (m_pipeline) {
        log()->Print("ERROR! IMXCameraEncoder::start Pipeline exists!");
        return GST_STATE_CHANGE_SUCCESS;
    }
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log()->Log(LogCat::Phal, LogLevel::Error, "Failed to get lock when starting camera");
        return GST_STATE_CHANGE_FAILURE;
    }
    log()->Print("IMXCameraEncoder::start()");
    createElements();
    int result = GST_STATE_CHANGE_SUCCESS;
    if (IMXCameraManager::getInstance()->setEncoder(this) != 0) {
        log()->Print("Failed to config camera");
        stop();
        result = GST_STATE_CHANGE_FAILURE;
    } else {
        log()->Print("IMXCameraEncoder::play!");
        result = play();
    }
    return result;
}

int IMXCameraEncoder::play()
{
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log()->Log(LogCat::Phal, LogLevel::Error, "Failed to get lock when playing the camera");
        return GST_STATE_CHANGE_FAILURE;
    }
    int result = GST_STATE_CHANGE_SUCCESS;
    if (!m_pipeline) {
        log()->Log(LogCat::Phal, LogLevel::Warn, "IMXCameraEncoder::play Pipeline doesn't exist to play!");
    } else if (isPlaying()) {
        log()->Log(LogCat::Phal, LogLevel::Warn, "IMXCameraEncoder::play Already playing!");
    } else {
        IMXCameraManager::getInstance()->startCapture();
        updateLocation();
        result = IMXDecoder::play();
        startSending(c_discardHost, c_discardPort);
    }
    return result;
}

int IMXCameraEncoder::stop()
{
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log()->Log(LogCat::Phal, LogLevel::Error, "Failed to get lock when stopping the camera");
        return GST_STATE_CHANGE_FAILURE;
    }
    IMXCameraManager* camera = IMXCameraManager::getInstance();
    if (camera->stopCapture())
        camera->closeCamera();
    const int result = IMXDecoder::stop();
    return result;
}

bool IMXCameraEncoder::startSending(const char* host, int port)
{
    if (!m_pipeline)
        return false;
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log()->Print("IMXCameraEncoder::startSending failed");
        return false;
    }
    if (!m_udpSink || !m_rtpPay || !m_rtpParse || !m_rtpEntry) {
        return false;
    }
    g_object_set(m_udpSink, "host", host, "port", port, "sync", FALSE, "ttl-mc", c_multicastTtl, nullptr);
    gst_element_set_state(m_udpSink, GST_STATE_PLAYING);
    gst_element_set_state(m_rtpPay, GST_STATE_PLAYING);
    gst_element_set_state(m_rtpParse, GST_STATE_PLAYING);
    startSending(m_rtpEntry);
    return true;
}

bool IMXCameraEncoder::startSending(GstPad* sinkPad)
{
    log()->Print("IMXCameraEncoder::startSending");
    GstElement* valve = m_pipeline ? gst_bin_get_by_name(GST_BIN(m_pipeline), "valve") : nullptr;
    GstElement* decodeBin = m_pipeline ? gst_bin_get_by_name(GST_BIN(m_pipeline), "decodeBin") : nullptr;
    bool sent = false;
    GstPad* source = decodeBin ? gst_element_get_static_pad(decodeBin, "src") : nullptr;
    if (!valve || !decodeBin || !source) {
        log()->Print("IMXCameraEncoder::startSending epic failure");
    } else if (GstPadLinkReturn linked = gst_pad_is_linked(source) ? GST_PAD_LINK_OK : gst_pad_link(source, sinkPad);
               linked != GST_PAD_LINK_OK) {
        log()->Print("Wth: pad link return: %d", static_cast<int>(linked));
    } else {
        log()->Print("IMXCameraEncoder::startSending - opening valve");
        log()->Log(LogCat::Phal, LogLevel::Diag, "Opening video feed traffic valve");
        g_object_set(valve, "drop", FALSE, nullptr);
        IMXCameraManager::getInstance()->enableh264Capture();
        GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(
            GST_BIN(m_pipeline), GST_DEBUG_GRAPH_SHOW_ALL, "IMXCameraEncoder_onStartSending");
        sent = true;
    }
    if (source)
        gst_object_unref(source);
    if (valve)
        gst_object_unref(valve);
    if (decodeBin)
        gst_object_unref(decodeBin);
    return sent;
}

void IMXCameraEncoder::stopSending()
{
    GstElement* valve = m_pipeline ? gst_bin_get_by_name(GST_BIN(m_pipeline), "valve") : nullptr;
    if (!valve) {
        log()->Print("IMXCameraEncoder::stopSending epic failure");
        return;
    }
    log()->Log(LogCat::Phal, LogLevel::Diag, "Closing video feed traffic valve");
    g_object_set(valve, "drop", TRUE, nullptr);
    gst_object_unref(valve);
    if (m_udpSink)
        g_object_set(m_udpSink, "host", c_discardHost, "port", c_discardPort, nullptr);
}

void IMXCameraEncoder::pushFrame(GstElement* source, unsigned length, const char* data, const char* failure)
{
    if (!source || !data || length == 0)
        return;
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, length, nullptr);
    if (!buffer) {
        log()->Log(LogCat::Phal, LogLevel::Error, "%s", failure);
        return;
    }
    gst_buffer_fill(buffer, 0, data, length);
    const GstFlowReturn flow = gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    if (flow != GST_FLOW_OK)
        log()->Print(
            source == m_yuvSrc ? "Failed to push buffer: %d" : "Failed to push 264 buffer: %d", static_cast<int>(flow));
}

void IMXCameraEncoder::pushYuvFrame(unsigned length, const char* data)
{
    pushFrame(m_yuvSrc, length, data, "Unable to allocate memory for camera frame");
}

void IMXCameraEncoder::pushH264Frame(unsigned length, const char* data)
{
    pushFrame(m_h264Src, length, data, "Unable to allocate memory for h264 rame");
}
