#include "media/IMXDecoder.h"

#include "base/Logger.h"
#include "base/UrlRedaction.h"
#include "media/CardBase.h"
#include "media/CardManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "platform/PlatformVideoElements.h"

#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

constexpr int c_lockMs = 1000;
// Where a wait for the decoder's mutex reports, whoever takes it.
constexpr const char* c_lockFile = "src/PHAL/IMXDecoder.h";
constexpr int c_lockLine = 132;
constexpr const char* c_lockFunction = "int IMXDecoder::lock(int)";
constexpr int c_statePolls = 20;
constexpr const char* c_boxAddress = "169.254.11.12";

const char* stateName(GstState state)
{
    return gst_element_state_get_name(state);
}

const char* returnName(GstStateChangeReturn result)
{
    return gst_element_state_change_return_get_name(result);
}

bool containsNoCase(const char* text, const char* word)
{
    const std::size_t length = std::strlen(word);
    for (; *text; ++text)
        if (::strncasecmp(text, word, length) == 0)
            return true;
    return false;
}

// Asks for the state and polls an asynchronous answer at most 20 times;
// onPoll hears each poll that is still pending, with the polls left.
template <typename OnPoll>
IMXDecoder::StateChange changeState(GstElement* pipeline, GstState target, int pollMs, OnPoll onPoll)
{
    IMXDecoder::StateChange change { gst_element_set_state(pipeline, target), GST_STATE_VOID_PENDING,
        GST_STATE_VOID_PENDING };
    int retries = c_statePolls;
    while (change.result == GST_STATE_CHANGE_ASYNC && retries > 0) {
        change.result = gst_element_get_state(pipeline, &change.current, &change.pending, pollMs * GST_MSECOND);
        --retries;
        if (change.result == GST_STATE_CHANGE_ASYNC)
            onPoll(change.current, retries);
    }
    return change;
}

bool hasProperty(GstElement* element, const char* name)
{
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

} // namespace

void onShowVideoFrame(GstElement* sink, GstBuffer* buffer, gpointer decoder)
{
    (void)sink;
    (void)buffer;
    if (decoder)
        static_cast<IMXDecoder*>(decoder)->incFrameCount();
}

IMXDecoder::IMXDecoder()
    : IMXDecoder(nullptr)
{
}

IMXDecoder::IMXDecoder(const char* server)
    : m_lock(makeKvMutex())
{
    registerPlatformVideoElements();
    setServer(server ? server : "");
    initMembers();
}

IMXDecoder::~IMXDecoder()
{
    Logger* log = Logger::Instance();
    log->Print("~IMXDecoder\n");
    log->Print("Frames decoded: %d", static_cast<int>(m_frameCount.load()));
    log->Print("QoS count:      %d", static_cast<int>(m_qosCount.load()));
    log->Print("Last frame cnt  %d", static_cast<int>(m_lastFrameCount.load()));
    log->Print("Start    :      %d", static_cast<int>(m_startTime));
    if (m_lastBuffer)
        gst_sample_unref(m_lastBuffer);
}

void IMXDecoder::setServer(const char* server)
{
    // The field keeps at most 254 characters; a longer URL is cut, and said so.
    std::strncpy(m_server, server, c_serverSize - 1);
    m_server[c_serverSize - 1] = '\0';
    m_shownServer = redactUrl(m_server);
    if (std::strlen(server) >= c_serverSize)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "IMXDecoder URL cut to %d characters: %s",
            static_cast<int>(c_serverSize - 1), m_shownServer.c_str());
}

void IMXDecoder::initMembers()
{
    m_audioEnabled = true;
    m_videoEnabled = true;
    m_pipeline = nullptr;
    m_videoSink = nullptr;
    m_audioSink = nullptr;
    m_videoPad = nullptr;
    m_audioPad = nullptr;
    std::strncpy(m_sinkName, "mfw_isink", sizeof m_sinkName - 1);
    m_buttonRect = GfRect();
    m_qosCount.store(0);
    m_frameCount.store(0);
    m_lastFrameCount.store(0);
    m_startTime = 0;
    m_rotation = 0;
    if (m_lastBuffer)
        gst_sample_unref(m_lastBuffer);
    m_lastBuffer = nullptr;
}

int IMXDecoder::lock(int ms)
{
    return kvMutexLock(m_lock.get(), ms, c_lockFile, c_lockLine, c_lockFunction, "");
}

