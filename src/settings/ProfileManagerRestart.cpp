// The restart after a change of the active profile: a thread of its own ends
// the program through the restart action, so that the caller (a panel
// command on the command parser's thread) returns at once. The manager joins
// these threads when it goes: a restart action never runs after the manager,
// so what the action reaches needs only to outlive the manager.
#include "settings/ProfileManager.h"

#include "base/Logger.h"

#include <memory>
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
    RestartJob* raw = job.get();
    NamedThread thread(c_RestartThreadName, LogCat::Phal, [raw] {
        const std::unique_ptr<RestartJob> own(raw);
        if (own->action)
            own->action(own->reason);
    });
    if (!thread.started()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "ProfileManager::restartApplication cannot start %s; no restart for [%s]", c_RestartThreadName,
            job->reason.c_str());
        return;
    }
    job.release(); // the thread's now
    KvMutexLocker lock(m_dataMutex.get());
    m_restartThreads.push_back(std::move(thread));
}

void ProfileManager::joinRestarts()
{
    std::vector<NamedThread> threads;
    {
        KvMutexLocker lock(m_dataMutex.get());
        threads.swap(m_restartThreads);
    }
    for (NamedThread& thread : threads) {
        // An action that ends the manager itself cannot wait for its own end:
        // the join lets its own thread go.
        if (thread.tid() == kvThreadSelf())
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
                "ProfileManager::joinRestarts the restart action ends the manager; its thread is not joined");
        thread.join();
    }
}
