// The base of every GStreamer pipeline the media manager runs for one stream
// URL. A subclass builds its pipeline in start(); the base drives any
// pipeline the same way: state changes with bounded waits (play, pause,
// stop, cleanup), the link of a decoded video pad to the platform video sink
// "mfw_isink" and the window placement on it, audio muting, the statistics
// the watchdog reads, the copy of the last shown frame that snapshots are
// made from (through the IPU converter), and the bus handler that turns the
// pipeline's messages into MediaEvents for the event loop.
//
// Threads: the media manager's thread calls every operation; the decoder
// lock (recursive, 1000 ms limit) serialises the state changes and the
// subclasses' pipeline building. isPlaying, updateLocation, getSnapshot and
// the counters take no lock. GStreamer's streaming threads run the bus
// handler and the sink's frame signal, which touch only the atomic counters
// and read m_server. The decoder must outlive its pipeline's bus: it is
// deleted only after cleanup.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <vector>

class GfImage;

class IMXDecoder {
public:
    static constexpr std::size_t c_serverSize = 255;

    // The end of a bounded state change.
    struct StateChange {
        GstStateChangeReturn result;
        GstState current;
        GstState pending;
        // Still asynchronous after every poll, or refused.
        bool failed() const { return result == GST_STATE_CHANGE_ASYNC || result == GST_STATE_CHANGE_FAILURE; }
    };

    IMXDecoder();
    explicit IMXDecoder(const char* server);
    virtual ~IMXDecoder();
    IMXDecoder(const IMXDecoder&) = delete;
    IMXDecoder& operator=(const IMXDecoder&) = delete;

    virtual void setVideoRect(GfRect rect) { m_videoRect = rect; }
    virtual GfRect getVideoRect() { return m_videoRect; }
    virtual void setButtonRect(GfRect rect) { m_buttonRect = rect; }
    virtual GfRect* getButtonRect() { return &m_buttonRect; }
    virtual int play();
    virtual int pause();
    // Builds the pipeline and plays it.
    virtual int start() = 0;
    // Keeps the last shown frame, then the pipeline to NULL; it stays built.
    virtual int stop();
    virtual void cleanup();
    virtual void release() { cleanup(); }
    // PLAYING, or on its way there.
    virtual bool isPlaying();
    virtual void connectVideo(GstPad* pad);
    virtual void connectAudio(GstPad* pad);
    virtual void updateLocation();
    virtual void muteAudio(bool mute);
    virtual void muteVideo(bool mute) { (void)mute; }
    virtual void setRotation(int rotation) { m_rotation = rotation; }
    virtual void setVideoPad(GstPad* pad) { m_videoPad = pad; }
    virtual void setAudioPad(GstPad* pad) { m_audioPad = pad; }
    virtual void setVideoSink(GstElement* sink) { m_videoSink = sink; }
    virtual void setAudioSink(GstElement* sink) { m_audioSink = sink; }
    virtual GstElement* createVideoSink();
    virtual GstElement* getVideoSink() { return m_videoSink; }
    virtual GstElement* getAudioSink() { return m_audioSink; }
    virtual void setAudioEnabled(bool enabled) { m_audioEnabled = enabled; }
    virtual void setVideoEnabled(bool enabled) { m_videoEnabled = enabled; }
    virtual bool isAudioEnabled() { return m_audioEnabled; }
    virtual bool isVideoEnabled() { return m_videoEnabled; }
    virtual bool isQosExceeded() { return m_qosCount.load() > c_qosLimit; }
    virtual void incQosCount() { ++m_qosCount; }
    virtual uint32_t getQosCount() { return m_qosCount.load(); }
    virtual void resetQosCount() { m_qosCount.store(0); }
    virtual void incFrameCount() { ++m_frameCount; }
    virtual uint32_t getFrameCount() { return m_frameCount.load(); }
    virtual uint32_t getLastFrameCount() { return m_lastFrameCount.load(); }
    virtual void setLastFrameCount(uint32_t count) { m_lastFrameCount.store(count); }
    virtual uint32_t getStartTime() { return m_startTime; }
    virtual GfString getUser() { return m_user; }
    virtual GfString getPassword() { return m_password; }
    // A new RGB image of the kept last frame at the video window's aligned
    // size, owned by the caller; null without one.
    virtual GfImage* getSnapshot();
    virtual bool isBobVideoOnly();
    virtual bool isRestarting() { return m_restarting; }
    virtual void setRestarting(bool restarting) { m_restarting = restarting; }

    // 0 when taken within ms milliseconds.
    int lock(int ms);
    void unlock();
    // lock(ms) held for a scope; locked() says whether it was taken.
    KvMutexLocker lockFor(int ms);
    void connectDefaultBusHandler();
    static GstBusSyncReply defaultBusHandler(GstBus* bus, GstMessage* message, gpointer userData);
    // The stream of the video expansion box at its fixed link-local address.
    bool isBobStream() const;
    void initMembers();
    void setStartTime();
    void saveLastBuffer();

    const char* getServer() const { return m_server; }
    // The URL as logs show it (without a password).
    const char* shownServer() const { return m_shownServer.c_str(); }
    GstElement* getPipeline() const { return m_pipeline; }

protected:
    // The number of QoS messages that may arrive between two resets.
    static constexpr uint32_t c_qosLimit = 48;

    void setServer(const char* server);
    void logStateChange(const char* operation, GstState target, const StateChange& change) const;
    // Tells the video expansion box's card (slot 0) to start or stop.
    static void sendBoxCommand(const char* command);

    GstElement* m_pipeline = nullptr;
    GfRect m_buttonRect;
    GfRect m_videoRect;
    char m_server[c_serverSize] = {};
    char m_sinkName[16] = {};
    GstElement* m_videoSink = nullptr;
    GstElement* m_audioSink = nullptr;
    GstPad* m_videoPad = nullptr;
    GstPad* m_audioPad = nullptr;
    bool m_audioEnabled = true;
    bool m_videoEnabled = true;
    int m_rotation = 0;
    std::atomic<uint32_t> m_qosCount { 0 };
    std::atomic<uint32_t> m_frameCount { 0 };
    std::atomic<uint32_t> m_lastFrameCount { 0 };
    uint32_t m_startTime = 0;
    GfString m_user;
    GfString m_password;
    KvMutexPtr m_lock;
    // The last shown frame with its caps, kept by stop.
    GstSample* m_lastBuffer = nullptr;
    bool m_restarting = false;

private:
    GfString m_shownServer;
};

// The sink's "show-video-frame" handler: counts the frame.
void onShowVideoFrame(GstElement* sink, GstBuffer* buffer, gpointer decoder);
