// The thread class of the layer: start by name, priority and stack size, and a
// virtual run() as the body.
//
// Stopping is cooperative: stop() raises the stop request, calls
// onStopRequest() so that a subclass can wake run() out of its waits, and waits
// (5 s, scaled by kvTimeScale()) for run() to return. Only a thread that does
// not end in that time is cancelled, at its next cancellation point, as a last
// resort. run() loops on stopRequested().
//
// A subclass whose run() uses its own members calls stop() in its own
// destructor: by the time ~CKvThread runs, those members are gone.
#pragma once

#include "kv/kvLog.h"
#include "kv/kvThread.h"

#include <atomic>
#include <memory>
#include <string>

class CKvThread {
public:
    CKvThread();
    virtual ~CKvThread();
    CKvThread(const CKvThread&) = delete;
    CKvThread& operator=(const CKvThread&) = delete;

    // Spawns the thread; a start while the thread runs logs a warning and is ignored.
    void start(const char* name, int priority, int stackSize);
    void stop();
    // Parks the calling thread, which must be this one, until resume().
    int pause();
    int resume();
    const char* getName() const;
    int getPriority(int* priority) const;
    int setPriority(int priority);

    KvTid tid() const { return m_tid.load(); }
    bool isRunning() const;

protected:
    virtual void run() = 0;
    // Called by stop() on the stopping thread, after the request is raised.
    virtual void onStopRequest() { }
    bool stopRequested() const;

    KvLogger* m_logger;

private:
    struct Control;
    static int entry(KvArg self, KvArg control, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);
    bool waitForEnd(long ms);
    void cancelUnlessEnded(KvTid tid);

    std::atomic<KvTid> m_tid { KV_NO_THREAD };
    std::shared_ptr<Control> m_control;
    std::string m_name;
};
