// A thread started by its name: joinable, or detached (startDetached) where
// nobody waits for it (it ends on its own, or never). The thread option table
// gives the priority and the stack size (at least 64 KiB); a row without a
// stack figure (0) runs on the platform's default stack, as the layer's
// detached threads do. The start is logged "Started thread[...]" with the
// thread's id and the stack size the thread really got; the system's thread
// name is set to it (cut to 15 characters). The handle of a joinable thread
// joins it when it is destroyed.
#pragma once

#include "kv/kvThread.h"

#include <functional>

class NamedThread {
public:
    NamedThread() = default;
    // Starts body on a new thread; no thread when the spawn fails (the layer
    // reports why), which started() tells.
    NamedThread(const char* name, int category, std::function<void()> body);
    // The same for a thread whose own name is not its row's (one row serves
    // a numbered family of threads).
    NamedThread(const char* name, const char* optionName, int category, std::function<void()> body);
    // Starts body on a detached thread with its row's priority (optionName
    // null: the row of its name). A detached thread runs on the platform's
    // default stack whatever its row's figure, as the layer gives it, and the
    // start line says so. Its id, valid while it runs; KV_NO_THREAD when the
    // spawn failed.
    static KvTid startDetached(const char* name, const char* optionName, int category, std::function<void()> body);
    ~NamedThread() { join(); }
    NamedThread(NamedThread&& other) noexcept;
    // Joins the thread it held before it takes other's.
    NamedThread& operator=(NamedThread&& other) noexcept;
    NamedThread(const NamedThread&) = delete;
    NamedThread& operator=(const NamedThread&) = delete;

    // Waits for the thread to end; nothing when there is none or it is joined.
    // Called on the thread itself (its owner goes from its own thread), it
    // lets the thread go instead: it ends on its own.
    void join();
    bool started() const { return m_tid != KV_NO_THREAD; }
    KvTid tid() const { return m_tid; }

private:
    KvTid m_tid = KV_NO_THREAD;
};
