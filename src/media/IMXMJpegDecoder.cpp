/*
 * Plays a Motion JPEG stream over HTTP through a GStreamer pipeline that is built in two steps.
 * start() sets up the HTTP source and the multipart demuxer and begins playing; the JPEG parser,
 * the VPU decoder and the video output follow in decoder_pad_added(), once the demuxer has seen
 * data and announces a pad. The bus handler watches the pipeline meanwhile. Both callbacks run on
 * whichever thread raises them, hold the bare decoder pointer, and report to the event loop with
 * MediaEvents that carry the stream's URL.
 */
#include "media/IMXMJpegDecoder.h"

#include "base/Logger.h"
#include "core/App.h"
#include "kv/kvBase64.h"
#include "media/MediaEvent.h"

#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

// The URL without its user information, as the source's location: the
// credentials reach the camera as user-id and user-pw and in the
// Authorization header, while the location is quoted in the error text the
// source puts on the bus, which the bus handler logs.
GfString withoutUserInfo(const GfString& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == GfString::npos)
        return url;
    const std::size_t start = scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::size_t at = url.rfind('@', end == GfString::npos ? url.npos : end);
    if (at == GfString::npos || at < start)
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// Reached through gst_element_call_async(), which holds a reference to the pipeline until this
// returns.
void recalculateLatency(GstElement* pipeline, gpointer)
{
    gst_bin_recalculate_latency(GST_BIN(pipeline));
}

// Passes the URL and not the decoder, because the event is handled later on the event loop, when
// the decoder may be gone. The decoder must not be null here.
void post(IMXDecoder* decoder, uint32_t code)
{
    App::getInstance()->postEvent(new MediaEvent(code, GfString(decoder->getServer())));
}

} // namespace

IMXMJpegDecoder::IMXMJpegDecoder(const char* url, const char* userId, const char* password)
    : IMXDecoder(url)
{
    GfString rest(m_server);
    if (::strncasecmp(rest.c_str(), "http://", 7) == 0)
        rest = rest.substr(7);
    // User information stands before the host: an "@" of the path or the
    // query (a mail address in a parameter) is none.
    const std::size_t end = rest.find_first_of("/?#");
    const std::size_t at = rest.substr(0, end).find('@');
    const GfString info = at == GfString::npos ? GfString() : rest.substr(0, at);
    const std::size_t colon = info.find(':');
    // An argument that is given and not empty wins over the URL's part, each on its own: a user
    // passed without a password still takes the password from the URL.
    m_user = userId && *userId ? GfString(userId) : info.substr(0, colon);
    m_password
        = password && *password ? GfString(password) : (colon == GfString::npos ? GfString() : info.substr(colon + 1));
    Logger::Instance()->Print(
        "IMXMJpegDecoder(%p) url[%s] user[%s]", static_cast<void*>(this), shownServer(), m_user.c_str());
}

IMXMJpegDecoder::~IMXMJpegDecoder()
{
    cleanup();
    if (m_pipeline) {
        // GStreamer wants an element in the NULL state before its last reference goes, and the
        // change ends the streaming threads, whose callbacks hold this object's address.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        Logger::Instance()->Print("IMXMJpegDecoder::~IMXMJpegDecoder clean up pipeline");
    }
    Logger::Instance()->Print("IMXMJpegDecoder::~IMXMJpegDecoder!");
}

