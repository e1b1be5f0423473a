// The application object: the program's spine.
//
// It does three jobs. It is the registry through which every subsystem reaches
// the platform's services (sound, media, setup pages, input, telnet, remote
// display, SIP and intercom, picture viewer, video calls, profiles). It owns
// the one event queue of the program and the thread "EventLoop" that hands
// each queued Event to the registered EventHandlers whose masks match, in
// registration order, and then deletes it. And it ends the program (exitP7)
// or reboots the panel (rebootSystem, always through the platform).
//
// Events: any thread posts with postEvent; the queue (a deque under the queue
// mutex, with a counting semaphore given once per event and once per wake-up)
// owns the event from then on. Only "EventLoop" takes events, so the events of
// one poster are handled in the order it posted them.
//
// Suspending: at level 1 queued events wait; at level 2 newly posted events are
// dropped as well, and resuming from 2 purges the queue. An event the loop has
// just taken when it finds itself suspended goes back to the front of the
// queue; it is never deleted unhandled.
//
// Handlers: the list may change while the loop runs. The loop walks a copy that
// it refreshes when the list changed; a handler removed during a walk is not
// called again, and removal from another thread waits until the walk in
// progress has ended, so a handler's destructor never races its own event.
//
// Locks, in order: the handler-list mutex, the walk mutex; the queue mutex
// stands alone. None is held while a handler runs, an event is deleted or a
// line is logged.
//
// Start-up: init and run follow the program's fixed order; the steps owned by
// the subsystems above the core go through AppStartup, the platform's through
// AppPlatform.
#pragma once

#include "base/GfAlloc.h"
#include "base/GfString.h"
#include "core/ServiceRef.h"
#include "event/Event.h"
#include "event/EventHandlerRegistry.h"
#include "event/ExtendedEvent.h"
#include "kv/KvLockPtr.h"
#include "kv/kvThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct KvMutex;
struct KvSem;
class AppPlatform;
class AppStartup;
class IRtpStreamManager;
class EventHandler;
class IntercomInterface;
class ISipUserAgent;
class LevelTask;
class LevelThreadPool;
class MatrixInterface;
class MediaManagerInterface;
class PictureViewInterface;
class ProfileManagerInterface;
class SetupInterface;
class SoundManagerInterface;
class TelnetInterface;
class TimerManager;
class VideocomInterface;
class VirtualPcAnnotateInterface;
class ZeroConfInterface;

class App : public EventHandlerRegistry {
public:
    // Created on first use; the first call comes from the main thread during
    // start-up.
    static App* getInstance();

    // A fresh application object. It becomes the registry of event handlers
    // created from now on; the program has one, made by getInstance.
    App();
    // Ends the event loop (waiting for the event in hand), stops the level
    // workers and deletes the queued events, the sound manager and the
    // profile manager.
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Start-up. The platform and the start-up steps are set before init;
    // neither is owned.
    void setPlatform(AppPlatform* platform) { m_platform = platform; }
    AppPlatform* getPlatform() const { return m_platform; }
    void setStartup(AppStartup* startup);
    // The timer service init starts and run stops, set before either: the
    // program's for the instance, one of their own for tests. Not owned.
    void setTimerManager(TimerManager* timers) { m_timers = timers; }
    void init(const GfString& rootDirectory);
    // Starts "EventLoop" and waits, in 10 s slices, for it to end.
    void run();
    // The first step of run on its own (tools, tests): false when the
    // thread cannot be started or already runs.
    bool startEventLoopThread();
    // Waits without limit for the loop to end; true when it ended.
    bool waitForEventLoopEnd(long ms = -1);

    // Events.
    void postEvent(Event* event);
    Event* getNextEvent();
    void addEventHandler(EventHandler* handler) override;
    void removeEventHandler(EventHandler* handler) override;
    // Level 1 holds queued events; level 2 also drops newly posted ones.
    void suspendEventLoop(int level);
    void resumeEventLoop();
    int getSuspendLevel() const { return m_suspendLevel.load(); }
    // Removes and deletes every queued event whose type has a bit of the mask;
    // an extended event only when its sub-kind also has a bit of the extended
    // mask. Returns the count.
    int purgeEvents(Event::EventType mask, ExtendedEvent::ExtendedEventType extendedMask);
    int queuedEventCount() const;
    // Events handled by the loops of this process.
    static uint64_t eventsProcessed() { return s_eventsProcessed.load(); }
    // The heartbeat file is written for every event; off only for measuring.
    void setHeartbeatEnabled(bool enabled) { m_heartbeatEnabled.store(enabled); }
    KvTid getEventLoopThread() const { return m_eventLoopThread.load(); }

