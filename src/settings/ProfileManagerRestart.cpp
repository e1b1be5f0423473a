// The restart after a change of the active profile: a thread of its own ends
// the program through the restart action, so that the caller (a panel
// command on the command parser's thread) returns at once. The manager joins
// these threads when it goes: a restart action never runs after the manager,
// so what the action reaches needs only to outlive the manager.
#include "settings/ProfileManager.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"

#include <utility>

namespace {

// The restart thread's own copy of what it needs, so that it touches nothing
// of the manager while it runs.
struct RestartJob {
    ProfileManager::RestartAction action;
    GfString reason;
};

} // namespace

void ProfileManager::setRestartAction(RestartAction action)
{
    KvMutexLocker lock(m_dataMutex.get());
    m_restartAction = std::move(action);
}

void ProfileManager::restartApplication(const char* reason)
{
    auto job = std::make_unique<RestartJob>();
    job->reason = reason ? reason : "";
    {
        KvMutexLocker lock(m_dataMutex.get());
        job->action = m_restartAction;
    }
    KvTid tid = ThreadInfo::instance()->spawnJoinableThread(
        c_RestartThreadName, LogCat::Phal, &ProfileManager::restartThread, reinterpret_cast<KvArg>(job.get()));
    if (tid == KV_NO_THREAD) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "ProfileManager::restartApplication cannot start %s; no restart for [%s]", c_RestartThreadName,
            job->reason.c_str());
        return;
    }
    job.release(); // the thread's now
    KvMutexLocker lock(m_dataMutex.get());
    m_restartThreads.push_back(tid);
}

void ProfileManager::joinRestarts()
{
    std::vector<KvTid> threads;
    {
        KvMutexLocker lock(m_dataMutex.get());
        threads.swap(m_restartThreads);
    }
    for (KvTid tid : threads) {
        // An action that ends the manager itself cannot wait for its own end.
        if (tid == kvThreadSelf()) {
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
                "ProfileManager::joinRestarts the restart action ends the manager; its thread is not joined");
            continue;
        }
        kvThreadJoin(tid, nullptr);
    }
}

int ProfileManager::restartThread(KvArg job, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    std::unique_ptr<RestartJob> own(reinterpret_cast<RestartJob*>(job));
    if (own->action)
        own->action(own->reason);
    return 0;
}
