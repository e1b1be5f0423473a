#include "program/ProgramCacheSettings.h"

#include "settings/LocalInfo.h"

ProgramCacheSettings::ProgramCacheSettings(LocalInfo& settings)
    : m_settings(settings)
    , m_previous(GfCacheSettings::set(this))
{
}

ProgramCacheSettings::~ProgramCacheSettings()
{
    GfCacheSettings::set(m_previous);
}

bool ProgramCacheSettings::isNvCacheEnabled()
{
    return m_settings.get(&LocalRecord::nvCacheEnable) != 0;
}

uint32_t ProgramCacheSettings::getNvCacheSize()
{
    return m_settings.get(&LocalRecord::nvCacheSize);
}

void ProgramCacheSettings::setNvCacheSize(uint32_t mib)
{
    if (m_settings.get(&LocalRecord::nvCacheSize) != mib)
        m_settings.setNvCacheSize(mib);
}

void ProgramCacheSettings::updateLocalFile()
{
    m_settings.updateLocalFile();
}
