#include "core/MatrixInterface.h"

#include "base/Logger.h"

namespace {

int notFound(const char* operation)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Info, "MatrixInterface::%s Matrix component not found", operation);
    return 0;
}

} // namespace

int MatrixInterface::setVolume(int)
{
    return notFound("setVolume");
}

int MatrixInterface::controlLed(int, int, int, int, int)
{
    return notFound("controlLed");
}

int MatrixInterface::setContrast(int)
{
    return notFound("setContrast");
}

int MatrixInterface::setMotionSensitivity(int)
{
    return notFound("setMotionSensitivity");
}

int MatrixInterface::setBackLightIntensity(int)
{
    return notFound("setBackLightIntensity");
}

int MatrixInterface::getTouchedOnWake()
{
    return notFound("getTouchedOnWake");
}
