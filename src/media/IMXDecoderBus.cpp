/*
 * Handles a pipeline's bus messages at the moment they are posted, logging them and turning the
 * important ones into MediaEvents. The handler at the end sorts messages by type and passes the
 * longer cases to the helpers above it, which borrow the message while the handler keeps the duty
 * to release it. Events go out through one helper and carry the server URL, so a receiver
 * identifies the stream by that text. The state shared between messages is the decoder's QoS
 * counter, which turns a run of QoS reports into a single restart request.
 */
#include "base/Logger.h"
#include "core/App.h"
#include "media/IMXDecoder.h"
#include "media/MediaEvent.h"

#include <cstring>
#include <unistd.h>

namespace {

// A clock time split for the "%u:%02u:%02u.%09u" patterns. ns is the remainder within one second,
// so it stays below 1000000000 and fits an unsigned.
struct Hms {
    unsigned h;
    unsigned m;
    unsigned s;
    unsigned ns;
};

// An undefined time prints as 99:99:99.999999999.
Hms hms(GstClockTime time)
{
    if (!GST_CLOCK_TIME_IS_VALID(time))
        return { 99, 99, 99, 999999999 };
    // Hours are not wrapped at 24, while minutes and seconds are taken modulo 60. For example
    // 3725000000005 ns gives 1, 2, 5 and 5, printed as 1:02:05.000000005.
    return { static_cast<unsigned>(time / (GST_SECOND * 3600)), static_cast<unsigned>((time / (GST_SECOND * 60)) % 60),
        static_cast<unsigned>((time / GST_SECOND) % 60), static_cast<unsigned>(time % GST_SECOND) };
}

const char* sourceName(GstMessage* message)
{
    // A message may have no source, and the name macro would dereference the null pointer.
    return GST_MESSAGE_SRC(message) ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) : "(NULL)";
}

// Has the signature gst_element_call_async expects. The cast relies on the GST_IS_BIN check made
// in the LATENCY case before the call is queued.
void recalculateLatency(GstElement* pipeline, gpointer)
{
    gst_bin_recalculate_latency(GST_BIN(pipeline));
}

// Dereferences the decoder, so callers check it for null first. The event is allocated here and
// handed to the application; nothing in this code touches it afterwards.
void post(IMXDecoder* decoder, uint32_t code)
{
    App::getInstance()->postEvent(new MediaEvent(code, GfString(decoder->getServer())));
}

void stateChanged(IMXDecoder* decoder, GstMessage* message)
{
    GstObject* source = GST_MESSAGE_SRC(message);
    // Only the pipeline's own changes count; its elements' say nothing.
    if (!source || GST_OBJECT_PARENT(source))
        return;
    GstState from = GST_STATE_VOID_PENDING;
    GstState to = GST_STATE_VOID_PENDING;
    gst_message_parse_state_changed(message, &from, &to, nullptr);
    Logger* log = Logger::Instance();
    log->Print("IMXDecoder::defaultBusHandler Element %s changed state from %s to %s.", GST_OBJECT_NAME(source),
        gst_element_state_get_name(from), gst_element_state_get_name(to));
    if (!decoder)
        return;
    // The new state is tested first, so a change that ends in PLAYING gives StreamStart whatever
    // came before. PLAYING to PAUSED gives StreamStop; READY to PAUSED is only logged.
    if (to == GST_STATE_PLAYING) {
        post(decoder, MediaEvent::StreamStart);
        log->Print(
            "IMXDecoder::defaultBusHandler Posting MediaEvent::StreamStart for server [%s]", decoder->shownServer());
    } else if (from == GST_STATE_PLAYING) {
        post(decoder, MediaEvent::StreamStop);
        log->Print(
            "IMXDecoder::defaultBusHandler Posting MediaEvent::StreamStop for server [%s]", decoder->shownServer());
    }
}