int IMXMJpegDecoder::start()
{
    Logger* log = Logger::Instance();
    if (m_pipeline) {
        log->Log(LogCat::Phal, LogLevel::Warn, "IMXMJpegDecoder::start ERROR! IMXMJpegDecoder Pipeline exists!\n");
        return play();
    }
    GstElement* source = gst_element_factory_make("souphttpsrc", nullptr);
    GstElement* demux = gst_element_factory_make("multipartdemux", nullptr);
    if (!source || !demux) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXMJpegDecoder::start Cannot create the HTTP source or demuxer");
        // An element outside a bin has no owner but this method, so it is released by hand; the
        // lock failure below does the same.
        if (source)
            gst_object_unref(source);
        if (demux)
            gst_object_unref(demux);
        return GST_STATE_CHANGE_FAILURE;
    }
    // A new pipeline carries a floating reference; sinking it makes the decoder a true owner,
    // which the destructor's unref relies on.
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("IMXMJpegDecoder")));
    GstStructure* headers = gst_structure_new(
        "extra-headers", "Accept", G_TYPE_STRING, "image/jpeg", "Cache-Control", G_TYPE_STRING, "no-cache", nullptr);
    // The request always carries Basic credentials, empty ones as ":".
    // Real ones go only to this host: the source then follows no redirect to
    // another.
    const GfString pair = m_user + ":" + m_password;
    // Base64 makes 4 characters of every 3 bytes begun, plus the terminating zero: ":" alone needs
    // 3 / 3 * 4 + 1 = 5, for "Og==" and its end.
    std::vector<char> encoded((pair.size() + 2) / 3 * 4 + 1);
    kvBase64Encode(encoded.data(), pair.c_str());
    const GfString authorization = GfString("Basic ") + encoded.data();
    gst_structure_set(headers, "Authorization", G_TYPE_STRING, authorization.c_str(), nullptr);
    if (!m_user.empty() || !m_password.empty())
        g_object_set(source, "automatic-redirect", FALSE, nullptr);
    g_object_set(source, "extra-headers", headers, nullptr);
    // Setting the property copied the structure, so this one is still to be freed here.
    gst_structure_free(headers);
    KvMutexLocker held = lockFor(1000);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to get lock when starting mjpeg decoder");
        gst_object_unref(source);
        gst_object_unref(demux);
        return GST_STATE_CHANGE_FAILURE;
    }
    g_object_set(source, "location", withoutUserInfo(GfString(m_server)).c_str(), nullptr);
    log->Print("IMXMJpegDecoder::start Setting user [%s]", m_user.c_str());
    if (!m_user.empty())
        g_object_set(source, "user-id", m_user.c_str(), nullptr);
    if (!m_password.empty())
        g_object_set(source, "user-pw", m_password.c_str(), nullptr);
    // The bin takes over both elements, so no release by hand may follow.
    gst_bin_add_many(GST_BIN(m_pipeline), source, demux, nullptr);
    gst_element_link(source, demux);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // Installed before play(), so that the messages of the start-up are seen too.
    gst_bus_set_sync_handler(bus, &IMXMJpegDecoder::defaultBusHandlerMjpg, this, nullptr);
    gst_object_unref(bus);
    // The demuxer has no source pads until it has parsed the start of the response, so the rest of
    // the chain waits for this signal.
    if (g_signal_connect(demux, "pad-added", G_CALLBACK(&IMXMJpegDecoder::decoder_pad_added), this) == 0)
        std::printf("Failed to connect to demuxer\n");
    // Released first, so that play() is not entered with the decoder's lock held.
    held.unlock();
    log->Log(LogCat::Phal, LogLevel::Diag, "MJpeg decoder created.  Activating to detect stream");
    return play();
}

void IMXMJpegDecoder::updateLocation()
{
    if (!m_videoSink)
        return;
    IMXDecoder::updateLocation();
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Setting mjpeg video sync=false");
    // With sync off the sink shows a frame on arrival instead of waiting for its timestamp. Set
    // after the base call, so that this value has the last word.
    g_object_set(m_videoSink, "sync", FALSE, nullptr);
}

void IMXMJpegDecoder::decoder_pad_added(GstElement* demux, GstPad* pad, void* data)
{
    (void)demux;
    auto* decoder = static_cast<IMXMJpegDecoder*>(data);
    Logger* log = Logger::Instance();
    // Current caps exist only once negotiated; otherwise the pad is asked what it could carry.
    // Either call returns a reference, which the one unref at the end drops.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    log->Print("decoder_pad_added %p\n", static_cast<void*>(pad));
    if (!caps)
        return;
    const GstStructure* structure = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    if (structure && gst_structure_has_name(structure, "image/jpeg") && decoder->isVideoEnabled()) {
        GstElement* vpu = gst_element_factory_make("mfw_vpudecoder", nullptr);
        GstElement* parser = gst_element_factory_make("jpegparse", nullptr);
        if (!vpu || !parser) {
            log->Print("Failed to create video q!\n");
            if (vpu)
                gst_object_unref(vpu);
            if (parser)
                gst_object_unref(parser);
        } else {
            g_object_set(vpu, "codec-type", 7, "framedrop", FALSE, nullptr);
            // From here the bin owns both elements, so a failed link below does not release them.
            gst_bin_add_many(GST_BIN(decoder->getPipeline()), parser, vpu, nullptr);
            gst_element_link(parser, vpu);
            GstPad* parserPad = gst_element_get_static_pad(parser, "sink");
            if (gst_pad_link(pad, parserPad) != GST_PAD_LINK_OK) {
                log->Print("Failed to link video q\n");
            } else {
                GstPad* out = gst_element_get_static_pad(vpu, "src");
                decoder->connectVideo(out);
                gst_object_unref(out);
            }
            gst_object_unref(parserPad);
            // Elements added to a pipeline already under way stay in NULL and take no data until
            // they adopt its state; they are linked by then.
            gst_element_sync_state_with_parent(parser);
            gst_element_sync_state_with_parent(vpu);
        }
    } else {
        log->Print("Unhandled caps: %p\n", static_cast<void*>(caps));
    }
    post(decoder, MediaEvent::StreamStart);
    log->Print("Posting MediaEvent::StreamStart for server [%s]", decoder->shownServer());
    log->Print("IMXMJpegDecoder playing...");
    log->Log(LogCat::Phal, LogLevel::Diag, "MJpeg decoder detected stream.  Playing...");
    gst_caps_unref(caps);
}

