// Stand-ins for services of the layers below that have not landed yet. Each
// keeps the call shape of the service it stands for, so switching is a change
// of body here and of include at the few call sites.
#pragma once

#include <cstddef>

namespace coreseam {

// FIXME: ThreadInfo::instance()->getOption(name) once the thread option table lands.
struct ThreadOption {
    int priority = -1;
    int stackSize = 0;
};
ThreadOption threadOption(const char* name);

// FIXME: Logger::GetTimestamp once the application logger lands.
char* logTimestamp(char* buffer, std::size_t size);

// FIXME: TimerManager::instance()->startThreads() and
// timerStopAllForAllInterfaces() once the timer service lands.
void timersStart();
void timersStopAll();

} // namespace coreseam
