/*
 * Keeps the registered host in one atomic pointer and supplies the neutral answers that hold while
 * none is registered. get() falls back to a static neutral object, so its callers need no null
 * check. An implementation that overrides only some operations inherits the neutral answers for
 * the rest.
 */
#include "phal/PhalHost.h"

#include "kv/kvSysRoot.h"

#include <atomic>
#include <cstdlib>

namespace {

PhalHost s_neutral;
std::atomic<PhalHost*> s_host { nullptr };

} // namespace

PhalHost* PhalHost::get()
{
    // Loaded once, so that a set(nullptr) between the test and the return cannot hand out null.
    PhalHost* host = s_host.load();
    return host ? host : &s_neutral;
}

PhalHost* PhalHost::set(PhalHost* host)
{
    return s_host.exchange(host);
}

PhalSoundManager* PhalHost::getSoundManager()
{
    return nullptr;
}

GfString PhalHost::getSoundDirectory()
{
    // An unset variable and an empty one both select the default root.
    const char* root = std::getenv("P7_ROOT_DIR");
    GfString dir(kvSysPath(root && *root ? root : "/opt/qel"));
    return dir + "/user/__system/graphics/sounds/";
}

int PhalHost::getBrightness()
{
    // What the settings make of a missing or unreadable brightness.
    return 80;
}

bool PhalHost::isAutoDimEnabled()
{
    return true;
}

bool PhalHost::isPanelTimeoutDisabled()
{
    return false;
}

void PhalHost::setSerialNumber(const GfString&) { }

void PhalHost::displaySleep() { }

void PhalHost::shutdownSleep() { }

void PhalHost::noteUserActivity() { }

bool PhalHost::hasDigitalVideoCard()
{
    return false;
}

GfString PhalHost::getVideoCardProperty(const char*)
{
    return {};
}

void PhalHost::initGraphic() { }
