#include "rfbserver/startRfbServer.h"

#include "rfbserver/SrfbServer.h"

void startRfbServer()
{
    SrfbServer::Instance()->init();
}
