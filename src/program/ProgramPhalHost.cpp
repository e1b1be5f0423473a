#include "program/ProgramPhalHost.h"

#include "graphics/GfGraphic.h"
#include "media/CardDigitalVideo.h"
#include "media/CardManager.h"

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
    return manager->boxFound() && dynamic_cast<CardDigitalVideo*>(manager->activeCard()) != nullptr;
}

GfString ProgramPhalHost::getVideoCardProperty(const char* name)
{
    CardBase* card = CardManager::getInstance()->activeCard();
    return card ? card->getStatusValue(GfString(name)) : GfString();
}