// GST_BUS_DROP tells the bus that the handler has disposed of the message, so the cases that break
// out of the switch all end at the unref below it.
GstBusSyncReply IMXMJpegDecoder::defaultBusHandlerMjpg(GstBus* bus, GstMessage* message, void* data)
{
    auto* decoder = static_cast<IMXMJpegDecoder*>(data);
    Logger* log = Logger::Instance();
    const char* source = GST_MESSAGE_SRC(message) ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) : "(NULL)";
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        log->Print("(%s) Sending StreamStop/EOS event for stream", source);
        log->Log(LogCat::Phal, LogLevel::Warn, "Media: EOS detected");
        if (decoder)
            post(decoder, MediaEvent::StreamStop);
        break;
    case GST_MESSAGE_ERROR: {
        GError* problem = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &problem, &debug);
        const int domain = problem ? static_cast<int>(problem->domain) : 0;
        const int code = problem ? problem->code : 0;
        const char* text = problem && problem->message ? problem->message : "";
        log->Print("(%s) Error is: %d/%d/%s, debug: %s", source, domain, code, text, debug ? debug : "");
        log->Log(
            LogCat::Phal, LogLevel::Error, "Media error: %d/%d/%s, debug: %s", domain, code, text, debug ? debug : "");
        if (decoder) {
            // One failure can bring several errors from different elements; while the flag stays
            // set, only the first posts StreamError.
            if (decoder->isRestarting()) {
                log->Log(LogCat::Phal, LogLevel::Diag, "We're already restarting.  Ignoring...");
            } else {
                decoder->setRestarting(true);
                log->Print("Sending StreamError event for stream: %s", decoder->shownServer());
                post(decoder, MediaEvent::StreamError);
            }
        }
        if (problem)
            g_error_free(problem);
        g_free(debug);
        break;
    }
    case GST_MESSAGE_STATE_CHANGED: {
        GstObject* from = GST_MESSAGE_SRC(message);
        // An object without a parent is the pipeline itself; state changes of the elements inside
        // it are passed over.
        if (!from || GST_OBJECT_PARENT(from))
            break;
        GstState before = GST_STATE_VOID_PENDING;
        GstState after = GST_STATE_VOID_PENDING;
        gst_message_parse_state_changed(message, &before, &after, nullptr);
        log->Print("IMXDecoder::defaultBusHandler Element %s changed state from %s to %s.", GST_OBJECT_NAME(from),
            gst_element_state_get_name(before), gst_element_state_get_name(after));
        // Leaving PLAYING happens once per stop: on the way down to NULL, PLAYING to PAUSED posts
        // the event, while PAUSED to READY and READY to NULL do not.
        if (before == GST_STATE_PLAYING && decoder) {
            post(decoder, MediaEvent::StreamStop);
            log->Print("Posting MediaEvent::StreamStop for server [%s]", decoder->shownServer());
        }
        break;
    }
    case GST_MESSAGE_LATENCY:
        log->Print("Latency message -- recalculating...");
        // On the pipeline's own thread pool, as every decoder does it.
        if (decoder && decoder->getPipeline() && GST_IS_BIN(decoder->getPipeline()))
            gst_element_call_async(decoder->getPipeline(), recalculateLatency, nullptr, nullptr);
        break;
    case GST_MESSAGE_QOS:
        // Counted and answered as every decoder does; that handler releases
        // the message.
        return IMXDecoder::defaultBusHandler(bus, message, data);
    default:
        break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}
