// The restart after a change of the active profile: a detached thread ends
// the program through the restart action, so that the caller (a panel
// command on the command parser's thread) returns at once.
#include "settings/ProfileManager.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"

#include <utility>

namespace {

// The restart thread's own copy of what it needs: it may outlive the manager.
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
    {
        KvMutexLocker lock(m_dataMutex.get());
        job->action = m_restartAction;
    }
    job->reason = reason ? reason : "";
    const ThreadOption& option = ThreadInfo::instance()->getOption(c_RestartThreadName);
    KvTid tid = kvThreadSpawn(c_RestartThreadName, option.priority(), static_cast<int>(option.stackSize()),
        &ProfileManager::restartThread, reinterpret_cast<KvArg>(job.get()));
    if (tid == KV_NO_THREAD) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "ProfileManager::restartApplication cannot start %s; no restart for [%s]", c_RestartThreadName,
            job->reason.c_str());
        return;
    }
    job.release(); // the thread's now
}

int ProfileManager::restartThread(KvArg job, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    std::unique_ptr<RestartJob> own(reinterpret_cast<RestartJob*>(job));
    if (own->action)
        own->action(own->reason);
    return 0;
}
