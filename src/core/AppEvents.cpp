// The event queue, the loop of "EventLoop" and the handler list.
#include "core/App.h"

#include "base/Logger.h"
#include "core/EventLoopHeartbeat.h"
#include "event/EventHandler.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvTask.h"

#include <algorithm>
#include <new>

std::atomic<uint64_t> App::s_eventsProcessed { 0 };

namespace {
// The application whose loop runs on this thread, if any.
thread_local App* t_loopApp = nullptr;
constexpr long c_suspendPollMs = 10;
constexpr const char* c_source = "src/core/App";
} // namespace

void App::postEvent(Event* event)
{
    if (!event) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::postEvent null event");
        return;
    }
    Event::EventType type = event->getType();
    if (type == 0 || type == Event::NullEvent) {
        // A disabled handler's mask is the null type: posting it would reach them.
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::postEvent null type 0x%x dropped", type);
        delete event;
        return;
    }
    if (m_suspendLevel.load() == 2) {
        delete event;
        return;
    }
    bool queued = true;
    {
        KvMutexLocker lock(m_queueMutex.get(), c_source, __LINE__, "void App::postEvent(Event*)");
        if (!lock.locked()) {
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::postEvent queue lock failed; event dropped");
            delete event;
            return;
        }
        try {
            m_queue.push_back(event);
        } catch (const std::bad_alloc&) {
            queued = false;
        }
    }
    if (!queued) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::postEvent out of memory; event dropped");
        delete event;
        return;
    }
    kvSemGive(m_eventSem.get());
}

Event* App::getNextEvent()
{
    if (kvSemTake(m_eventSem.get(), -1) != 0)
        return nullptr;
    KvMutexLocker lock(m_queueMutex.get(), c_source, __LINE__, "Event* App::getNextEvent()");
    if (!lock.locked() || m_queue.empty())
        return nullptr;
    Event* event = m_queue.front();
    m_queue.pop_front();
    return event;
}

void App::requeueFront(Event* event)
{
    bool queued = false;
    {
        KvMutexLocker lock(m_queueMutex.get(), c_source, __LINE__, "void App::requeueFront(Event*)");
        if (lock.locked()) {
            try {
                m_queue.push_front(event);
                queued = true;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    if (queued) {
        kvSemGive(m_eventSem.get());
        return;
    }
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Error, "App::requeueFront cannot queue event 0x%x again; dropped", event->getType());
    delete event;
}

int App::queuedEventCount() const
{
    KvMutexLocker lock(m_queueMutex.get(), c_source, __LINE__, "int App::queuedEventCount() const");
    return lock.locked() ? static_cast<int>(m_queue.size()) : 0;
}

void App::deleteQueuedEvents()
{
    EventQueue events;
    {
        KvMutexLocker lock(m_queueMutex.get(), c_source, __LINE__, "void App::deleteQueuedEvents()");
        if (lock.locked())
            events.swap(m_queue);
    }
    for (Event* event : events)
        delete event;
}

int App::purgeEvents(Event::EventType mask, ExtendedEvent::ExtendedEventType extendedMask)
{
    std::vector<Event*, GfAlloc<Event*>> purged;
    {
        KvMutexLocker lock(m_queueMutex.get(), c_source, __LINE__,
            "int App::purgeEvents(Event::EventType, ExtendedEvent::ExtendedEventType)");
        if (!lock.locked())
            return 0;
        auto kept = std::remove_if(m_queue.begin(), m_queue.end(), [&](Event* event) {
            Event::EventType type = event->getType();
            if (!(type & mask))
                return false;
            if (type == Event::Extended && !(static_cast<ExtendedEvent*>(event)->getExtendedType() & extendedMask))
                return false;
            try {
                purged.push_back(event);
            } catch (const std::bad_alloc&) {
                return false; // kept rather than lost
            }
            return true;
        });
        m_queue.erase(kept, m_queue.end());
    }

    for (Event* event : purged)
        delete event;
    int count = static_cast<int>(purged.size());
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Diag, "App::purgeEvents Purged [%d] Events from Event Queue", count);
    return count;
}

void App::suspendEventLoop(int level)
{
    if (level < 0 || level > 2) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "App::suspendEventLoop bad level %d ignored", level);
        return;
    }
    int old = m_suspendLevel.exchange(level);
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
        "App::suspendEventLoop Suspending event loop (level=%d, old level=%d)", level, old);
    kvSemGive(m_eventSem.get());
}

