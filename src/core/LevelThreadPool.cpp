#include "core/LevelThreadPool.h"

#include "base/Logger.h"

void levelThreadFunction(LevelTask* controller)
{
    if (controller)
        controller->run();
}

LevelThreadPool::LevelThreadPool(int flags)
    : WorkerPool({ c_threadName, c_minThreads, c_maxThreads, c_maxItemsPerWorker, c_optionName, LogCat::Misc, flags })
{
    if (!startMinimum())
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Error, "LevelThreadPool::LevelThreadPool cannot start a worker");
}

LevelThreadPool::~LevelThreadPool()
{
    if (std::size_t dropped = shutdown())
        Logger::Instance()->Log(
            LogCat::Misc, LogLevel::Warn, "LevelThreadPool::~LevelThreadPool %zu pending controllers not run", dropped);
}

void LevelThreadPool::queue(LevelTask* controller)
{
    auto* log = Logger::Instance();
    switch (WorkerPool::queue(controller)) {
    case Outcome::Handed:
    case Outcome::Queued:
        break;
    case Outcome::QueuedBusy:
        log->Log(LogCat::Level, LogLevel::Warn,
            "LevelThreadPool::queue all %d workers busy; controller waits for the next free one", c_maxThreads);
        break;
    case Outcome::Dropped:
        log->Log(LogCat::Level, LogLevel::Warn, "LevelThreadPool::queue all %d workers busy; controller dropped",
            c_maxThreads);
        break;
    case Outcome::NoThread:
        log->Log(LogCat::Level, LogLevel::Error, "LevelThreadPool::queue cannot start a worker thread");
        break;
    case Outcome::Stopping:
        log->Log(LogCat::Level, LogLevel::Warn, "LevelThreadPool::queue pool is ending; controller not run");
        break;
    }
}
