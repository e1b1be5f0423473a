/*
 * Keeps the messages in a deque under one mutex, with a semaphore to wake the takers. Both add
 * operations meet in add() and both take operations in take(), which waits first, locks second and
 * then runs the filters on the message it has removed.
 */
#include "kv/KvMsgQueue.h"

#include "kv/KvMsg.h"
#include "kv/KvMsgFilter.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvLog.h"
#include "kv/kvTask.h"

#include <algorithm>

namespace {

constexpr const char* c_file = "src/KvMsgQueue";

// The queue mutex, taken without limit under the operation's own name.
class QueueLock {
public:
    QueueLock(KvMutex* m, int line, const char* function)
        : m_mutex(m)
    {
        kvMutexLock(m, -1, c_file, line, function, kvTaskNameGet());
    }
    ~QueueLock() { kvMutexUnlock(m_mutex); }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    KvMutex* m_mutex;
};

// A macro, so that the line and function name passed to the mutex are those of the operation that
// locks, not of a shared helper.
#define KV_QUEUE_LOCK() QueueLock lock(m_mutex.get(), __LINE__, __PRETTY_FUNCTION__)

} // namespace

KvMsgQueue::KvMsgQueue()
    : m_mutex(makeKvMutex())
    , m_sem(makeKvSem(0))
    , m_logger(KvMsg::logger())
{
}

KvMsgQueue::~KvMsgQueue()
{
    // No lock is taken here: other threads must have stopped using the queue before it is
    // destroyed.
    for (KvMsg* msg : m_msgs)
        delete msg;
    m_filters.clear();
}

int KvMsgQueue::add(KvMsg* msg, bool front)
{
    {
        KV_QUEUE_LOCK();
        if (front)
            m_msgs.push_front(msg);
        else
            m_msgs.push_back(msg);
        ++m_added;
        m_highWater = std::max(m_highWater, m_msgs.size());
    }
    // Given only after the message is in the list, and outside the mutex, so that a woken taker
    // finds it and need not wait for this thread to unlock.
    kvSemGive(m_sem.get());
    return 0;
}

int KvMsgQueue::addMsg(KvMsg* msg)
{
    return add(msg, false);
}

int KvMsgQueue::addMsgtoFront(KvMsg* msg)
{
    return add(msg, true);
}

KvMsg* KvMsgQueue::take(long ms, const char* caller, bool noteTake)
{
    // A take that timed out still looks: a message may have come meanwhile.
    kvSemTake(m_sem.get(), ms);
    if (noteTake)
        kvLogDebug(m_logger, "MsgQueue::waitForMsg SemTake Success");
    KV_QUEUE_LOCK();
    // After clear() has dropped three messages whose counts were not yet taken, three takes can
    // pass the semaphore and end here.
    if (m_msgs.empty()) {
        kvLogWarn(m_logger, "MsgQueue::%s There is no msg in the queue", caller);
        return nullptr;
    }
    KvMsg* msg = m_msgs.front();
    m_msgs.pop_front();
    ++m_taken;
    if (msg) {
        // By index: a filter may add filters.
        for (std::size_t i = 0; i < m_filters.size(); ++i) {
            kvLogDebug(m_logger, "MsgQueue::%s filtering", caller);
            // The loop does not stop at null: once a filter has kept the message, the later
            // filters are called with null.
            msg = m_filters[i]->filter(this, msg);
        }
    }
    return msg;
}

KvMsg* KvMsgQueue::waitForMsg()
{
    return take(-1, "waitForMsg", true);
}

KvMsg* KvMsgQueue::getMsg(int ms)
{
    return take(ms, "getMsg", false);
}

bool KvMsgQueue::checkTimeout()
{
    KV_QUEUE_LOCK();
    if (m_msgs.empty() || !m_msgs.front())
        return false;
    // With a stamp of 5000 this is false at 4999 and true from 5000 on.
    return m_msgs.front()->getTimeStamp() <= KvMsg::getCurrentTime();
}

void KvMsgQueue::clear()
{
    std::deque<KvMsg*> gone;
    kvLogDebug(m_logger, "KvMsgQueue::clear getting lock");
    {
        KV_QUEUE_LOCK();
        kvLogDebug(m_logger, "KvMsgQueue::clear queue locked");
        gone.swap(m_msgs);
        kvLogDebug(m_logger, "KvMsgQueue::clear unlocking queue deleted %i messages",
            static_cast<int>(std::count_if(gone.begin(), gone.end(), [](KvMsg* m) { return m != nullptr; })));
    }
    // Outside the lock: a message's destructor may take locks of its own.
    for (KvMsg* msg : gone)
        delete msg;
}

void KvMsgQueue::addFilter(KvMsgFilter* filter)
{
    KV_QUEUE_LOCK();
    m_filters.emplace_back(filter);
}

void KvMsgQueue::clearFilters()
{
    // Declared before the lock and so destroyed after it: the filters' destructors run with the
    // mutex released.
    std::vector<std::unique_ptr<KvMsgFilter>> gone;
    KV_QUEUE_LOCK();
    gone.swap(m_filters);
}

std::size_t KvMsgQueue::size()
{
    KV_QUEUE_LOCK();
    return m_msgs.size();
}

uint64_t KvMsgQueue::getAddedCount()
{
    KV_QUEUE_LOCK();
    return m_added;
}

uint64_t KvMsgQueue::getTakenCount()
{
    // Messages dropped by clear() are not counted as taken, so added minus taken can be more than
    // size().
    KV_QUEUE_LOCK();
    return m_taken;
}

std::size_t KvMsgQueue::getHighWater()
{
    KV_QUEUE_LOCK();
    return m_highWater;
}
