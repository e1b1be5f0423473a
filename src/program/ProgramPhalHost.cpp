#include "program/ProgramPhalHost.h"

#include "graphics/GfGraphic.h"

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
