/*
 * Logs and counts each resolution check, then has the platform host initialise the drawing engine.
 */
#include "imx/IMXResolution.h"

#include "base/Logger.h"
#include "phal/PhalHost.h"

#include <atomic>

namespace {

// Shared by all instances, and atomic so that overlapping checks get different numbers.
std::atomic<int> s_loopCount { 0 };

} // namespace

IMXResolution::IMXResolution()
{
    Logger::Instance()->Print("IMX resolution ctor");
}

IMXResolution::~IMXResolution()
{
    timerStopAll();
}

void IMXResolution::checkResolution()
{
    int count = ++s_loopCount;
    Logger::Instance()->Print("IMXResolution::checkResolution loopcount = %d", count);
    PhalHost::get()->initGraphic();
}
