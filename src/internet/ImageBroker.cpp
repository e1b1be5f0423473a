/*
 * Queues image loads and runs them on a growing pool of TcpRequest objects, then turns each reply
 * into a cached image and tells the resource. loadResource() appends an entry and gives a
 * semaphore; the broker thread wakes, pairs the oldest entry with a free request, and the
 * request's result comes back through response(). One mutex guards the queue, the pool and the
 * stopped flag, while callbacks into resources are made without it. The broker is reached through
 * a replaceable factory, and once stopped it takes no further loads.
 */
#include "internet/ImageBroker.h"

#include "base/Logger.h"
#include "command/CommandParser.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "internet/Proto.h"
#include "internet/TcpRequest.h"
#include "internet/URL.h"
#include "kv/kvClock.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"

#include <source_location>

namespace {

// Guards just the g_factory pointer; creating the broker is serialized by the factory's own mutex,
// taken after this one is released.
std::mutex g_factoryMutex;
ImageBrokerClassFactory* g_factory = nullptr;

constexpr const char* c_threadName = "ImageBroker";

// The broker's mutex, each take and give logged at debug detail with the
// operation, the line and the mutex: the queue and the pool are entered from
// every user-interface thread, the broker thread and every receive thread.
class BrokerLock {
public:
    // The default argument is evaluated at the call site, so the logged line is that of the method
    // taking the lock. Some methods take the lock while their caller already holds it
    // (stopResource() with stopRequest(), initiateRequest() with getRequest()), so the mutex must
    // allow the same thread to lock it again.
    BrokerLock(KvMutex* mutex, const char* operation, std::source_location where = std::source_location::current())
        : m_mutex(mutex)
        , m_operation(operation)
        , m_line(static_cast<int>(where.line()))
    {
        log("TakeMutex");
        m_locked = kvMutexLock(mutex, -1, "", where) == 0;
    }
    ~BrokerLock()
    {
        // A take that failed must not be paired with a give.
        if (!m_locked)
            return;
        log("GiveMutex");
        kvMutexUnlock(m_mutex);
    }
    BrokerLock(const BrokerLock&) = delete;
    BrokerLock& operator=(const BrokerLock&) = delete;

private:
    void log(const char* what) const
    {
        Logger::Instance()->Log(LogCat::Cache, LogLevel::Diag, "ImageBroker::%s(%d): %s [%x]", m_operation, m_line,
            what, static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_mutex)));
    }

    KvMutex* m_mutex;
    const char* m_operation;
    int m_line;
    bool m_locked = false;
};

bool supportsDynamicImages()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    // Without a PHAL, dynamic images count as supported.
    return phal == nullptr || phal->supportsDynamicImages();
}

} // namespace

ImageBrokerClassFactory::ImageBrokerClassFactory(TimerManager& timers)
    : m_timers(timers)
{
}

ImageBrokerClassFactory::~ImageBrokerClassFactory() = default;

ImageBroker* ImageBrokerClassFactory::createInstance()
{
    std::lock_guard lock(m_mutex);
    if (!m_instance) {
        m_instance = std::make_unique<ImageBroker>(m_timers);
        // A new broker has no request whose load could call back in here.
        if (m_stopped)
            m_instance->stop();
    }
    return m_instance.get();
}

void ImageBrokerClassFactory::stop()
{
    ImageBroker* broker;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        broker = m_instance.get();
    }
    // Without the lock: the last results of the requests reach their
    // resources, which may ask for the broker again.
    if (broker)
        broker->stop();
}

ImageBrokerClassFactory* ImageBroker::getClassFactory()
{
    std::lock_guard lock(g_factoryMutex);
    if (!g_factory)
        g_factory = new ImageBrokerClassFactory;
    return g_factory;
}

