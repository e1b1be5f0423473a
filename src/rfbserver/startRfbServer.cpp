#include "rfbserver/startRfbServer.h"

#include "rfbserver/SrfbServer.h"

void startRfbServer(App& app, TimerManager& timers)
{
    SrfbServer::Instance(app, timers)->init();
}