void App::resumeEventLoop()
{
    int old = m_suspendLevel.load();
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "App::resumeEventLoop Resuming event loop (level=%d)", old);
    if (old == 2)
        purgeEvents(Event::AllEvents, ExtendedEvent::AllExtended);
    m_suspendLevel.store(0);
}

int App::startEventLoop(KvArg app, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    reinterpret_cast<App*>(app)->mainEventLoop();
    return 0;
}

void App::mainEventLoop()
{
    t_loopApp = this;
    EventLoopHeartbeat heartbeat(kvThreadSelf());
    while (m_exitRun.load() == 0) {
        bool leave = false;
        while (m_suspendLevel.load() > 0) {
            kvTaskDelay(c_suspendPollMs);
            if (m_exitRun.load() != 0) {
                leave = true;
                break;
            }
        }
        if (leave)
            break;
        Event* event = getNextEvent();
        if (!event)
            continue;
        // Suspended or ending while it waited: it stays first in the queue.
        if (m_suspendLevel.load() != 0 || m_exitRun.load() != 0) {
            requeueFront(event);
            continue;
        }
        uint64_t count = s_eventsProcessed.fetch_add(1) + 1;
        if (m_heartbeatEnabled.load(std::memory_order_relaxed))
            heartbeat.write(count, event->getType());
        dispatchToHandlers(event);
        delete event;
    }
    t_loopApp = nullptr;
    Logger::Instance()->Print(
        "App::mainEventLoop Exiting main event loop (m_exitRun=%d)....  BYE!!!!!!!!!!!!", m_exitRun.load());
    kvSemGive(m_exitSem.get());
    // The last touch of the object: the destructor may follow at once.
    std::lock_guard lock(m_walkMutex);
    m_loopRunning.store(false);
    m_walkEnded.notify_all();
}

void App::addEventHandler(EventHandler* handler)
{
    if (!handler)
        return;
    std::lock_guard lock(m_handlerMutex);
    m_handlers.push_back(handler);
    m_handlerVersion.fetch_add(1);
}

void App::removeEventHandler(EventHandler* handler)
{
    {
        std::lock_guard lock(m_handlerMutex);
        auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
        if (found == m_handlers.end())
            return;
        m_handlers.erase(found);
        m_handlerVersion.fetch_add(1);
    }
    if (t_loopApp == this)
        return; // the walk in progress checks the list before each handler
    // Another thread: wait until the walk in progress, which may be calling
    // this handler, has ended. A walk that starts later sees the new list.
    uint64_t walks = m_walkCount.load();
    if (!m_walking.load())
        return;
    m_walkWaiters.fetch_add(1);
    {
        std::unique_lock lock(m_walkMutex);
        m_walkEnded.wait(lock, [&] { return m_walkCount.load() != walks; });
    }
    m_walkWaiters.fetch_sub(1);
}

bool App::stillHandler(EventHandler* handler)
{
    std::lock_guard lock(m_handlerMutex);
    return std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end();
}

void App::dispatchToHandlers(Event* event)
{
    m_walking.store(true);
    if (m_handlerVersion.load() != m_walkVersion) {
        std::lock_guard lock(m_handlerMutex);
        m_walkList = m_handlers;
        m_walkVersion = m_handlerVersion.load();
    }
    for (EventHandler* handler : m_walkList) {
        if (m_handlerVersion.load() != m_walkVersion && !stillHandler(handler))
            continue;
        handler->dispatch(event);
    }
    m_walking.store(false);
    m_walkCount.fetch_add(1);
    if (m_walkWaiters.load() > 0) {
        std::lock_guard lock(m_walkMutex);
        m_walkEnded.notify_all();
    }
}
