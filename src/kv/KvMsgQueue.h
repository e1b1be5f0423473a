// The in-process queue of messages on which a thread waits for work: any
// number of threads add, normally one takes. It moves pointers, never copies,
// and never limits its length; ownership moves with the pointer.
//
// A semaphore counts the additions. A take waits on it and then looks at the
// list, so when the count has run ahead of the list (after clear, or after a
// take that timed out and still found a message) a take returns null at once:
// callers treat null as "no message".
#pragma once

#include "kv/KvLockPtr.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class KvMsg;
class KvMsgFilter;
struct KvMutex;
struct KvSem;
struct KvLogger;

class KvMsgQueue {
public:
    KvMsgQueue();
    // Deletes what is still queued and the filters.
    ~KvMsgQueue();
    KvMsgQueue(const KvMsgQueue&) = delete;
    KvMsgQueue& operator=(const KvMsgQueue&) = delete;

    // Always 0; null is queued like a message.
    int addMsg(KvMsg* msg);
    int addMsgtoFront(KvMsg* msg);
    // The head message after its filters, or null; waits without limit.
    KvMsg* waitForMsg();
    // As waitForMsg with a limit: -1 none, 0 no wait, else milliseconds.
    KvMsg* getMsg(int ms);
    // Whether the head message's stamp is at or before now.
    bool checkTimeout();
    // Deletes every queued message; the semaphore keeps its count.
    void clear();
    // The queue owns the filter from now on.
    void addFilter(KvMsgFilter* filter);
    void clearFilters();

    std::size_t size();
    uint64_t getAddedCount();
    uint64_t getTakenCount();
    std::size_t getHighWater();

private:
    int add(KvMsg* msg, bool front);
    KvMsg* take(long ms, const char* caller, bool noteTake);

    std::deque<KvMsg*> m_msgs;
    std::vector<std::unique_ptr<KvMsgFilter>> m_filters;
    uint64_t m_added = 0;
    uint64_t m_taken = 0;
    std::size_t m_highWater = 0;
    KvMutexPtr m_mutex;
    KvSemPtr m_sem;
    KvLogger* m_logger;
};