    // Ends the event loop; returns at once.
    void exitP7(const GfString& reason);
    bool isExiting() const { return m_exitRun.load() != 0; }
    // Screen off, the platform's reboot preparation, then the platform's
    // reboot. Returns only when the panel did not reboot.
    void rebootSystem(int saveChanges);

    void queueLevelController(LevelTask* controller);
    LevelThreadPool* getLevelThreadPool() const { return m_levelPool.get(); }

    // The start number of this start (1 after a good start); 0 before init.
    int64_t getStartNumber() const { return m_startNumber; }
    bool isLoadingSetupPages() const { return m_loadingSetupPages.load(); }
    ProfileManagerInterface* getProfileManager() const { return m_profileManager.load(); }
    // Tests put their own in and take it out again; the one held at the end
    // is the application's to delete.
    void setProfileManager(ProfileManagerInterface* manager) { m_profileManager = manager; }

    // Service registry. A setter deletes the object it replaces, unless that
    // object is the new one or is still registered under another service
    // (the SIP user agent serves as intercom and SIP user agent at once).
    virtual void setSoundManager(SoundManagerInterface* soundManager);
    SoundManagerInterface* getSoundManager() const { return m_soundManager.load(); }
    void setMediaManager(MediaManagerInterface* mediaManager);
    MediaManagerInterface* getMediaManager() const { return m_mediaManager.load(); }
    void setSetup(SetupInterface* setup);
    SetupInterface* getSetup() const { return m_setup.load(); }
    void setMatrixInterface(MatrixInterface* matrix);
    MatrixInterface* getMatrixInterface() const { return m_matrix.load(); }
    void setTelnetInterface(TelnetInterface* telnet);
    TelnetInterface* getTelnetInterface() const { return m_telnet.load(); }
    void setVirtualPcAnnotate(VirtualPcAnnotateInterface* annotate);
    VirtualPcAnnotateInterface* getVirtualPcAnnotate() const { return m_annotate.load(); }
    void setIntercom(IntercomInterface* intercom);
    IntercomInterface* getIntercom() const { return m_intercom.load(); }
    void setSipUserAgent(ISipUserAgent* userAgent);
    ISipUserAgent* getSipUserAgent() const { return m_sipUserAgent.load(); }
    // Borrowed: the call audio is a face of the SIP user agent, which owns it.
    void setDspSound(IRtpStreamManager* dspSound) { m_dspSound.store(dspSound); }
    IRtpStreamManager* getDspSound() const { return m_dspSound.load(); }
    void setPictureView(PictureViewInterface* pictureView);
    PictureViewInterface* getPictureView() const { return m_pictureView.load(); }
    void setZeroConf(ZeroConfInterface* zeroConf);
    ZeroConfInterface* getZeroConf() const { return m_zeroConf.load(); }
    void setVideocom(VideocomInterface* videocom);
    VideocomInterface* getVideocom() const { return m_videocom.load(); }

    // The slots, for the makers that hand each part the services it uses.
    ServiceRef<SoundManagerInterface> soundManagerRef() const
    {
        return ServiceRef<SoundManagerInterface>(m_soundManager);
    }
    ServiceRef<MediaManagerInterface> mediaManagerRef() const
    {
        return ServiceRef<MediaManagerInterface>(m_mediaManager);
    }
    ServiceRef<SetupInterface> setupRef() const { return ServiceRef<SetupInterface>(m_setup); }
    ServiceRef<MatrixInterface> matrixRef() const { return ServiceRef<MatrixInterface>(m_matrix); }
    ServiceRef<TelnetInterface> telnetRef() const { return ServiceRef<TelnetInterface>(m_telnet); }
    ServiceRef<VirtualPcAnnotateInterface> virtualPcAnnotateRef() const
    {
        return ServiceRef<VirtualPcAnnotateInterface>(m_annotate);
    }
    ServiceRef<IntercomInterface> intercomRef() const { return ServiceRef<IntercomInterface>(m_intercom); }
    ServiceRef<ISipUserAgent> sipUserAgentRef() const { return ServiceRef<ISipUserAgent>(m_sipUserAgent); }
    ServiceRef<IRtpStreamManager> dspSoundRef() const { return ServiceRef<IRtpStreamManager>(m_dspSound); }
    ServiceRef<PictureViewInterface> pictureViewRef() const { return ServiceRef<PictureViewInterface>(m_pictureView); }
    ServiceRef<ZeroConfInterface> zeroConfRef() const { return ServiceRef<ZeroConfInterface>(m_zeroConf); }
    ServiceRef<VideocomInterface> videocomRef() const { return ServiceRef<VideocomInterface>(m_videocom); }
    ServiceRef<ProfileManagerInterface> profileManagerRef() const
    {
        return ServiceRef<ProfileManagerInterface>(m_profileManager);
    }

