#include "core/AppSignalWatcher.h"

#include "base/GfString.h"
#include "base/Logger.h"
#include "core/App.h"

#include <csignal>
#include <pthread.h>

namespace {

sigset_t exitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void AppSignalWatcher::blockExitSignals()
{
    sigset_t set = exitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

AppSignalWatcher::AppSignalWatcher(App* app) : m_app(app), m_thread([this] { watch(); }) { }

AppSignalWatcher::~AppSignalWatcher()
{
    m_stopping.store(true);
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
}

void AppSignalWatcher::watch()
{
    const sigset_t set = exitSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (m_stopping.load())
            return;
        const char* reason = signal == SIGINT ? "Received signal SIGINT" : "Received signal SIGTERM";
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "AppSignalWatcher::watch %s", reason);
        m_app->exitP7(GfString(reason));
    }
}
