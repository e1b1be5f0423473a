/*
 * Hands sliders to a name map that the process shares through one instance.
 */
#include "resources/SliderManager.h"

#include "base/Logger.h"

SliderManager* SliderManager::getInstance()
{
    static SliderManager* const instance = new SliderManager;
    return instance;
}

SliderManager::SliderManager() = default;

SliderManager::~SliderManager()
{
    clear();
}

bool SliderManager::addSlider(std::unique_ptr<SliderEntry> entry)
{
    // Logged before the move below empties entry; a null or nameless entry goes unlogged to add,
    // which refuses it.
    if (entry && !entry->m_name.empty())
        Logger::Instance()->Log(LogCat::Border, LogLevel::Diag, "SliderManager::addSlider Name=%s Base=%s",
            entry->m_name.c_str(), entry->m_baseFile.c_str());
    return m_sliders.add(std::move(entry));
}
