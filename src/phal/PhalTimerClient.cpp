/*
 * Forwards the timer calls to the one PhalTimerService with this object as part of the key, so an
 * id has to be unique only within its object.
 */
#include "phal/PhalTimerClient.h"

#include "phal/PhalTimerService.h"

PhalTimerClient::~PhalTimerClient()
{
    PhalTimerService::instance().stopAll(this);
}

void PhalTimerClient::timerStart(unsigned long ms, int oneShot, int id)
{
    PhalTimerService::instance().start(this, ms, oneShot != 0, id);
}

bool PhalTimerClient::timerStop(int id)
{
    return PhalTimerService::instance().stop(this, id);
}

bool PhalTimerClient::isTimerRunning(int id) const
{
    return PhalTimerService::instance().isRunning(this, id);
}

void PhalTimerClient::timerStopAll()
{
    PhalTimerService::instance().stopAll(this);
}