KvMutexLocker IMXDecoder::lockFor(int ms)
{
    return KvMutexLocker(m_lock.get(), c_lockFile, c_lockLine, c_lockFunction, "", ms);
}

void IMXDecoder::unlock()
{
    kvMutexUnlock(m_lock.get());
}

void IMXDecoder::setStartTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    m_startTime = static_cast<uint32_t>(now.tv_sec);
}

bool IMXDecoder::isBobStream() const
{
    return containsNoCase(m_server, "udp://") && containsNoCase(m_server, c_boxAddress);
}

bool IMXDecoder::isBobVideoOnly()
{
    // The box's active card knows whether it sends video only; without one
    // the stream is taken to carry audio too.
    CardBase* card = CardManager::getInstance()->activeCard();
    return card != nullptr && card->isVideoOnly();
}

void IMXDecoder::sendBoxCommand(const char* command)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (PHALVideoRGB* video = phal ? phal->getPhalVideo() : nullptr)
        video->sendCardCommand(0, command, false);
}

void IMXDecoder::connectDefaultBusHandler()
{
    Logger::Instance()->Print("IMXDecoder::connectDefaultBusHandler Connecting default bus handler");
    if (!m_pipeline)
        return;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &IMXDecoder::defaultBusHandler, this, nullptr);
    gst_object_unref(bus);
}

int IMXDecoder::play()
{
    Logger* log = Logger::Instance();
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to lock mutex in IMXDecoder::play()");
        return GST_STATE_CHANGE_FAILURE;
    }
    if (!m_pipeline || isPlaying()) {
        log->Print("IMXDecoder::play Pipeline [%p] doesn't exist to play or already playing [%d]",
            static_cast<void*>(m_pipeline), m_pipeline ? 1 : 0);
        return GST_STATE_CHANGE_SUCCESS;
    }
    log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::play");
    updateLocation();
    resetQosCount();
    const StateChange change = changeState(m_pipeline, GST_STATE_PLAYING, 100, [&](GstState current, int retries) {
        log->Print("IMXDecoder::play m_server[%s] Pending on state change from current [%s] to "
                   "GST_STATE_PLAYING (%d retries left)...",
            shownServer(), stateName(current), retries);
    });
    if (change.failed())
        log->Log(LogCat::Phal, LogLevel::Error,
            "IMXDecoder::play m_server[%s] Failure to change state from [%s] to [%s]...", shownServer(),
            stateName(change.current), stateName(GST_STATE_PLAYING));
    else
        log->Log(LogCat::Phal, LogLevel::Diag,
            "IMXDecoder::play m_server[%s], State Change returned [%s]; curState=[%s], waitState=[%s], "
            "pendingState=[%s]",
            shownServer(), returnName(change.result), stateName(change.current), stateName(GST_STATE_PLAYING),
            stateName(change.pending));
    setStartTime();
    return change.result;
}

// Logs the end of a state change of pause, stop or cleanup, which share
// their wording.
void IMXDecoder::logStateChange(const char* operation, GstState target, const StateChange& change) const
{
    if (change.failed())
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "IMXDecoder::%s m_server[%s] Failure to change state from [%s] to [%s]...", operation, shownServer(),
            stateName(change.current), stateName(target));
    else
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
            "IMXDecoder::%s m_server[%s], curState[%s], pendState[%s], state change returned[%s]", operation,
            shownServer(), stateName(change.current), stateName(change.pending), returnName(change.result));
}

int IMXDecoder::pause()
{
    Logger* log = Logger::Instance();
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXDecoder::pause Failed to lock mutex in IMXDecoder::pause()");
        return GST_STATE_CHANGE_FAILURE;
    }
    GstStateChangeReturn result = GST_STATE_CHANGE_SUCCESS;
    if (m_pipeline) {
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::pause");
        const StateChange change = changeState(m_pipeline, GST_STATE_PAUSED, 10, [&](GstState current, int) {
            log->Print("IMXDecoder::pause m_server[%s] Pending on state change from current [%s] to "
                       "GST_STATE_PAUSED...",
                shownServer(), stateName(current));
        });
        logStateChange("pause", GST_STATE_PAUSED, change);
        result = change.result;
    }
    return result;
}

