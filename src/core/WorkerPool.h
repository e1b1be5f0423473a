// A pool of parked worker threads (ThreadWrapper) that run queued items: the
// level worker pool and the blitter's image-conversion pool are two of them.
// A worker stays alive between items, parked; queue hands an item to the last
// parked worker directly (after the worker has said it waits, so the item is
// never lost), else starts one more worker up to the maximum, and the item
// waits in the pending queue when the flags say so. Workers above the minimum
// end when they find the queue empty unless KeepIdle is set.
//
// Lock: the pool mutex guards the idle list, the pending queue and the counts.
// It is never held while an item runs or while queue waits for a worker; a
// worker is started under it (with its start line), so that the counts and
// the threads agree, and otherwise the pool logs nothing under it. A subclass calls startMinimum() last in its
// constructor and shutdown() first in its destructor, so no worker meets it half-built.
#pragma once

#include "core/ThreadWrapper.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

template <class Item> class WorkerPool : private ThreadWrapper<Item>::Owner {
public:
    using Worker = ThreadWrapper<Item>;

    enum Flags : int {
        QueueWhenBusy = 1, // keep an item when no worker is free
        NoDuplicates = 2, // an item already pending is not queued again
        KeepIdle = 4, // idle workers above the minimum stay alive
    };
    struct Config {
        const char* threadName;
        int minThreads;
        int maxThreads; // -1: no limit
        int maxItemsPerWorker; // -1: no limit
        const char* optionName; // the workers' thread option row; null: threadName's
        int category; // of the workers' start lines
        int flags;
    };
    // What queue did with an item.
    enum class Outcome { Handed, Queued, QueuedBusy, Dropped, Stopping, NoThread };

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    Outcome queue(Item item)
    {
        std::unique_lock lock(m_mutex);
        if (m_stopping)
            return Outcome::Stopping;
        if (!m_idle.empty()) {
            Worker* worker = m_idle.back();
            m_idle.pop_back();
            lock.unlock();
            worker->waitParked();
            worker->setItem(item);
            worker->go();
            return Outcome::Handed;
        }
        bool created = false;
        const bool mayGrow = m_config.maxThreads == -1 || m_threadCount < m_config.maxThreads;
        if (mayGrow)
            created = startWorkerLocked();
        if (!created && !(m_config.flags & QueueWhenBusy))
            return mayGrow ? Outcome::NoThread : Outcome::Dropped;
        const bool pending = std::find(m_pending.begin(), m_pending.end(), item) != m_pending.end();
        if (!(pending && (m_config.flags & NoDuplicates)))
            m_pending.push_back(item);
        if (created)
            return Outcome::Queued;
        return mayGrow ? Outcome::NoThread : Outcome::QueuedBusy;
    }

    // 1 when the item was pending and is withdrawn, 0 otherwise (an item a
    // worker already holds is not affected).
    int remove(Item item)
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_pending.begin(), m_pending.end(), item);
        if (it == m_pending.end())
            return 0;
        m_pending.erase(it);
        return 1;
    }

    int threadCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_threadCount;
    }
    int idleCount() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_idle.size());
    }
    int pendingCount() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_pending.size());
    }

protected:
    explicit WorkerPool(const Config& config)
        : m_config(config)
    {
    }
    ~WorkerPool() { shutdown(); }

    // Starts the minimum of workers; false when one could not be started. A
    // subclass calls it last in its own constructor: a worker calls into the
    // pool at once, and must not meet a half-built object.
    bool startMinimum()
    {
        std::lock_guard lock(m_mutex);
        bool started = true;
        while (m_threadCount < m_config.minThreads && started)
            started = startWorkerLocked();
        return started;
    }

    // Asks every worker to end once its item is done and waits until all
    // have gone; pending items are not run. Returns how many were pending.
    std::size_t shutdown()
    {
        std::vector<Worker*> idle;
        std::size_t dropped = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return 0;
            m_stopping = true;
            idle.swap(m_idle);
            dropped = m_pending.size();
            m_pending.clear();
        }
        for (Worker* worker : idle) {
            worker->waitParked();
            worker->stop();
        }
        std::unique_lock lock(m_mutex);
        m_allEnded.wait(lock, [this] { return m_alive == 0; });
        return dropped;
    }

private:
    int getWork(Worker* worker) override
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
        if (!(m_config.flags & KeepIdle) && m_threadCount > m_config.minThreads) {
            --m_threadCount;
            return Worker::End;
        }
        if (m_config.maxItemsPerWorker != -1 && worker->processedCount() > m_config.maxItemsPerWorker) {
            --m_threadCount;
            startWorkerLocked();
            return Worker::End;
        }
        m_idle.push_back(worker);
        return Worker::Parked;
    }

    void workerEnded() override
    {
        std::lock_guard lock(m_mutex);
        if (--m_alive == 0)
            m_allEnded.notify_all();
    }

    // Under the pool mutex. A thread is counted from the moment it is started.
    bool startWorkerLocked()
    {
        auto* worker = new Worker(this);
        ++m_threadCount;
        ++m_alive;
        if (worker->start(m_config.threadName, m_config.optionName, m_config.category))
            return true;
        --m_threadCount;
        --m_alive;
        delete worker;
        return false;
    }

    const Config m_config;
    mutable std::mutex m_mutex;
    std::condition_variable m_allEnded;
    std::vector<Worker*> m_idle; // the last parked is reused first
    std::deque<Item> m_pending;
    int m_threadCount = 0; // workers taking part in the pool
    int m_alive = 0; // threads not yet gone, for shutdown
    bool m_stopping = false;
};
