#include "core/AppStartup.h"

void AppStartup::setDataDirectories(const GfString&, const GfString&) { }
ProfileManagerInterface* AppStartup::createProfileManager()
{
    return nullptr;
}
void AppStartup::loadSystemFiles() { }
void AppStartup::loadSetupPages() { }
void AppStartup::startBorderPreCache() { }
void AppStartup::loadProjectFiles() { }
void AppStartup::stopBorderPreCache() { }
bool AppStartup::isSafeMode()
{
    return false;
}
void AppStartup::setSafeMode(int) { }
void AppStartup::checkScreen(bool) { }
void AppStartup::createStatManager() { }
void AppStartup::initPanel() { }
void AppStartup::setupPassThrough() { }
void AppStartup::showPowerUpPopups() { }
