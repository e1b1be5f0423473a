// The media manager: the one implementation of MediaManagerInterface. It
// keeps the subscribed stream URLs with their decoders and the button states
// that show them, turns every request that changes a pipeline into a message
// for its own thread "GSTMsgQ", and on that thread alone builds, starts,
// places, stops and deletes the decoders. The decoder class follows the
// URL's scheme; one remote stream and one camera or local source play at a
// time. MediaEvents from the decoders' bus handlers arrive on the event loop
// (event) and restart streams that failed.
//
// Lock order: the manager's lock (recursive) before a decoder's lock; no
// call into a state while a decoder's lock is held.
#pragma once

#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "core/MediaManagerInterface.h"
#include "core/ServiceRef.h"
#include "event/EventHandler.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMsgQueue.h"
#include "kv/kvThread.h"
#include "media/VideoPlacement.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CameraSourceFactory;
class KvCLIPrinter;
class IMXDecoder;
class SoundManagerInterface;
class State;

class IMXGstMediaManager : public TimerInterface, public MediaManagerInterface, public EventHandler {
public:
    // The one manager of the process, made by the first call over the sound
    // manager given.
    static IMXGstMediaManager* getInstance(const ServiceRef<SoundManagerInterface>& sound);
    // The one manager once made; null before.
    static IMXGstMediaManager* getInstance();

    // sound: the sound manager whose current output a stream's audio takes
    // when it is a headset.
    explicit IMXGstMediaManager(ServiceRef<SoundManagerInterface> sound);
    // Over no sound manager: a stream's audio takes the internal speaker
    // (tests make one so).
    IMXGstMediaManager();
    ~IMXGstMediaManager() override;

    // MediaManagerInterface.
    bool acceptsAddress(const GfString& address) override { return isStreamUrl(address); }
    bool isStreamUrl(const GfString& address) override;
    void subscribe(const GfString& address, MediaTarget* target, const char* user = nullptr,
        const char* password = nullptr) override;
    void unsubscribe(const GfString& address, MediaTarget* target) override;
    void start(const GfString& address, MediaTarget* target) override;
    void stop(const GfString& address, MediaTarget* target) override;
    void update(const GfString& address, MediaTarget* target) override;
    bool subscribed(const GfString& address) override;
    bool subscribed(const GfString& address, MediaTarget* target) override;
    bool isPlaying(const GfString& address, MediaTarget* target) override;
    int getNumActiveDecoders() override { return static_cast<int>(m_entryCount.load()); }
    void muteVideo(const GfString& address, bool mute) override;
    void muteAudio(const GfString& address, bool mute) override;
    // The three announce themselves on the debug log as the console's users
    // of the manager read them.
    void reset() override;
    GfString printInfo(int stream) override;
    const GfString* server() override;

    void restart(const GfString& address);
    void requestPlay(const GfString& address);
    // Whether the URL's decoder plays; an empty URL asks the one remote
    // decoder or the one camera source. True when the lock cannot be had.
    bool decoderIsActive(const GfString& address);
    bool encoderIsActive(const GfString& address);
    // The camera layer's decoders of camera sources; not owned, null for
    // none (camera sources then play nothing).
    void setCameraSourceFactory(CameraSourceFactory* factory) { m_cameraSources.store(factory); }
    void shutdownAllStreams();
    // The camera pattern: "cam://", "local://", "icut://" sources.
    static bool isCameraUrl(const GfString& address);
    // Runs action with the camera or local source (null without one) under
    // the manager's lock, so that the source cannot go meanwhile.
    void withActiveEncoder(const std::function<void(IMXDecoder*)>& action);

    // EventHandler: the decoders' MediaEvents, counted, reported to the
    // master (custom event 768) and turned into restarts.
    void event(Event* event) override;
    // The watchdog's tick (every 4000 ms): queued for the thread.
    void timerDone(int id) override;

