// The level worker pool: up to five threads named "LevelThreadPool" that run
// level controllers (LevelController::run) handed over by the event loop. A
// worker stays alive between jobs, parked, and the pool hands a new job to the
// last parked worker directly, so a press starts its controller without
// creating a thread. With no worker parked the pool starts one more, up to the
// maximum; beyond that the controller waits in the pending queue for the next
// worker to finish (it is never dropped silently) and a warning is logged.
//
// Lock: the pool mutex guards the idle list, the pending queue and the counts.
// It is never held while a job runs, while a worker waits, or while logging.
#pragma once

#include "core/LevelController.h"
#include "core/ThreadWrapper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// The work function of the pool: runs the controller; a null one does nothing.
void levelThreadFunction(LevelController* controller);

class LevelThreadPool : private ThreadWrapper<LevelController*>::Owner {
public:
    using Worker = ThreadWrapper<LevelController*>;

    static constexpr int c_maxThreads = 5;
    static constexpr int c_minThreads = 1;
    static constexpr int c_maxItemsPerWorker = -1; // no limit
    static constexpr const char* c_threadName = "LevelThreadPool";

    enum Flags : int {
        QueueWhenBusy = 1, // keep an item when no worker is free and none may be added
        NoDuplicates = 2,  // an item already pending is not queued again
        KeepIdle = 4,      // idle workers above the minimum stay alive
    };
    static constexpr int c_defaultFlags = QueueWhenBusy | NoDuplicates | KeepIdle;

    LevelThreadPool(int priority, int stackSize, int flags = c_defaultFlags);
    // Asks every worker to end once its job is done and waits until all have
    // gone; controllers still pending are not run.
    ~LevelThreadPool();
    LevelThreadPool(const LevelThreadPool&) = delete;
    LevelThreadPool& operator=(const LevelThreadPool&) = delete;

    void queue(LevelController* controller);

    // Figures for diagnostics and tests.
    int threadCount() const;
    int idleCount() const;
    int pendingCount() const;

private:
    int getWork(Worker* worker) override;
    void work(LevelController* item) override { levelThreadFunction(item); }
    void workerEnded() override;
    // Under the pool mutex. A thread is counted from the moment it is started.
    bool startWorkerLocked();

    const int m_priority;
    const int m_stackSize;
    const int m_flags;
    mutable std::mutex m_mutex;
    std::condition_variable m_allEnded;
    std::vector<Worker*> m_idle; // the last parked is reused first
    std::deque<LevelController*> m_pending;
    int m_threadCount = 0; // workers taking part in the pool
    int m_alive = 0;       // threads not yet gone, for the destructor
    bool m_stopping = false;
};
