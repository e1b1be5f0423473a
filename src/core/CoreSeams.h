// Stand-ins for services of the layers below that have not landed yet. Each
// keeps the call shape of the service it stands for, so switching is a change
// of body here and of include at the few call sites.
#pragma once

#include <cstddef>

namespace coreseam {

// FIXME: TimerManager::instance()->startThreads() and
// timerStopAllForAllInterfaces() once the timer service lands.
void timersStart();
void timersStopAll();

} // namespace coreseam
