/*
 * Supplies the neutral base answers, with no video, no sensor link and a stored screen of zeros,
 * and forwards the drawing pass and the exit request.
 */
#include "imx/IMXPHALServices.h"

#include "graphics/GfGraphic.h"
#include "phal/PHALVideoRGB.h"
#include "phal/SignalEventHandler.h"

// Defined here because destroying the unique_ptr needs the complete PHALVideoRGB.
std::unique_ptr<PHALVideoRGB> IMXPHALServices::createVideo()
{
    return nullptr;
}

std::unique_ptr<IMXSensorLink> IMXPHALServices::createSensorLink(const char*)
{
    return nullptr;
}

bool IMXPHALServices::runDrawingPass()
{
    return GfGraphic::getInstance()->updateOnce();
}

void IMXPHALServices::getStoredScreen(int* width, int* height, int* refresh)
{
    *width = 0;
    *height = 0;
    *refresh = 0;
}

void IMXPHALServices::exitApplication(const GfString& reason)
{
    SignalEventHandler::exitApplication(reason);
}
