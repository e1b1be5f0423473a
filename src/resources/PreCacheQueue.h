// The names of the borders waiting for the pre-cache thread, first in first
// out, and that thread's life: its id (0 before it starts and again after it
// has ended, -1 when the spawn failed), the done flag that lets it end once
// the names are served, and the handshake by which an owner waits for its
// end.
//
// One thread appends and stops (start-up, while the pages load), one thread
// removes (the pre-cache thread). The list and the done flag sit behind a
// recursive lock; the remover sleeps on a semaphore that every append and
// the stop give, so an idle queue costs no processor time.
//
// The queue is shared with its thread, so whichever of the two ends last
// frees it: the thread still gives the end handshake after its owner has
// stopped waiting.
#pragma once

#include "base/GfAlloc.h"
#include "base/GfString.h"
#include "kv/KvLockPtr.h"
#include "kv/kvThread.h"

#include <atomic>
#include <deque>
#include <optional>

class PreCacheQueue {
public:
    PreCacheQueue();
    ~PreCacheQueue();
    PreCacheQueue(const PreCacheQueue&) = delete;
    PreCacheQueue& operator=(const PreCacheQueue&) = delete;

    // Appends a copy of name; the number of names waiting after it.
    unsigned push(const GfString& name);
    // The first name, unlinked; none when the list is empty.
    std::optional<GfString> pop();
    // Sleeps until a name waits (true) or the list is empty with the done
    // flag set (false: the thread ends).
    bool waitForName();
    // Sets the done flag and wakes the thread; does not wait for it.
    void stop();
    bool isDone() const;
    std::size_t size() const;
    void clear();

    // Runs spawn under the lock and keeps the id it returns, so a thread that
    // ends at once cannot clear its id before it is stored. False, without a
    // spawn, while a thread runs.
    template <class Spawn> bool start(Spawn&& spawn)
    {
        KvMutexLocker lock(m_lock.get());
        KvTid running = m_tid.load();
        if (running != 0 && running != KV_NO_THREAD)
            return false;
        KvTid tid = spawn();
        m_tid.store(tid);
        if (tid != KV_NO_THREAD)
            ++m_started;
        return true;
    }
    KvTid tid() const { return m_tid.load(); }
    // The thread's last steps: its id reads 0, then the owner may go on.
    void ended();
    // Blocks until every thread started has ended; at once when none was.
    void waitForEnd();

private:
    KvMutexPtr m_lock;
    KvSemPtr m_wake;
    KvSemPtr m_end;
    std::deque<GfString, GfAlloc<GfString>> m_names;
    bool m_done = false;
    std::atomic<KvTid> m_tid { 0 };
    std::atomic<int> m_started { 0 };
};