// Takes ownership of the factory. Replacing one deletes it together with its broker, so pointers
// from an earlier getInstance() must no longer be in use. After a null, the next getClassFactory()
// makes a default factory.
void ImageBroker::setClassFactory(ImageBrokerClassFactory* factory)
{
    ImageBrokerClassFactory* old;
    {
        std::lock_guard lock(g_factoryMutex);
        old = g_factory;
        g_factory = factory;
    }
    // Setting the current factory again must not delete it, as g_factory would then dangle.
    if (old != factory)
        delete old;
}

ImageBroker* ImageBroker::getInstance()
{
    return getClassFactory()->createInstance();
}

void ImageBroker::stopFetches()
{
    getClassFactory()->stop();
}

ImageBroker::ImageBroker(TimerManager& timers, int maxRequests)
    : m_timers(timers)
    , m_mutex(makeKvMutex())
    , m_wakeSem(makeKvSem(0))
    , m_maxRequests(maxRequests)
{
    Logger* log = Logger::Instance();
    // The requests' threads send their statistics texts to the parser: it is
    // made here, before them, as its first use must not be concurrent.
    CommandParser::getInstance();
    if (!supportsDynamicImages()) {
        // The stop state is 0 while the thread may run, 1 when it is asked to end, and 2 when it
        // has ended or never started.
        m_stopState = 2;
        log->Log(LogCat::Graphic, LogLevel::Info, "Dynamic images not supported");
        return;
    }
    m_thread = NamedThread(c_threadName, LogCat::Graphic, [this] { run(); });
    if (!m_thread.started()) {
        m_stopState = 2;
        log->Log(LogCat::Graphic, LogLevel::Error, "ImageBroker: thread [%s] not started", c_threadName);
    }
}

ImageBroker::~ImageBroker()
{
    stop();
}

// The order matters: the flag first, so that no new load or request gets in; then the thread, so
// that nothing moves from queue to pool any more; then the queued entries, and the requests last.
void ImageBroker::stop()
{
    {
        BrokerLock lock(m_mutex.get(), "stop");
        if (!m_stopped)
            Logger::Instance()->Log(LogCat::Cache, LogLevel::Info, "ImageBroker::stop stopping every fetch");
        m_stopped = true;
    }
    int running = 0;
    // Changes only a 0, so a state already at 2 is kept.
    m_stopState.compare_exchange_strong(running, 1);
    if (m_thread.started()) {
        // The thread sleeps in run() without a timeout, so the join would hang without this give.
        // The state is set before it, so the woken thread sees the stop.
        kvSemGive(m_wakeSem.get());
        m_thread.join();
    }
    clearResourceQueue();
    // The requests' threads end here (each closes its socket first); their
    // loads report to the resources they hold.
    std::vector<std::unique_ptr<TcpRequest>> requests;
    {
        BrokerLock lock(m_mutex.get(), "stop");
        // Swapped out so that the requests are destroyed without the lock, which their ending
        // threads may still need, for instance when a resource calls back into the broker.
        requests.swap(m_requests);
    }
    requests.clear();
}

bool ImageBroker::isStopped()
{
    BrokerLock lock(m_mutex.get(), "isStopped");
    return m_stopped;
}

void ImageBroker::run()
{
    while (m_stopState.load() == 0) {
        kvSemTake(m_wakeSem.get(), -1);
        // Checked again after the sleep, as the wake may have come from stop() and not from new
        // work.
        if (m_stopState.load() != 0)
            break;
        initiateRequest();
    }
    m_stopState = 2;
}

void ImageBroker::wake()
{
    kvSemGive(m_wakeSem.get());
}

// The entry is built before the lock is taken, and it keeps the resource alive while it waits. A
// load refused after a stop is only logged; the resource gets no loaded() call for it.
void ImageBroker::loadResource(const std::shared_ptr<URL>& url, const State* state)
{
    if (!url)
        return;
    auto entry = std::make_unique<ResourceEntry>();
    entry->name = url->getImageName(state);
    entry->url = url;
    entry->state = state;
    entry->file = url->getFile(state);
    {
        BrokerLock lock(m_mutex.get(), "loadResource");
        if (m_stopped) {
            Logger::Instance()->Log(LogCat::Cache, LogLevel::Diag,
                "ImageBroker::loadResource fetches stopped; [%s] not loaded", entry->name.c_str());
            return;
        }
        m_queue.push_back(std::move(entry));
    }
    wake();
}

