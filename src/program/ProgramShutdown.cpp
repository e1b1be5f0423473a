#include "program/ProgramShutdown.h"

#include "base/Logger.h"
#include "internet/ImageBroker.h"

void ProgramShutdown::stopPlatformUsers()
{
    Logger::Instance()->Print("ProgramShutdown::stopPlatformUsers stopping the image fetches");
    ImageBroker::stopFetches();
}
