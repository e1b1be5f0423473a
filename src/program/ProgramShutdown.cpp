#include "program/ProgramShutdown.h"

#include "base/Logger.h"
#include "graphics/GfGraphic.h"
#include "internet/ImageBroker.h"

void ProgramShutdown::stopPlatformUsers()
{
    Logger* log = Logger::Instance();
    log->Print("ProgramShutdown::stopPlatformUsers stopping the image fetches");
    // The fetches first: their last results still refresh their buttons,
    // which take the drawing lock and queue rectangles.
    ImageBroker::stopFetches();
    log->Print("ProgramShutdown::stopPlatformUsers stopping the drawing thread");
    GfGraphic* graphic = GfGraphic::getInstance();
    // No painter starts a rectangle any more (the platform's monitor paints
    // too), and the one the drawing thread paints ends at its next item.
    graphic->holdUpdate();
    graphic->stopThread();
}