// The lock is held over both the requests and the queue; otherwise the broker thread could move an
// entry into a request already passed over, and that load would go on. Dropped entries are not
// reported to the resource, unlike those in clearResourceQueue().
void ImageBroker::stopResource(URL* url)
{
    std::vector<std::unique_ptr<ResourceEntry>> dropped;
    {
        BrokerLock lock(m_mutex.get(), "stopResource");
        stopRequest(url);
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if ((*it)->url.get() == url) {
                dropped.push_back(std::move(*it));
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The entries hold the resource: they go outside the broker's lock.
    dropped.clear();
}

void ImageBroker::stopRequest(URL* url)
{
    BrokerLock lock(m_mutex.get(), "stopRequest");
    for (const auto& request : m_requests)
        if (request->refersTo(url))
            request->stopRequest();
}

// Reports each waiting entry as not loaded. The queue is swapped out first, so a resource that
// calls the broker from loaded() neither meets a held lock nor changes the list being walked.
void ImageBroker::clearResourceQueue()
{
    std::deque<std::unique_ptr<ResourceEntry>> queue;
    {
        BrokerLock lock(m_mutex.get(), "clearResourceQueue");
        queue.swap(m_queue);
    }
    for (auto& entry : queue)
        entry->url->loaded(entry->name, false, false, false);
}

// Queue and pool are searched under one lock, so an entry just moving from one to the other is not
// missed.
bool ImageBroker::testUrlActive(URL* url)
{
    BrokerLock lock(m_mutex.get(), "testUrlActive");
    for (const auto& entry : m_queue)
        if (entry->url.get() == url)
            return true;
    for (const auto& request : m_requests)
        if (request->refersTo(url))
            return true;
    return false;
}

int ImageBroker::requestCount()
{
    BrokerLock lock(m_mutex.get(), "requestCount");
    int busy = 0;
    for (const auto& request : m_requests)
        if (!request->isDone())
            ++busy;
    return busy;
}

int ImageBroker::poolSize()
{
    BrokerLock lock(m_mutex.get(), "poolSize");
    return static_cast<int>(m_requests.size());
}

// Null for an index out of range. The pointer outlives the lock and is good only until stop()
// empties the pool.
TcpRequest* ImageBroker::poolRequest(int index)
{
    BrokerLock lock(m_mutex.get(), "poolRequest");
    return index >= 0 && index < static_cast<int>(m_requests.size()) ? m_requests[index].get() : nullptr;
}

int ImageBroker::queueLength()
{
    BrokerLock lock(m_mutex.get(), "queueLength");
    return static_cast<int>(m_queue.size());
}

// Reuses the first finished request before adding one. With a limit of 2 and both busy the result
// is null. The caller must hold the lock until the request has its load, or two callers could be
// given the same one.
TcpRequest* ImageBroker::getRequest()
{
    BrokerLock lock(m_mutex.get(), "getRequest");
    if (m_stopped)
        return nullptr;
    for (const auto& request : m_requests)
        if (request->isDone())
            return request.get();
    if (static_cast<int>(m_requests.size()) >= m_maxRequests)
        return nullptr;
    m_requests.push_back(std::make_unique<TcpRequest>(*this, m_timers));
    return m_requests.back().get();
}

void ImageBroker::initiateRequest()
{
    std::unique_ptr<ResourceEntry> entry;
    {
        BrokerLock lock(m_mutex.get(), "initiateRequest");
        if (m_queue.empty())
            return;
        // Asked for before the queue is touched, so with no free request the entry keeps its place
        // at the front for a later wake.
        TcpRequest* request = getRequest();
        if (!request)
            return;
        entry = std::move(m_queue.front());
        m_queue.pop_front();
        request->takeLoad(*entry);
    }
    // More may wait, and more requests may be free.
    wake();
}

// An index outside 0 to 5 falls back to the first table entry. Hours are turned into milliseconds,
// so an entry of 2 would give now + 7200000, while an entry of 0 gives 0 and not now.
long long ImageBroker::expiryFor(int index, long long now)
{
    if (index < 0 || index > 5)
        index = 0;
    const long long hours = c_expireHours[index];
    return hours == 0 ? 0 : now + hours * 3600000LL;
}

// The return value is ok unchanged, even when the picture could not be decoded; that outcome goes
// only to the resource.
bool ImageBroker::response(TcpRequest* request, bool ok, bool motion)
{
    Logger* log = Logger::Instance();
    // A copy of its own, so the resource lives through the callbacks below.
    std::shared_ptr<URL> url = request->getUrl();
    Proto* proto = request->proto();
    const int32_t length = proto ? proto->getLength() : 0;
    const uint8_t* data = proto ? proto->getData() : nullptr;
    const uint8_t type = proto ? proto->getImageType() : Proto::c_jpeg;
    const GfString name = request->getName();
    const unsigned long group = request->getImageGroup();
    log->Log(LogCat::Cache, LogLevel::Warn, "ImageBroker::response()");
    // A frame still in flight when its stream was stopped belongs to a place
    // the resource has left: not shown, not reported.
    if (motion && request->isStopped()) {
        log->Log(LogCat::Cache, LogLevel::Diag, "ImageBroker::response frame of a stopped stream [%s] dropped",
            name.c_str());
        return ok;
    }
    bool good = false;
    if (ok && length > 0 && data) {
        const long long expiry
            = expiryFor(LocalInfo::getInstance()->get(&LocalRecord::cacheExpire), kvCurrentTimeGet());
        GfImage* image = GfImage::getFactory()->create(static_cast<int>(length), reinterpret_cast<const char*>(data),
            type == Proto::c_png, name, true, expiry, group);
        if (!image) {
            log->Log(LogCat::Cache, LogLevel::Warn, "ImageBroker::response Error allocating GfImage...");
        } else if (image->hasPixels()) {
            log->Log(LogCat::Cache, LogLevel::Warn, "ImageBroker::response inserting image into CacheManager [%x],[%x]",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(image)),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(image->getPixelHandle())));
            GfImageCacheManager* cache = GfImageCacheManager::getInstance();
            // Filed as an image that only comes from memory: its name is a
            // location, never a file to open.
            cache->insertImage(cache->getMemoryImageKey(name), image);
            request->countFrame();
            good = true;
        } else {
            log->Log(LogCat::Cache, LogLevel::Warn, "ImageBroker::response Error in .jpg; deleting...");
            // This image never reached the cache, so it is deleted here; an inserted one is left
            // to the cache.
            delete image;
        }
    }
    log->Log(LogCat::Cache, LogLevel::Diag,
        "Dynamic Image Load %d %6d [%s] motion[%d] group[0x%08lx] subCount[%d] state[%p]", good ? 1 : 0,
        static_cast<int>(length), name.c_str(), motion ? 1 : 0, group, url ? url->subscriberCount() : -1,
        static_cast<const void*>(request->getState()));
    // Comes after the insertion, so a resource told of success can find the image in the cache. An
    // empty body leads to nothingLoaded(); 500 bytes that do not decode lead to loaded() with good
    // false.
    if (url) {
        if (length > 0)
            url->loaded(name, good, motion, true);
        else
            url->nothingLoaded(name);
    }
    // A motion frame frees no request, as its stream goes on in the same one; the end of a single
    // load may let a waiting entry start.
    if (!motion)
        wake();
    return ok;
}