    // The thread entry of "EventLoop".
    static int startEventLoop(KvArg app, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);

    static App* m_pInstance;

private:
    using EventQueue = std::deque<Event*, GfAlloc<Event*>>;

    void mainEventLoop();
    // Offers the event to every handler of the list, in order.
    void dispatchToHandlers(Event* event);
    bool stillHandler(EventHandler* handler);
    // Puts an event taken from the queue back at its front.
    void requeueFront(Event* event);
    void deleteQueuedEvents();
    template <class T> void replaceService(std::atomic<T*>& slot, T* next);
    // Whether the object is still registered under some owning service.
    bool serviceRegistered(const void* object) const;
    // Each registered object once.
    void deleteServices();

    // Events.
    std::atomic<KvTid> m_eventLoopThread { KV_NO_THREAD };
    std::atomic<bool> m_loopRunning { false };
    std::atomic<int> m_suspendLevel { 0 };
    std::atomic<int> m_exitRun { 0 };
    std::atomic<bool> m_heartbeatEnabled { true };
    EventQueue m_queue;
    KvMutexPtr m_queueMutex;
    KvSemPtr m_eventSem;
    KvSemPtr m_exitSem;
    static std::atomic<uint64_t> s_eventsProcessed;

    // Handlers: the list under its mutex, and the loop's copy.
    std::mutex m_handlerMutex;
    std::vector<EventHandler*> m_handlers;
    std::atomic<uint64_t> m_handlerVersion { 0 };
    std::vector<EventHandler*> m_walkList; // the loop's alone
    uint64_t m_walkVersion = ~uint64_t(0);
    std::atomic<bool> m_walking { false };
    std::atomic<uint64_t> m_walkCount { 0 };
    std::atomic<int> m_walkWaiters { 0 };
    std::mutex m_walkMutex;
    std::condition_variable m_walkEnded;

    // Start-up.
    AppPlatform* m_platform = nullptr;
    std::unique_ptr<AppPlatform> m_phalPlatform; // over PHALKeeper's platform
    AppStartup* m_startup = nullptr;
    TimerManager* m_timers = nullptr;
    std::unique_ptr<AppStartup> m_neutralStartup;
    int64_t m_startNumber = 0;
    std::atomic<bool> m_loadingSetupPages { false };
    std::atomic<ProfileManagerInterface*> m_profileManager { nullptr };
    std::unique_ptr<LevelThreadPool> m_levelPool;
    EventHandlerRegistry* m_previousRegistry = nullptr;

    // Services.
    std::atomic<SoundManagerInterface*> m_soundManager { nullptr };
    std::atomic<MediaManagerInterface*> m_mediaManager { nullptr };
    std::atomic<SetupInterface*> m_setup { nullptr };
    std::atomic<MatrixInterface*> m_matrix { nullptr };
    std::atomic<TelnetInterface*> m_telnet { nullptr };
    std::atomic<VirtualPcAnnotateInterface*> m_annotate { nullptr };
    std::atomic<IntercomInterface*> m_intercom { nullptr };
    std::atomic<ISipUserAgent*> m_sipUserAgent { nullptr };
    std::atomic<IRtpStreamManager*> m_dspSound { nullptr };
    std::atomic<PictureViewInterface*> m_pictureView { nullptr };
    std::atomic<ZeroConfInterface*> m_zeroConf { nullptr };
    std::atomic<VideocomInterface*> m_videocom { nullptr };
};
