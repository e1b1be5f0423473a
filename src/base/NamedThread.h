// A joinable thread started by its name. The thread option table gives the
// priority and the stack size (at least 64 KiB); a row without a stack figure
// (0) runs on the platform's default stack, as the layer's detached threads
// do. The start is logged "Started thread[...]" with the thread's id and the
// stack size the thread really got; the system's thread name is set to it
// (cut to 15 characters). The handle joins the thread when it is destroyed.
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
