#include "program/ProgramShutdown.h"

#include "base/Logger.h"
#include "graphics/GfGraphic.h"
#include "internet/ImageBroker.h"

void ProgramShutdown::stopPlatformUsers()
{
    Logger* log = Logger::Instance();
    log->Print("ProgramShutdown::stopPlatformUsers stopping the image fetches");
    // First: a request's last frame refreshes its buttons, which may wait
    // for a pass of the drawing thread.
    ImageBroker::stopFetches();
    log->Print("ProgramShutdown::stopPlatformUsers stopping the drawing thread");
    GfGraphic* graphic = GfGraphic::getInstance();
    // No painter starts a rectangle any more (the platform's monitor paints
    // too), and the one the drawing thread paints ends at its next item.
    graphic->holdUpdate();
    graphic->stopThread();
}
