#include "core/ProgramWiring.h"

#include "resources/BorderManager.h"

ProgramWiring::ProgramWiring() : m_borderStyles(*BorderManager::getInstance()) { }

ProgramWiring::~ProgramWiring()
{
    if (BorderStyleSource::get() == &m_borderStyles)
        BorderStyleSource::set(nullptr);
}

void ProgramWiring::install()
{
    BorderStyleSource::set(&m_borderStyles);
}
