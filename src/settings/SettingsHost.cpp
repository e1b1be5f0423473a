/*
 * Supplies the default answer of each host operation and the process-wide pointer through which
 * callers reach the host in use. Callers go through get(), which reads one atomic pointer; set()
 * swaps it, and a registered subclass overrides what it can really serve. Most defaults do nothing
 * or return a constant, while postEvent forwards to the application and factorySetupPasscode reads
 * a file on each call.
 */
#include "settings/SettingsHost.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/Event.h"
#include "kv/CKvProperty.h"
#include "xml/XmlDataPaths.h"

#include <atomic>

namespace {

// Appended to the data directory with no separator, so that directory's text has to end in a
// slash.
constexpr char c_ProductFile[] = "../product.conf";
constexpr char c_PasscodeKey[] = "setupPasscode";
constexpr std::size_t c_PasscodeDigits = 4;

SettingsHost s_neutral;
// Starts at the neutral host and set() turns null into it, so get() has no null to return.
std::atomic<SettingsHost*> s_host { &s_neutral };

// Length first, then plain decimal digits: "0417" passes, "417" and "04a7" do not.
bool isPasscode(const std::string& text)
{
    if (text.size() != c_PasscodeDigits)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

SettingsHost* SettingsHost::get()
{
    return s_host.load();
}

SettingsHost* SettingsHost::set(SettingsHost* host)
{
    // The exchange is one atomic step. The returned pointer may be the neutral host and can be
    // handed back to set() to restore it.
    return s_host.exchange(host ? host : &s_neutral);
}

int SettingsHost::currentAudioDevice()
{
    return 1;
}

void SettingsHost::serialSpeedChanged(uint32_t) { }

bool SettingsHost::hasPressureCalibration()
{
    return false;
}

bool SettingsHost::lockCradle()
{
    return true;
}

bool SettingsHost::unlockCradle()
{
    return true;
}

void SettingsHost::setDockingStationEnable(DockingStation*, bool) { }

void SettingsHost::postEvent(Event* event)
{
    App::getInstance()->postEvent(event);
}

void SettingsHost::sendString(uint16_t, const GfString&) { }

void SettingsHost::sendPageTrackingString() { }

bool SettingsHost::showKeyboard(
    const GfString&, const GfString&, const char*, void*, KeyboardCallback, KeyboardCallback)
{
    // Neither callback is called in this case, so the caller must act on the false itself.
    return false;
}

GfString SettingsHost::privateKeypadPopupName()
{
    return "__keypadPrivate";
}

GfString SettingsHost::privateKeyboardPopupName()
{
    return "__keyboardPrivate";
}

// The product configuration: key=value lines in the root directory. The
// value is never logged.
GfString SettingsHost::factorySetupPasscode()
{
    GfString path = XmlDataPaths::getInstance()->getDataDirectory() + c_ProductFile;
    KvPropMap map;
    if (!CKvProperty::loadFile(path.c_str(), map)) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn,
            "SettingsHost::factorySetupPasscode no product configuration %s; passcode slots start empty", path.c_str());
        return {};
    }
    auto found = map.find(c_PasscodeKey);
    // The end test must come first, as found->second may be read only for a key that exists.
    if (found == map.end() || !isPasscode(found->second)) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn,
            "SettingsHost::factorySetupPasscode %s holds no %s of %zu digits; passcode slots start empty", path.c_str(),
            c_PasscodeKey, c_PasscodeDigits);
        return {};
    }
    return GfString(found->second);
}
