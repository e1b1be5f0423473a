// Dynamic images: button pictures that live on HTTP servers.
//
// A URL is one dynamic-image resource of the project: a named image on a
// server, reloaded every few seconds or not, the same for every button state
// that shows it or different for each (its file may hold "$" codes such as
// $ST, the state's number). States subscribe while they are on screen; the
// resource asks the ImageBroker to load its image (once for all of them, or
// once per state), counts the loads in progress, retries, refreshes on its
// timer, redraws the states when an image arrives and can report each
// finished load to the master as custom event 1400.
//
// The broker queues the loads and hands each to a free TcpRequest (at most
// 16), whose receive thread connects, speaks HTTP through HttpProto, and
// hands the bytes back to the broker; the broker decodes them into the image
// cache under the load's image name and reports to the resource.
//
// Ownership: the panel holds its resources shared; every queued load and
// every running request holds its resource too, so a resource outlives the
// loads that name it. States are never dereferenced by a load: what a load
// needs of its state (image name, file, image group) is taken when it is
// queued, and a state leaves the subscribers before it is deleted.
//
// Lock order: a resource's fetch mutex, then its subscriber mutex, then the
// broker mutex, then a request's mutex or the resource's loading-count mutex.
// A model mutex is never held while a resource is called, and no lock of the
// resource but its notify mutex is held while it refreshes its states.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "internet/UrlServices.h"
#include "kv/KvLockPtr.h"
#include "ui/panel/URLInterface.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class State;
class TimerManager;

class URL : public URLInterface, public TimerInterface, public std::enable_shared_from_this<URL> {
public:
    // Tokens of the resource element.
    enum Token : int {
        Name = 1,
        Protocol = 3,
        User = 4,
        Password = 5,
        Host = 6,
        Path = 7,
        File = 8,
        Newest = 9,
        Refresh = 10,
        Preserve = 11,
        Motion = 12,
        Dynamo = 13,
        Complete = 14
    };
    static constexpr int c_maxRetries = 15;
    static constexpr int c_firstRetryDelayMs = 1000;
    // The doubling stops here: the delay of the last retry that is armed.
    static constexpr int c_maxRetryDelayMs = c_firstRetryDelayMs << c_maxRetries;
    static constexpr uint16_t c_completionEvent = 1400;

    // Made shared (the broker's loads hold it), over the services given and
    // with its timers on the manager given.
    static std::shared_ptr<URL> create(const GfString& name, const UrlServices& services, TimerManager& timers);
    ~URL() override;

    // URLInterface.
    GfString getName() const override;
    bool parseXmlToken(int token, const char* text) override;
    void subscribe(State* state) override;
    void unsubscribe(State* state) override;
    void release(State* state) override;
    GfString getImageName(const State* state) const override;
    void update(bool force) override;
    void suspendUpdate(bool suspend) override;
    void offUpdate() override;
    bool isMotion() const override { return m_motion.load(); }
    void setProtocol(const GfString& text) override;
    void setField(Field field, const GfString& value) override;
    void setRefreshPeriod(unsigned seconds) override;
    void setCompleteMode(const char* mode) override;
    void setPreserve(bool preserve) override { m_preserve = preserve; }
    void setMotion(bool motion) override { m_motion = motion; }
    void setDynamo(bool dynamo) override { m_dynamo = dynamo; }

    void checkForEscapes();
    void onUpdate(const State* state);
    bool fetchImageResource(const State* state);
    // The broker's report of one load.
    void loaded(const GfString& imageName, bool ok, bool motion, bool retry);
    // The end of a load that brought no bytes (refused, a server error, an
    // empty or broken reply): no retry is counted and nothing is posted,
    // but a reload asked for meanwhile starts now.
    void nothingLoaded(const GfString& imageName);
    void notifySubscribedStates(const GfString& imageName);
    // fn runs with the state while it is subscribed, and a state that is
    // being deleted waits for it (release); false when it is not subscribed.
    bool withSubscribedState(const State* state, const std::function<void(State*)>& fn);
    // The state that plays the resource as a hardware-decoded stream, which
    // the media manager is told to end when the state leaves.
    void setVideoState(State* state);
    // Intercom audio runs on a platform with SIP, or a SIP call on a
    // platform with the intercom: each motion frame then yields 1 ms.
    bool callAudioActive() const;
    // The media manager a stream of this resource is handed over to; null
    // without one.
    MediaManagerInterface* mediaManager() const { return m_services.media.get(); }

    int subscriberCount() const;
    int getLoadingCount() const;
    void setLoadingCount(int count);
    void incLoadingCount();
    void decLoadingCount();

    void timerDone(int id) override;

    // Names and locations (URLNames.cpp).
    GfString convertEscaped(const State* state) const;
    static GfString encode(const GfString& text);
    GfString getFile(const State* state) const;
    GfString getPathFile(const State* state) const;
    GfString getFullUrl(const State* state) const;

    // The location as it stands, read under the resource's field lock.
    struct Location {
        GfString protocol, user, password, host, path, file;
        bool isFtp = false;
        bool hasEscapes = false;
    };
    Location location() const;
    bool isFtp() const { return m_isFtp.load(); }
    bool isDynamo() const override { return m_dynamo.load(); }
    bool hasEscapes() const { return m_hasEscapes.load(); }
    unsigned getRefreshPeriod() const { return m_refresh.load(); }
    int getCompleteMode() const { return m_completeMode.load(); }
    int getRetryCount() const { return m_retryCount.load(); }
    int getRetryDelayMs() const { return m_retryDelayMs.load(); }

private:
    URL(const GfString& name, const UrlServices& services, TimerManager& timers);
    void queueLoad(const State* state);
    // Every queued and running load of the resource ends (a stream too).
    void stopLoads();
    // The reload asked for while a load ran, once that load has ended.
    void refetchIfAsked(const GfString& imageName, bool ok, bool motion, bool retry);
    void startRefreshTimer();

    UrlServices m_services;
    // The texts of the resource; the flags are atomics of their own.
    mutable KvMutexPtr m_fieldMutex;
    GfString m_name;
    GfString m_protocol;
    GfString m_user;
    GfString m_password;
    GfString m_host;
    GfString m_path;
    GfString m_file;

    std::atomic<bool> m_preserve { false };
    std::atomic<unsigned> m_refresh { 0 };
    std::atomic<bool> m_isFtp { false };
    std::atomic<bool> m_changed { false };
    std::atomic<bool> m_refetch { false };
    std::atomic<bool> m_refreshFirst { false };
    std::atomic<bool> m_motion { false };
    std::atomic<bool> m_dynamo { false };
    std::atomic<int> m_completeMode { 0 };
    std::atomic<bool> m_hasEscapes { false };
    std::atomic<bool> m_suspended { false };
    // A motion-JPEG stream of the resource has reported frames and not ended.
    std::atomic<bool> m_streaming { false };

    std::vector<State*> m_subscribers;
    // Under m_subscriberMutex, so a state that leaves finds it.
    State* m_videoState = nullptr;
    KvMutexPtr m_subscriberMutex;
    // Held while states are refreshed, which happens outside the subscriber
    // mutex (a refresh reaches the views and their locks, which a page flip
    // holds while it subscribes).
    KvMutexPtr m_notifyMutex;
    KvMutexPtr m_fetchMutex;
    int m_loadingCount = 0;
    KvMutexPtr m_loadingMutex;
    std::atomic<int> m_retryCount { 0 };
    std::atomic<int> m_retryDelayMs { c_firstRetryDelayMs };
};
