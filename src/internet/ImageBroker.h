// The one scheduler of dynamic-image loads (see URL.h for the whole road). It
// keeps the loads in a first-in, first-out queue and hands each to a free
// TcpRequest of a pool of at most 16; the thread "ImageBroker" does nothing
// but start queued loads, one per wake-up. The end of every load wakes it, so
// the queue drains as requests become free. response, on the request's
// receive thread, decodes the bytes into the image cache under the load's
// image name with the `cacheExpire` expiry and reports to the resource.
//
// Reached through a class factory (ImageBrokerClassFactory), which makes the
// broker on first use; tests put a factory of their own in (setClassFactory
// deletes the old one and with it its broker, threads joined).
//
// The program ends the fetches before its platform goes (stopFetches): the
// frames of a stream are decoded into the platform's image memory, so no
// request may still be receiving then. A stopped broker stays reachable and
// refuses every later load.
//
// Locks: m_mutex guards the queue and the pool; it is taken after a
// resource's locks and before a request's, and never held while a resource is
// told of a dropped load.
#pragma once

#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "internet/ResourceEntry.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class ImageBroker;
class State;
class TcpRequest;
class TimerManager;
class URL;

class ImageBrokerClassFactory {
public:
    // Requests' timers on the program's manager, or on the given one.
    explicit ImageBrokerClassFactory(TimerManager& timers = programTimers());
    virtual ~ImageBrokerClassFactory();
    ImageBrokerClassFactory(const ImageBrokerClassFactory&) = delete;
    ImageBrokerClassFactory& operator=(const ImageBrokerClassFactory&) = delete;
    // The broker, made on the first call; stopped when made after stop.
    virtual ImageBroker* createInstance();
    // Stops the broker, or the one made later.
    void stop();

private:
    std::mutex m_mutex;
    TimerManager& m_timers;
    bool m_stopped = false;
    std::unique_ptr<ImageBroker> m_instance;
};

class ImageBroker {
public:
    static constexpr int c_maxRequests = 16;
    // Hours of the `cacheExpire` choices, by index.
    static constexpr int c_expireHours[6] = { 0, 2, 8, 24, 48, 120 };

    static ImageBrokerClassFactory* getClassFactory();
    // Owned from here on; the previous one is deleted.
    static void setClassFactory(ImageBrokerClassFactory* factory);
    static ImageBroker* getInstance();
    // Every fetch of the program's broker ends, for good (see stop).
    static void stopFetches();

    explicit ImageBroker(TimerManager& timers = programTimers(), int maxRequests = c_maxRequests);
    virtual ~ImageBroker();
    ImageBroker(const ImageBroker&) = delete;
    ImageBroker& operator=(const ImageBroker&) = delete;

    // Its thread and every request's thread end (a stream being received
    // included) and queued loads are dropped, as reported by
    // clearResourceQueue; later loads are refused. Returns when no request
    // decodes any more.
    void stop();
    bool isStopped();

    void loadResource(const std::shared_ptr<URL>& url, const State* state);
    // The resource's queued loads dropped and its requests stopped.
    virtual void stopResource(URL* url);
    void stopRequest(URL* url);
    // Every queued load is reported to its resource as failed and dropped.
    void clearResourceQueue();
    bool testUrlActive(URL* url);
    // Requests busy now.
    int requestCount();
    int poolSize();
    int queueLength();
    // A request of the pool (diagnostics and tests), or null.
    TcpRequest* poolRequest(int index);

    // One scheduling step: the oldest load to a free request.
    void initiateRequest();
    virtual TcpRequest* getRequest();
    // A request's result; ok as given.
    virtual bool response(TcpRequest* request, bool ok, bool motion);
    virtual void onStateRefresh(State* state) { (void)state; }
    // Another scheduling step (a request became free).
    void wake();

    // The expiry of an image decoded now, in kvCurrentTimeGet milliseconds;
    // 0 for never.
    static long long expiryFor(int cacheExpireIndex, long long now);

private:
    void run();

    TimerManager& m_timers;
    NamedThread m_thread;
    std::deque<std::unique_ptr<ResourceEntry>> m_queue;
    std::vector<std::unique_ptr<TcpRequest>> m_requests;
    KvMutexPtr m_mutex;
    KvSemPtr m_wakeSem;
    std::atomic<int> m_stopState { 0 };
    // Under m_mutex: no load is queued and no request made once set.
    bool m_stopped = false;
    int m_maxRequests;
};
