/*
 * Plays a stream URL through GStreamer's playbin, with the platform's video sink and, when a
 * headset is in use, an ALSA sink for it. start builds and configures the pipeline under the
 * decoder lock and then hands over to the base class's play; a later start on an existing pipeline
 * only plays it again. The destructor takes the pipeline down before the object goes, because the
 * bus and frame callbacks hold a plain pointer to it.
 */
#include "media/IMXGenericDecoder.h"

#include "base/Logger.h"
#include "core/SoundManagerInterface.h"

#include <cstdio>

namespace {

// Durations are in nanoseconds (4 s of buffering, 2 s and 8 s of lateness) and the size is in
// bytes (10 MiB). The types matter: g_object_set is variadic, so each value must have exactly the
// width its property expects.
constexpr gint64 c_bufferDuration = 4000000000LL;
constexpr int c_bufferSize = 10485760;
constexpr gint64 c_boxLateness = 2000000000LL;
constexpr gint64 c_streamLateness = 8000000000LL;

// The ALSA sink of the current headset, or null for the internal speaker.
GstElement* headsetSink(SoundManagerInterface* sound)
{
    if (!sound)
        return nullptr;
    const SoundManagerDeviceType type = sound->getAudio();
    if (type != SoundDeviceUsbHeadset && type != SoundDeviceBtHeadset)
        return nullptr;
    // The new sink has a floating reference, which playbin takes over when start sets it as
    // "audio-sink".
    GstElement* sink = gst_element_factory_make("alsasink", "alsa-usb-or-bt");
    if (!sink) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Failed to create audio sink for usb or bt");
        return nullptr;
    }
    const GfString device = sound->getPlaybackDevice(SoundDeviceCurrent);
    g_object_set(sink, "device", device.c_str(), nullptr);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Using plug: %s for audio", device.c_str());
    return sink;
}

} // namespace

IMXGenericDecoder::IMXGenericDecoder(const char* url, ServiceRef<SoundManagerInterface> sound)
    : IMXDecoder(url)
    , m_sound(sound)
{
}

IMXGenericDecoder::~IMXGenericDecoder()
{
    cleanup();
    // Applies when cleanup has left the pipeline in place. An element must reach NULL before its
    // last reference is dropped.
    if (m_pipeline) {
        Logger::Instance()->Print(
            "======== IMXGenericDecoder::~IMXGenericDecoder m_pipeline = %p ========", static_cast<void*>(m_pipeline));
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
}

int IMXGenericDecoder::start()
{
    Logger* log = Logger::Instance();
    if (m_pipeline) {
        log->Print("IMXGenericDecoder::start Warning! Pipeline exists!");
        return play();
    }
    KvMutexLocker held = lockFor(1000);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to get lock when starting generic decoder");
        return GST_STATE_CHANGE_FAILURE;
    }
    GstElement* pipeline = gst_element_factory_make("playbin", "IMXGenericDecoder");
    GstElement* sink = gst_element_factory_make("mfw_isink", "video");
    if (!pipeline || !sink) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXGenericDecoder::start Cannot create the %s for %s",
            pipeline ? "video sink" : "pipeline", shownServer());
        // Only one of the two may have failed, so the one that was made is released.
        if (pipeline)
            gst_object_unref(pipeline);
        if (sink)
            gst_object_unref(sink);
        return GST_STATE_CHANGE_FAILURE;
    }
    // Turns the floating reference into one the decoder owns, which the destructor's unref
    // balances.
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    connectDefaultBusHandler();

    GstElement* audio = headsetSink(m_sound.get());
    g_object_set(m_pipeline, "uri", m_server, "video-sink", sink, "buffer-duration", c_bufferDuration, "buffer-size",
        c_bufferSize, nullptr);
    // Without a headset "audio-sink" stays unset and playbin picks the output itself.
    if (audio) {
        g_object_set(m_pipeline, "audio-sink", audio, nullptr);
        setAudioSink(audio);
    }
    setVideoSink(sink);

    g_object_set(sink, "render-notify", TRUE, "enable-drop-frame", TRUE, nullptr);
    // With sync off, frames are shown as they arrive, without waiting for the clock. The other two
    // cases follow the clock but differ in patience: a frame 3 s late is past the box's 2 s limit,
    // yet within the 8 s allowed for other streams.
    if (isBobStream() && isBobVideoOnly()) {
        log->Print("BOB video only streaming sync=false URI %s\n", shownServer());
        g_object_set(sink, "sync", FALSE, "qos", FALSE, nullptr);
    } else if (isBobStream()) {
        log->Print("BOB video streaming sync=true URI %s\n", shownServer());
        g_object_set(sink, "sync", TRUE, "qos", TRUE, "max-lateness", c_boxLateness, nullptr);
    } else {
        log->Print("video streaming sync=true URI %s\n", shownServer());
        g_object_set(sink, "sync", TRUE, "qos", FALSE, "max-lateness", c_streamLateness, nullptr);
    }
    if (isBobStream())
        sendBoxCommand("start");

    // A failed connection is not fatal: the stream still plays, but its frames are not counted.
    if (g_signal_connect(sink, "show-video-frame", G_CALLBACK(onShowVideoFrame), this) == 0)
        std::printf("Failed to connect to show-video-frame\n");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    setVideoPad(pad);
    // Gives back the reference from gst_element_get_static_pad. The stored pad pointer stays valid
    // only while the sink exists.
    if (pad)
        gst_object_unref(pad);

    // The lock covers the building only; this hold on it is not kept while play waits for the
    // state change.
    held.unlock();
    log->Log(LogCat::Phal, LogLevel::Diag, "Generic decoder created.  Activating to detect stream");
    return play();
}