int IMXDecoder::stop()
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::stop()");
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to lock mutex in IMXDecoder::stop()");
        return GST_STATE_CHANGE_FAILURE;
    }
    GstStateChangeReturn result = GST_STATE_CHANGE_SUCCESS;
    if (m_pipeline && isPlaying()) {
        if (isBobStream())
            sendBoxCommand("stop");
        saveLastBuffer();
        const StateChange change = changeState(m_pipeline, GST_STATE_NULL, 10, [&](GstState current, int) {
            log->Print("IMXDecoder::stop m_server[%s] Pending on state change from current [%s] to "
                       "GST_STATE_NULL...",
                shownServer(), stateName(current));
        });
        logStateChange("stop", GST_STATE_NULL, change);
        result = change.result;
    }
    m_frameCount.store(0);
    m_lastFrameCount.store(0);
    return result;
}

void IMXDecoder::cleanup()
{
    Logger* log = Logger::Instance();
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXDecoder::cleanup Failed to lock mutex in IMXDecoder::cleanup()");
        return;
    }
    stop();
    if (m_pipeline) {
        const StateChange change = changeState(m_pipeline, GST_STATE_NULL, 10, [&](GstState current, int) {
            log->Print("IMXDecoder::cleanup m_server[%s] Waiting for pipeline to shutdown, curState: %s, "
                       "waitingFor: %s, pending: %s",
                shownServer(), stateName(current), stateName(GST_STATE_NULL), stateName(GST_STATE_VOID_PENDING));
        });
        logStateChange("cleanup", GST_STATE_NULL, change);
        GstBus* bus = gst_element_get_bus(m_pipeline);
        log->Print("IMXDecoder::cleanup ObjRefCount for bus = [%d]; ref count for m_pipeline = [%d]",
            bus ? static_cast<int>(GST_OBJECT_REFCOUNT_VALUE(bus)) : 0,
            static_cast<int>(GST_OBJECT_REFCOUNT_VALUE(m_pipeline)));
        // A message still on its way must not reach a decoder that is gone.
        if (bus) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        gst_object_unref(m_pipeline);
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::cleanup Decoder pipeline cleanup complete");
    }
    m_qosCount.store(0);
    m_pipeline = nullptr;
    // The sinks and pads were the pipeline's; none may be used after it.
    m_videoSink = nullptr;
    m_audioSink = nullptr;
    m_videoPad = nullptr;
    m_audioPad = nullptr;
}

bool IMXDecoder::isPlaying()
{
    Logger* log = Logger::Instance();
    if (!m_pipeline)
        return false;
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn result = gst_element_get_state(m_pipeline, &current, &pending, 10 * GST_MSECOND);
    bool playing = false;
    if (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL) {
        playing = current == GST_STATE_PLAYING;
    } else if (result == GST_STATE_CHANGE_ASYNC) {
        playing = pending == GST_STATE_PLAYING;
        log->Print("IMXDecoder::isPlaying Asynchronous state change in progress, returning %d (element = %s), "
                   "err=%s, isPLaying %d",
            playing ? 1 : 0, GST_OBJECT_NAME(m_pipeline), returnName(result), playing ? 1 : 0);
    } else {
        log->Print("IMXDecoder::isPlaying Failed to get current state for element [%s], returning false",
            GST_OBJECT_NAME(m_pipeline));
    }
    log->Log(LogCat::Phal, LogLevel::Diag,
        "IMXDecoder::isPlaying server[%s] returning: %d, curState[%s], pendState[%s] stateChange return[%s]",
        shownServer(), playing ? 1 : 0, stateName(current), stateName(pending), returnName(result));
    return playing;
}

GstElement* IMXDecoder::createVideoSink()
{
    if (!m_videoPad) {
        GstElement* sink = gst_element_factory_make(m_sinkName, nullptr);
        if (!sink)
            sink = gst_element_factory_make("xvimagesink", "video_sink");
        if (!sink) {
            Logger::Instance()->Log(
                LogCat::Phal, LogLevel::Error, "IMXDecoder::createVideoSink Unable to create sink for generic decoder");
            return nullptr;
        }
        m_videoSink = sink;
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        m_videoPad = pad;
        // The sink keeps its pad alive.
        if (pad)
            gst_object_unref(pad);
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
            "IMXDecoder::createVideoSink Video sink created: %s, m_videoPad=[%p]", GST_OBJECT_NAME(sink),
            static_cast<void*>(m_videoPad));
    }
    return m_videoSink;
}