    struct Statistics {
        uint32_t decoderStart = 0;
        uint32_t decoderStop = 0;
        uint32_t decoderWarning = 0;
        uint32_t decoderError = 0;
        uint32_t maxStreamTime = 0;
        uint32_t lastStreamTime = 0;
        uint32_t forcedRestarts = 0;
    };
    Statistics getStatistics();
    // The statistics and the active decoders' frame counts for a console;
    // nothing when the lock cannot be had within 250 ms.
    void printStats(KvCLIPrinter& printer);
    // The same, one log line each (the watchdog's, after every tick).
    void printStats();
    // Minutes after which a "udp://" stream is restarted; 0 never.
    void setRestartInterval(int minutes) { m_restartInterval.store(minutes); }
    int getRestartInterval() const { return m_restartInterval.load(); }

    // The thread has handled every request queued before this call (tests).
    void waitIdle();

private:
    void runMsgQ();
    void queue(uint32_t command, const GfString& address, State* state, const char* user = nullptr,
        const char* password = nullptr);
    void handle(class GSTMediaManagerMsg& message);
    IMXDecoder* subscribe_handler(const GfString& url, State* state, const GfString& user, const GfString& password);
    // The steps of a subscription, each under the manager's lock that the
    // locker passed in holds. The URL's length and the breakout box:
    bool admits(const GfString& url, const KvMutexLocker& held);
    // One stream per state and one state per stream: the older subscription
    // goes. False when the state shows the URL already.
    bool makeRoom(const GfString& url, State* state, const KvMutexLocker& held);
    // The playing source of the kind to subscribe goes first.
    void unsubscribeActive(IMXDecoder* active, const KvMutexLocker& held);
    // The new decoder by the URL's scheme (null for none): camera and local
    // sources; remote streams, which are Motion JPEG ("http://") or one of
    // the stream schemes.
    IMXDecoder* subscribeLocalSource(const GfString& url, const KvMutexLocker& held);
    IMXDecoder* subscribeRemoteSource(
        const GfString& url, State* state, const GfString& user, const GfString& password, const KvMutexLocker& held);
    IMXDecoder* subscribeMotionJpeg(
        const GfString& url, State* state, const GfString& user, const GfString& password, const KvMutexLocker& held);
    IMXDecoder* newStreamDecoder(const GfString& url, const KvMutexLocker& held);
    void unsubscribe_handler(const GfString& url, State* state, bool restart);
    void start_handler(IMXDecoder* decoder, State* state, const GfString& url);
    void stop_handler(IMXDecoder* decoder, State* state);
    void update_handler(IMXDecoder* decoder, State* state);
    void shutdown_handler();
    void timer_done_handler();
    // The lines of both statistics forms; none when the lock cannot be had.
    std::vector<GfString> statsLines();
    void report(uint32_t code, uint32_t count, const GfString& url);
    // The state learns whether a snapshot of its stream waits in the image
    // cache (flag 1) or not (0).
    static void postSnapshot(State* state, uint8_t flag);
    // The last frame of a stopped decoder as the state's snapshot image;
    // the flag to post.
    uint8_t keepSnapshot(IMXDecoder& decoder, State* state, const GfString& url);
    IMXDecoder* createCameraSource(const GfString& url);
    bool isActive(const GfString& address, IMXDecoder* IMXGstMediaManager::*active, const char* failure);
    void blank(const GfRect& window);
    IMXDecoder* decoderOf(const GfString& url);
    VideoPlacement placement() const;

    ServiceRef<SoundManagerInterface> m_sound;
    KvMutexPtr m_lock;
    // URL to decoder; an entry without decoder stands for a restart.
    std::map<GfString, IMXDecoder*> m_decoders;
    std::map<GfString, State*> m_decoderStateMap;
    IMXDecoder* activeDecoder = nullptr;
    IMXDecoder* activeEncoder = nullptr;
    std::atomic<std::size_t> m_entryCount { 0 };
    KvMsgQueue m_queue;
    NamedThread m_thread;
    std::atomic<bool> m_running { true };
    Statistics m_stats;
    // Consecutive ticks that found a stream not playing, shared by all.
    int m_notPlaying = 0;
    std::atomic<int> m_restartInterval { 180 };
    // The window of a stream just removed, to blank (the thread's own).
    GfRect m_pendingBlank;
    bool m_deferBlank = false;
    std::atomic<CameraSourceFactory*> m_cameraSources { nullptr };
    std::atomic<uint64_t> m_handled { 0 };
    std::atomic<uint64_t> m_queued { 0 };
};