// Logs the error and then asks for the stream to be handled as failed. The parse call hands over a
// GError and a debug string that must both be released here, after the last log line that uses
// them.
void error(IMXDecoder* decoder, GstMessage* message)
{
    GError* problem = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &problem, &debug);
    Logger* log = Logger::Instance();
    // The debug string is optional; the empty replacement keeps strstr and the %s arguments away
    // from a null pointer.
    const char* debugText = debug ? debug : "";
    log->Print("%s", debugText);
    log->Log(LogCat::Phal, LogLevel::Error, "IMXDecoder::defaultBusHandler Media error: %d/%d/%s, debug: %s",
        problem ? static_cast<int>(problem->domain) : 0, problem ? problem->code : 0,
        problem && problem->message ? problem->message : "", debugText);
    // "-5" is GStreamer's flow error, which any broken remote stream can
    // raise: the stream is restarted like after every other error, the panel
    // is never rebooted for it.
    if (std::strstr(debugText, "-5"))
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXDecoder::defaultBusHandler GStreamer flow error (-5) in PID %d; restarting the stream",
            static_cast<int>(::getpid()));
    // Outside the "-5" test on purpose: that match only adds a log line, and the same StreamError
    // is posted for each error.
    if (decoder) {
        log->Print("IMXDecoder::defaultBusHandler Sending StreamError event for stream: %s", decoder->shownServer());
        post(decoder, MediaEvent::StreamError);
    }
    // g_error_free must not be given null, whereas g_free accepts it, hence one check and not two.
    if (problem)
        g_error_free(problem);
    g_free(debug);
}

// Warnings are logged only. No event is posted, so the stream keeps running and the event loop
// does not hear of it.
void warning(GstMessage* message)
{
    GError* problem = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_warning(message, &problem, &debug);
    const int domain = problem ? static_cast<int>(problem->domain) : 0;
    const int code = problem ? problem->code : 0;
    // Points into problem, so the GError has to live until both log calls are done.
    const char* text = problem && problem->message ? problem->message : "";
    const char* debugText = debug ? debug : "";
    Logger::Instance()->Print("IMXDecoder::defaultBusHandler (%s) Warning is: %d/%d/%s, debug: %s", sourceName(message),
        domain, code, text, debugText);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
        "IMXDecoder::defaultBusHandler Media warning: %d/%d/%s, debug: %s", domain, code, text, debugText);
    if (problem)
        g_error_free(problem);
    g_free(debug);
}

// Counts QoS messages and asks for a restart once there are too many. With c_qosLimit at 48,
// messages 1 to 48 return early; the 49th makes the count exceed the limit, posts StreamRestart
// and sets the counter back to 0.
void qos(IMXDecoder* decoder, GstMessage* message)
{
    gboolean live = FALSE;
    // The times start as undefined, so a value that is not filled in prints as all nines and not
    // as a believable zero.
    guint64 runningTime = GST_CLOCK_TIME_NONE;
    guint64 streamTime = GST_CLOCK_TIME_NONE;
    guint64 timestamp = GST_CLOCK_TIME_NONE;
    guint64 duration = GST_CLOCK_TIME_NONE;
    gint64 jitter = 0;
    gdouble proportion = 0;
    gint quality = 0;
    GstFormat format = GST_FORMAT_UNDEFINED;
    guint64 processed = 0;
    guint64 dropped = 0;
    gst_message_parse_qos(message, &live, &runningTime, &streamTime, &timestamp, &duration);
    gst_message_parse_qos_values(message, &jitter, &proportion, &quality);
    gst_message_parse_qos_stats(message, &format, &processed, &dropped);
    if (!decoder)
        return;
    decoder->incQosCount();
    if (!decoder->isQosExceeded())
        return;
    // Read before the reset below, otherwise both log lines would show 0.
    const uint32_t count = decoder->getQosCount();
    post(decoder, MediaEvent::StreamRestart);
    // Without this reset the limit would stay exceeded and each further QoS message would post
    // another restart.
    decoder->resetQosCount();
    const Hms rt = hms(runningTime);
    const Hms st = hms(streamTime);
    const Hms ts = hms(timestamp);
    const Hms dur = hms(duration);
    const long long jit = static_cast<long long>(jitter);
    const unsigned long long proc = static_cast<unsigned long long>(processed);
    const unsigned long long drop = static_cast<unsigned long long>(dropped);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
        "IMXDecoder::defaultBusHandler Media: QOS report quality: %d  (live) %d (rt) %u:%02u:%02u.%09u (st) "
        "%u:%02u:%02u.%09u (ts) %u:%02u:%02u.%09u (dur) %u:%02u:%02u.%09u (jit) %lld (pro) %lf (qua) %d (proc) "
        "%llu (drop) %llu (fmt)  %s",
        static_cast<int>(count), live ? 1 : 0, rt.h, rt.m, rt.s, rt.ns, st.h, st.m, st.s, st.ns, ts.h, ts.m, ts.s,
        ts.ns, dur.h, dur.m, dur.s, dur.ns, jit, proportion, quality, proc, drop, gst_format_get_name(format));
    Logger::Instance()->Print(
        "IMXDecoder::defaultBusHandler (%s) Sending StreamError/QOS event for stream: %d quality: %d  (rt) "
        "%u:%02u:%02u.%09u (st) %u:%02u:%02u.%09u (ts) %u:%02u:%02u.%09u (dur) %u:%02u:%02u.%09u (jit) %lld "
        "(pro) %lf (qua) %d (proc) %llu (drop) %llu (fmt)  %s",
        sourceName(message), static_cast<int>(count), quality, rt.h, rt.m, rt.s, rt.ns, st.h, st.m, st.s, st.ns, ts.h,
        ts.m, ts.s, ts.ns, dur.h, dur.m, dur.s, dur.ns, jit, proportion, quality, proc, drop,
        gst_format_get_name(format));
}

} // namespace

