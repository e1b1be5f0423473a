/*
 * Answers the platform by forwarding each question to the singleton that knows, keeping no copies,
 * so a changed setting shows at the next call. The constructor installs this object as the current
 * host and the destructor puts the previous one back, so nested hosts must be destroyed in reverse
 * order of creation.
 */
#include "program/ProgramPhalHost.h"

#include "graphics/GfGraphic.h"
#include "media/CardDigitalVideo.h"
#include "media/CardManager.h"
#include "settings/LocalInfo.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelPower.h"

ProgramPhalHost::ProgramPhalHost()
    : m_previous(PhalHost::set(this))
{
}

ProgramPhalHost::~ProgramPhalHost()
{
    PhalHost::set(m_previous);
}

void ProgramPhalHost::initGraphic()
{
    GfGraphic::getInstance()->init();
}

bool ProgramPhalHost::hasDigitalVideoCard()
{
    CardManager* manager = CardManager::getInstance();
    // The cast gives null for a missing card as well as for one of another kind, so both answer
    // false.
    return manager->boxFound() && dynamic_cast<CardDigitalVideo*>(manager->activeCard()) != nullptr;
}

GfString ProgramPhalHost::getVideoCardProperty(const char* name)
{
    CardBase* card = CardManager::getInstance()->activeCard();
    // Without an active card the value is an empty string.
    return card ? card->getStatusValue(GfString(name)) : GfString();
}

int ProgramPhalHost::getBrightness()
{
    return LocalInfo::getInstance()->get(&LocalRecord::brightness);
}

bool ProgramPhalHost::isAutoDimEnabled()
{
    return LocalInfo::getInstance()->get(&LocalRecord::autoDimEnable) != 0;
}

bool ProgramPhalHost::isPanelTimeoutDisabled()
{
    return LocalInfo::getInstance()->get(&LocalRecord::panelTimeoutDisable) != 0;
}

void ProgramPhalHost::setSerialNumber(const GfString& serialNumber)
{
    LocalInfo::getInstance()->setSerialNumber(serialNumber);
}

void ProgramPhalHost::displaySleep()
{
    Panel::Instance()->power().displaySleep();
}

void ProgramPhalHost::shutdownSleep()
{
    Panel::Instance()->power().shutdownSleep();
}

void ProgramPhalHost::noteUserActivity()
{
    Panel::Instance()->power().noteUserActivity();
}
