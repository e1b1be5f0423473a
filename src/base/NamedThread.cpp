/*
 * Carries a std::function into a new thread through the layer's plain KvArg arguments: the spawner
 * puts it on the heap and passes its address, and the entry function owns it from then on. A
 * failed spawn leaves it with the spawner, which deletes it. KV_NO_THREAD in m_tid marks a handle
 * with nothing to join; moving and joining leave that value behind, so one thread is not joined
 * twice.
 */
#include "base/NamedThread.h"

#include "base/ThreadInfo.h"

#include <memory>
#include <pthread.h>
#include <string>
#include <utility>

namespace {

// The system's name of a thread holds at most 15 characters.
std::string shortName(const char* name)
{
    // pthread_setname_np refuses a longer name instead of cutting it, so it is cut here; null
    // becomes an empty name.
    return std::string(name ? name : "").substr(0, 15);
}

int runBody(KvArg body, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    std::unique_ptr<std::function<void()>> run(reinterpret_cast<std::function<void()>*>(body));
    (*run)();
    return 0;
}

// A detached thread names itself: its handle may be gone by the time the
// spawner would.
struct DetachedStart {
    std::function<void()> body;
    std::string name;
};

int runDetached(KvArg start, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    std::unique_ptr<DetachedStart> run(reinterpret_cast<DetachedStart*>(start));
    pthread_setname_np(pthread_self(), run->name.c_str());
    run->body();
    return 0;
}

} // namespace

NamedThread::NamedThread(const char* name, int category, std::function<void()> body)
    : NamedThread(name, name, category, std::move(body))
{
}

NamedThread::NamedThread(const char* name, const char* optionName, int category, std::function<void()> body)
{
    auto* run = new std::function<void()>(std::move(body));
    m_tid = ThreadInfo::instance()->spawnJoinableThread(
        name, category, runBody, reinterpret_cast<KvArg>(run), optionName);
    if (m_tid == KV_NO_THREAD) {
        delete run;
        return;
    }
    // The id stays valid here even if the body has already returned, since a joinable thread is
    // kept until it is joined.
    pthread_setname_np(static_cast<pthread_t>(m_tid), shortName(name).c_str());
}

KvTid NamedThread::startDetached(const char* name, const char* optionName, int category, std::function<void()> body)
{
    auto* run = new DetachedStart { std::move(body), shortName(name) };
    const KvTid tid = ThreadInfo::instance()->spawnThread(
        name, category, runDetached, reinterpret_cast<KvArg>(run), 0, 0, optionName);
    // After a successful spawn run belongs to the thread, which may already have deleted it.
    if (tid == KV_NO_THREAD)
        delete run;
    return tid;
}

NamedThread::NamedThread(NamedThread&& other) noexcept
    : m_tid(std::exchange(other.m_tid, KV_NO_THREAD))
{
}

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept
{
    // Assigned to itself, the handle would otherwise join and lose its own thread.
    if (this != &other) {
        join();
        m_tid = std::exchange(other.m_tid, KV_NO_THREAD);
    }
    return *this;
}

void NamedThread::join()
{
    const KvTid tid = std::exchange(m_tid, KV_NO_THREAD);
    if (tid == KV_NO_THREAD)
        return;
    if (tid == kvThreadSelf())
        pthread_detach(static_cast<pthread_t>(tid));
    else
        kvThreadJoin(tid, nullptr);
}