void IMXDecoder::connectVideo(GstPad* pad)
{
    Logger* log = Logger::Instance();
    GstElement* sink = createVideoSink();
    log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::connectVideo Connecting video to %s", m_sinkName);
    if (!sink || !m_pipeline || !pad)
        return;
    if (hasProperty(sink, "render-notify"))
        g_object_set(sink, "render-notify", TRUE, nullptr);
    g_object_set(sink, "async", FALSE, nullptr);
    if (g_signal_lookup("show-video-frame", G_OBJECT_TYPE(sink)) == 0
        || g_signal_connect(sink, "show-video-frame", G_CALLBACK(onShowVideoFrame), this) == 0)
        log->Print("IMXDecoder::connectVideo Failed to connect to show-video-frame\n");
    if (!GST_OBJECT_PARENT(sink))
        gst_bin_add(GST_BIN(m_pipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    if (sinkPad && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK) {
        log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::connectVideo Video pad linked");
        setVideoPad(pad);
        setVideoSink(sink);
    } else {
        log->Print("IMXDecoder::connectVideo Failed to relink video/new sink\n");
    }
    if (sinkPad)
        gst_object_unref(sinkPad);
    updateLocation();
    gst_element_sync_state_with_parent(sink);
}

void IMXDecoder::connectAudio(GstPad* pad)
{
    Logger* log = Logger::Instance();
    if (!m_pipeline || !pad)
        return;
    GstElement* alsa = gst_element_factory_make("alsasink", "audio_sink");
    GstElement* volume = gst_element_factory_make("volume", "volume");
    log->Log(LogCat::Phal, LogLevel::Diag, "IMXDecoder::connectAudio Connecting Audio");
    if (!alsa || !volume) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXDecoder::connectAudio Failed to relink audio/new sink");
        if (alsa)
            gst_object_unref(alsa);
        if (volume)
            gst_object_unref(volume);
        return;
    }
    g_object_set(volume, "volume", 1.0, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), volume, alsa, nullptr);
    gst_element_link(volume, alsa);
    GstPad* sinkPad = gst_element_get_static_pad(volume, "sink");
    if (sinkPad && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK) {
        log->Log(LogCat::Phal, LogLevel::Diag, "Audio pad linked");
        setAudioPad(pad);
        setAudioSink(alsa);
        gst_element_sync_state_with_parent(volume);
        gst_element_sync_state_with_parent(alsa);
    } else {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXDecoder::connectAudio Failed to relink audio/new sink");
    }
    if (sinkPad)
        gst_object_unref(sinkPad);
}

void IMXDecoder::updateLocation()
{
    if (!m_videoSink) {
        Logger::Instance()->Print("No vsink found!\n");
        return;
    }
    const int width = m_videoRect.right + 1 - m_videoRect.left;
    const int height = m_videoRect.bottom + 1 - m_videoRect.top;
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
        "IMXDecoder::updateLocation Window update: axis-left %d axis-top %d disp-width %d disp-height %d rotation %d ",
        m_videoRect.left, m_videoRect.top, width, height, m_rotation);
    // A stand-in sink without a window (the fallback) has none of these.
    if (!hasProperty(m_videoSink, "disp-config"))
        return;
    g_object_set(m_videoSink, "disp-width", width < 0 ? 0 : width, "disp-height", height < 0 ? 0 : height, "axis-left",
        m_videoRect.left, "axis-top", m_videoRect.top, "rotation", m_rotation, "disp-config", TRUE, nullptr);
}

void IMXDecoder::muteAudio(bool mute)
{
    if (!m_pipeline || !GST_IS_BIN(m_pipeline))
        return;
    GstElement* volume = gst_bin_get_by_name(GST_BIN(m_pipeline), "volume");
    if (!volume)
        return;
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Diag, "IMXDecoder::muteAudio %s audio", mute ? "Muting" : "Unmuting");
    g_object_set(volume, "mute", mute ? TRUE : FALSE, nullptr);
    gst_object_unref(volume);
}

void IMXDecoder::saveLastBuffer()
{
    if (!hasProperty(m_videoSink, "last-sample"))
        return;
    GstSample* sample = nullptr;
    g_object_get(m_videoSink, "last-sample", &sample, nullptr);
    if (!sample)
        return;
    if (m_lastBuffer)
        gst_sample_unref(m_lastBuffer);
    m_lastBuffer = sample;
}
