/*
 * Builds a two-element GStreamer pipeline, a test source linked straight to the platform sink, and
 * plays it as if it were a stream. The constructors only settle the pattern number; start()
 * creates the elements under the lock, hands the sink and its pad to the base class and calls
 * play(). The pipeline stays with the object until the destructor, so a second start() merely
 * plays the existing one.
 */
#include "media/IMXTestDecoder.h"

#include "base/Logger.h"

#include <cstdio>

IMXTestDecoder::IMXTestDecoder(const char* url)
    : IMXDecoder(url)
{
    Logger* log = Logger::Instance();
    log->Print("IMXTestDecoder(%s)", shownServer());
    int number = 0;
    if (m_server[0] == 'l' && std::sscanf(m_server, "local://%d", &number) == 1) {
        pattern = number;
        log->Print("Got pattern %d for local/decoder testsrc from server %s", pattern, shownServer());
    } else if (m_server[0] == 'r' && std::sscanf(m_server, "remote://%d", &number) == 1) {
        pattern = number;
        log->Print("Got pattern %d for remote/decoder testsrc from server %s", pattern, shownServer());
    }
}

IMXTestDecoder::IMXTestDecoder(int pattern)
    : IMXDecoder()
    , pattern(pattern)
{
    Logger::Instance()->Print("IMXTestDecoder(%i)", pattern);
}

IMXTestDecoder::~IMXTestDecoder()
{
    Logger::Instance()->Print("~IMXTestDecoder");
    cleanup();
    if (m_pipeline) {
        // GStreamer wants an element in the NULL state before its last reference goes, so the
        // state change comes before the unref.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
}

int IMXTestDecoder::start()
{
    Logger* log = Logger::Instance();
    log->Print("IMXTestDecoder::start()");
    if (m_pipeline) {
        log->Print("ERROR! Pipeline exists!");
        return play();
    }
    initMembers();
    KvMutexLocker held = lockFor(1000);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXTestDecoder - unable to acquire lock");
        return GST_STATE_CHANGE_FAILURE;
    }
    GstElement* pipeline = gst_pipeline_new("IMXTestDecoder");
    GstElement* source = gst_element_factory_make("videotestsrc", "src");
    GstElement* sink = gst_element_factory_make("mfw_isink", "video");
    // Nothing is in a bin yet, so each element that was made is released singly. m_pipeline is
    // still null on this path, which lets a later start() try again.
    if (!pipeline || !source || !sink) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXTestDecoder::start Cannot create the test pipeline");
        for (GstElement* element : { pipeline, source, sink })
            if (element)
                gst_object_unref(element);
        return GST_STATE_CHANGE_FAILURE;
    }
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    connectDefaultBusHandler();
    // The element takes the number unchanged; one beyond its list is refused
    // by GLib with a warning and leaves the first pattern.
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(source), "pattern");
    GValue value = G_VALUE_INIT;
    g_value_init(&value, spec->value_type);
    g_value_set_enum(&value, pattern);
    // The validation returns TRUE when it had to alter the value, which means the number is not in
    // the enumeration; the property is then left untouched.
    if (g_param_value_validate(spec, &value))
        log->Log(LogCat::Phal, LogLevel::Warn, "IMXTestDecoder::start No test pattern %d; pattern 0 shows",
            static_cast<int>(pattern));
    else
        g_object_set_property(G_OBJECT(source), "pattern", &value);
    g_value_unset(&value);
    // The bin takes over the floating references of source and sink, so neither is released by
    // hand from here on. Both must be in the bin before they are linked.
    gst_bin_add_many(GST_BIN(m_pipeline), source, sink, nullptr);
    gst_element_link(source, sink);
    // The media watchdog restarts a stream whose frame count stands still:
    // the test picture counts each frame the sink shows, as streams do.
    g_object_set(sink, "render-notify", TRUE, nullptr);
    if (g_signal_connect(sink, "show-video-frame", G_CALLBACK(onShowVideoFrame), this) == 0)
        log->Log(LogCat::Phal, LogLevel::Error, "IMXTestDecoder::start Failed to connect to show-video-frame");
    setVideoSink(sink);
    // gst_element_get_static_pad returns a new reference, which is given back once the base class
    // has been told of the pad.
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    setVideoPad(pad);
    if (pad)
        gst_object_unref(pad);
    log->Print("videotestsrc Decoder created -- activating pipeline to detect streams");
    log->Log(LogCat::Phal, LogLevel::Diag, "IMXTestDecoder created.  Activating to detect stream");
    const int result = play();
    return result;
}
