// The level worker pool: up to five threads named "LevelThreadPool" that run
// level controllers (LevelTask::run) handed over by the event loop. A
// worker stays alive between jobs, parked, and the pool hands a new job to the
// last parked worker directly, so a press starts its controller without
// creating a thread. With no worker parked the pool starts one more, up to the
// maximum; beyond that the controller waits in the pending queue for the next
// worker to finish (it is never dropped silently) and a warning is logged.
//
// The workers take the priority of the "PanelLevel" thread option.
//
// Lock: the pool mutex guards the idle list, the pending queue and the counts
// (WorkerPool).
#pragma once

#include "core/LevelTask.h"
#include "core/WorkerPool.h"

// The work function of the pool: runs the controller; a null one does nothing.
void levelThreadFunction(LevelTask* controller);

class LevelThreadPool : public WorkerPool<LevelTask*> {
public:
    static constexpr int c_maxThreads = 5;
    static constexpr int c_minThreads = 1;
    static constexpr int c_maxItemsPerWorker = -1; // no limit
    static constexpr const char* c_threadName = "LevelThreadPool";
    static constexpr const char* c_optionName = "PanelLevel";
    static constexpr int c_defaultFlags = QueueWhenBusy | NoDuplicates | KeepIdle;

    explicit LevelThreadPool(int flags = c_defaultFlags);
    // Asks every worker to end once its job is done and waits until all have
    // gone; controllers still pending are not run.
    ~LevelThreadPool();

    void queue(LevelTask* controller);

private:
    void work(LevelTask* item) override { levelThreadFunction(item); }
};