// Runs synchronously on whichever thread posts the message, so slow work here holds up that
// thread. userData is the decoder and may be null: messages are then still logged, but no event is
// posted.
GstBusSyncReply IMXDecoder::defaultBusHandler(GstBus* bus, GstMessage* message, gpointer userData)
{
    (void)bus;
    IMXDecoder* decoder = static_cast<IMXDecoder*>(userData);
    Logger* log = Logger::Instance();
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED:
        stateChanged(decoder, message);
        break;
    case GST_MESSAGE_ERROR:
        error(decoder, message);
        break;
    case GST_MESSAGE_EOS:
        log->Print("IMXDecoder::defaultBusHandler (%s) Sending StreamStop/EOS event for stream", sourceName(message));
        log->Log(LogCat::Phal, LogLevel::Warn, "IMXDecoder::defaultBusHandler Media: EOS detected");
        // EOS does not take the pipeline out of PLAYING by itself, so a later state change can
        // post StreamStop a second time for the same stream.
        if (decoder)
            post(decoder, MediaEvent::StreamStop);
        break;
    case GST_MESSAGE_WARNING:
        warning(message);
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 0;
        gst_message_parse_buffering(message, &percent);
        log->Print("IMXDecoder::defaultBusHandler Buffering (%u percent done)", static_cast<unsigned>(percent));
        break;
    }
    // Listed only to keep these messages out of the log line in the default case.
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_STREAM_STATUS:
        break;
    case GST_MESSAGE_LATENCY:
        log->Print("IMXDecoder::defaultBusHandler Latency message -- recalculating...");
        // Not on the posting thread: it may hold the stream lock that the
        // latency query needs, so the pipeline's own thread pool does it.
        if (decoder && decoder->getPipeline() && GST_IS_BIN(decoder->getPipeline()))
            gst_element_call_async(decoder->getPipeline(), recalculateLatency, nullptr, nullptr);
        break;
    case GST_MESSAGE_QOS:
        qos(decoder, message);
        break;
    default:
        log->Print("IMXDecoder::defaultBusHandler Unhandled message: %s from: %s",
            gst_message_type_get_name(GST_MESSAGE_TYPE(message)), sourceName(message));
        break;
    }
    // A sync handler that answers GST_BUS_DROP has to release the message itself. Each case
    // therefore leaves with break; a return inside the switch would leak the message. Dropping
    // also means nothing is queued on the bus for a later reader.
    gst_message_unref(message);
    return GST_BUS_DROP;
}
