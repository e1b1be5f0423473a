#include "core/ProgramStartup.h"

#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "resources/BorderManager.h"
#include "settings/LocalInfo.h"
#include "xml/XmlFileLoader.h"

ProgramStartup::ProgramStartup(XmlFileLoader* loader, LocalInfo* settings)
    : m_loader(loader ? loader : XmlFileLoader::getInstance()),
      m_settings(settings ? settings : LocalInfo::getInstance())
{
    m_loader->setSettings(m_settings);
}

void ProgramStartup::setDataDirectories(const GfString& dataDirectory, const GfString& projectDirectory)
{
    m_loader->setDataDirectory(dataDirectory);
    m_loader->setProjectDirectoryName(projectDirectory);
}

void ProgramStartup::loadSystemFiles()
{
    m_loader->loadSystemFiles();
}

void ProgramStartup::loadSetupPages()
{
    m_loader->loadSetupPages();
}

void ProgramStartup::startBorderPreCache()
{
    BorderManager::getInstance()->startPreCacheThread();
}

void ProgramStartup::loadProjectFiles()
{
    m_loader->loadProjectFiles();
}

void ProgramStartup::stopBorderPreCache()
{
    BorderManager::getInstance()->stopPreCache();
}

bool ProgramStartup::isSafeMode()
{
    return m_settings->get(&LocalRecord::safeMode) != 0;
}

void ProgramStartup::setSafeMode(int value)
{
    m_settings->setSafeMode(static_cast<uint16_t>(value));
}

void ProgramStartup::setupPassThrough()
{
    PHAL* platform = PHALKeeper::getInstance()->m_pPhal;
    if (InputManager* input = platform ? platform->getInputManager() : nullptr)
        input->setupPassThrough();
}
