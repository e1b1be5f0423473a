#include "kv/CKvThread.h"

#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
constexpr long c_stopGraceMs = 5000; // nominal
// A cancelled thread ends at its next cancellation point; give a busy machine
// time to get there before it is reported stuck.
constexpr long c_cancelGraceMinMs = 1000;
} // namespace

// Shared by the object and its thread, so that the thread can say it has ended
// even while the object is being destroyed.
struct CKvThread::Control {
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::condition_variable cond;
    bool ended = false;
};

CKvThread::CKvThread()
    : m_logger(kvLogGetLogger("comps.kv"))
{
}

CKvThread::~CKvThread()
{
    stop();
}

int CKvThread::entry(KvArg self, KvArg control, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    std::shared_ptr<Control> c;
    {
        std::unique_ptr<std::shared_ptr<Control>> handed(reinterpret_cast<std::shared_ptr<Control>*>(control));
        c = *handed;
    }
    // Marks the end also when the thread is cancelled: cancellation unwinds the stack.
    struct EndMark {
        Control& c;
        ~EndMark()
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            c.ended = true;
            c.cond.notify_all();
        }
    } mark { *c };
    auto* thread = reinterpret_cast<CKvThread*>(self);
    thread->m_tid = kvThreadSelf(); // run() may come before start() has stored the id
    thread->run();
    return 0;
}

void CKvThread::start(const char* name, int priority, int stackSize)
{
    if (isRunning()) {
        kvLogWarn(m_logger, "Trying to restart %s - ignored", getName());
        return;
    }
    m_name = name ? name : "";
    m_control = std::make_shared<Control>();
    auto* handed = new std::shared_ptr<Control>(m_control);
    KvTid tid = kvThreadSpawn(
        name, priority, stackSize, &CKvThread::entry, reinterpret_cast<KvArg>(this), reinterpret_cast<KvArg>(handed));
    if (tid == KV_NO_THREAD) {
        delete handed;
        m_control.reset();
    }
    m_tid = tid;
}

bool CKvThread::isRunning() const
{
    if (m_tid.load() == KV_NO_THREAD || !m_control)
        return false;
    std::lock_guard<std::mutex> lock(m_control->mutex);
    return !m_control->ended;
}

bool CKvThread::stopRequested() const
{
    return m_control && m_control->stop.load();
}

bool CKvThread::waitForEnd(long ms)
{
    std::unique_lock<std::mutex> lock(m_control->mutex);
    return m_control->cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_control->ended; });
}

// Under the end mark's lock: a thread that has not marked its end cannot get
// past the mark meanwhile, so its handle is still its own. A detached thread's
// handle goes with the thread, and may already name a new one.
void CKvThread::cancelUnlessEnded(KvTid tid)
{
    std::lock_guard<std::mutex> lock(m_control->mutex);
    if (!m_control->ended)
        kvThreadCancel(tid);
}

void CKvThread::stop()
{
    KvTid tid = m_tid.load();
    if (tid == KV_NO_THREAD || !m_control)
        return;
    m_control->stop = true;
    if (tid == kvThreadSelf()) // run() itself asks to end: it returns on its own
        return;
    onStopRequest();
    if (!waitForEnd(kvScaledMs(c_stopGraceMs))) {
        kvLogWarn(
            m_logger, "CKvThread::stop thread [%s] (tid = %lu) did not end in time - cancelling", m_name.c_str(), tid);
        cancelUnlessEnded(tid);
        long grace = kvScaledMs(c_stopGraceMs);
        if (!waitForEnd(grace > c_cancelGraceMinMs ? grace : c_cancelGraceMinMs))
            kvLogError(
                m_logger, "CKvThread::stop thread [%s] (tid = %lu) did not end after cancel", m_name.c_str(), tid);
    }
    m_tid = KV_NO_THREAD;
}

int CKvThread::pause()
{
    return kvThreadPause(m_tid.load());
}

int CKvThread::resume()
{
    return kvThreadResume(m_tid.load());
}

const char* CKvThread::getName() const
{
    return kvTaskNameGet();
}

int CKvThread::getPriority(int* priority) const
{
    return kvThreadGetPriority(m_tid.load(), priority);
}

int CKvThread::setPriority(int priority)
{
    return kvThreadSetPriority(m_tid.load(), priority);
}
