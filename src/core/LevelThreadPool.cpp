#include "core/LevelThreadPool.h"

#include "base/Logger.h"

#include <algorithm>

void levelThreadFunction(LevelController* controller)
{
    if (controller)
        controller->run();
}

LevelThreadPool::LevelThreadPool(int priority, int stackSize, int flags)
    : m_priority(priority), m_stackSize(stackSize), m_flags(flags)
{
    bool failed = false;
    {
        std::lock_guard lock(m_mutex);
        while (m_threadCount < c_minThreads && !failed)
            failed = !startWorkerLocked();
    }
    if (failed)
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error, "LevelThreadPool::LevelThreadPool cannot start a worker");
}

LevelThreadPool::~LevelThreadPool()
{
    std::vector<Worker*> idle;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        idle.swap(m_idle);
        dropped = m_pending.size();
        m_pending.clear();
    }
    for (Worker* worker : idle) {
        worker->waitParked();
        worker->stop();
    }
    {
        std::unique_lock lock(m_mutex);
        m_allEnded.wait(lock, [this] { return m_alive == 0; });
    }
    if (dropped > 0)
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Warn,
                                "LevelThreadPool::~LevelThreadPool %zu pending controllers not run", dropped);
}

void LevelThreadPool::queue(LevelController* controller)
{
    enum { Queued, QueuedBusy, Dropped, Stopping, NoThread } outcome = Queued;
    {
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            outcome = Stopping;
        } else if (!m_idle.empty()) {
            Worker* worker = m_idle.back();
            m_idle.pop_back();
            lock.unlock();
            worker->waitParked();
            worker->setItem(controller);
            worker->go();
            return;
        } else {
            bool created = false;
            bool mayGrow = c_maxThreads == -1 || m_threadCount < c_maxThreads;
            if (mayGrow)
                created = startWorkerLocked();
            if (!created && !(m_flags & QueueWhenBusy)) {
                outcome = mayGrow ? NoThread : Dropped;
            } else {
                if (!created)
                    outcome = mayGrow ? NoThread : QueuedBusy;
                bool pending = std::find(m_pending.begin(), m_pending.end(), controller) != m_pending.end();
                if (!(pending && (m_flags & NoDuplicates)))
                    m_pending.push_back(controller);
            }
        }
    }
    auto* log = Logger::Instance();
    switch (outcome) {
    case Queued:
        break;
    case QueuedBusy:
        log->Log(LogCat::Level, LogLevel::Warn,
                 "LevelThreadPool::queue all %d workers busy; controller waits for the next free one", c_maxThreads);
        break;
    case Dropped:
        log->Log(LogCat::Level, LogLevel::Warn, "LevelThreadPool::queue all %d workers busy; controller dropped",
                 c_maxThreads);
        break;
    case NoThread:
        log->Log(LogCat::Level, LogLevel::Error, "LevelThreadPool::queue cannot start a worker thread");
        break;
    case Stopping:
        log->Log(LogCat::Level, LogLevel::Warn, "LevelThreadPool::queue pool is ending; controller not run");
        break;
    }
}

int LevelThreadPool::getWork(Worker* worker)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        --m_threadCount;
        return Worker::End;
    }
    if (!m_pending.empty()) {
        worker->setItem(m_pending.front());
        m_pending.pop_front();
        return Worker::GotWork;
    }
    if (!(m_flags & KeepIdle) && m_threadCount > c_minThreads) {
        --m_threadCount;
        return Worker::End;
    }
    if (c_maxItemsPerWorker != -1 && worker->processedCount() > c_maxItemsPerWorker) {
        --m_threadCount;
        startWorkerLocked();
        return Worker::End;
    }
    m_idle.push_back(worker);
    return Worker::Parked;
}

void LevelThreadPool::workerEnded()
{
    std::lock_guard lock(m_mutex);
    if (--m_alive == 0)
        m_allEnded.notify_all();
}

bool LevelThreadPool::startWorkerLocked()
{
    auto* worker = new Worker(this);
    ++m_threadCount;
    ++m_alive;
    if (worker->start(c_threadName, m_priority, m_stackSize))
        return true;
    --m_threadCount;
    --m_alive;
    delete worker;
    return false;
}

int LevelThreadPool::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threadCount;
}

int LevelThreadPool::idleCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_idle.size());
}

int LevelThreadPool::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_pending.size());
}
