#include "input/CalibrationHost.h"

#include "event/ChannelDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"

#include <atomic>

namespace {

CalibrationHost c_default;
std::atomic<CalibrationHost*> g_host { nullptr };

} // namespace

CalibrationHost* CalibrationHost::program()
{
    CalibrationHost* host = g_host.load();
    return host ? host : &c_default;
}

void CalibrationHost::install(CalibrationHost* host)
{
    g_host.store(host);
}

CalibrationHost::Lookup CalibrationHost::findTarget(const char*, uint16_t, GfRect&)
{
    return Lookup::NoPage;
}

void CalibrationHost::flipToPage(const GfString&, bool) { }

void CalibrationHost::command(const GfString&) { }

void CalibrationHost::setChannel(uint16_t channel, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(c_setupPort, channel, on ? 1 : 0, nullptr);
}

void CalibrationHost::holdSleep(bool hold)
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    SleepManager* sleep = phal ? phal->getSleepManager() : nullptr;
    if (!sleep)
        return;
    if (hold)
        sleep->suspendSleep(SleepManager::SUSPEND_TOUCH);
    else
        sleep->resumeSleep(SleepManager::SUSPEND_TOUCH);
}
