#include "command/CommandPanelPlatform.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "settings/LocalInfo.h"

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

void notJoined(const char* what)
{
    Logger::Instance()->Log(LogCat::Command, LogLevel::Warn, "CommandPanelPlatform::%s not joined: dropped", what);
}

} // namespace

void CommandPanelPlatform::settingsCommand(const SettingsCommand& command)
{
    LocalInfo::getInstance()->handleCommand(command);
}

bool CommandPanelPlatform::beepEnabled(bool twice)
{
    return LocalInfo::getInstance()->get(twice ? &LocalRecord::doubleBeep : &LocalRecord::singleBeep) != 0;
}

void CommandPanelPlatform::beep(bool twice)
{
    PHAL* phal = platform();
    if (phal == nullptr)
        return;
    if (twice)
        phal->playDoubleBeep();
    else
        phal->playSingleBeep();
}

bool CommandPanelPlatform::hasLightSensor()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->hasLightSensor();
}

bool CommandPanelPlatform::hasMotionSensor()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->hasMotionSensor();
}

bool CommandPanelPlatform::supportsProfiles()
{
    PHAL* phal = platform();
    return phal != nullptr && phal->supportsProfiles();
}

bool CommandPanelPlatform::videoInput(uint8_t index, const char* text, bool query)
{
    PHAL* phal = platform();
    PHALVideoRGB* video = phal ? phal->getPhalVideo() : nullptr;
    return video != nullptr && video->sendCardCommand(index, text, query);
}

void CommandPanelPlatform::startSocketTouchServer(uint16_t)
{
    notJoined("startSocketTouchServer");
}

void CommandPanelPlatform::stopSocketTouchServer()
{
    notJoined("stopSocketTouchServer");
}

bool CommandPanelPlatform::hasResource(const char*)
{
    return false;
}

void CommandPanelPlatform::addResource(const char*)
{
    notJoined("addResource");
}

std::string CommandPanelPlatform::networkInformation()
{
    return {};
}

std::string CommandPanelPlatform::wifiInformation()
{
    return {};
}
