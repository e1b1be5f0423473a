/*
 * Carries out the panel commands that change stored state: image caches, user codes, safe mode,
 * sensors, profiles and the factory reset. execute picks the handler by command id and reads the
 * record in the form that command uses. The handlers change the local settings or the passcode
 * store, and where a running part is affected they also tell the image cache, the platform or the
 * setup page. The setup interface, profile manager and platform may each be absent, so they are
 * looked up for each command and tested before use.
 */
#include "ui/panel/PanelStoreCommands.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "event/CommandData.h"
#include "graphics/GfImageCacheManager.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "settings/Passcode.h"
#include "settings/ProfileManager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

namespace {

enum : uint32_t {
    c_purgeCache = 177,
    c_flashCacheEnable = 178,
    c_flashCacheSize = 179,
    c_flashCacheLargest = 180,
    c_cacheExpire = 181,
    c_addUserCode = 186,
    c_removeUser = 187,
    c_clearUserCodes = 188,
    c_safeMode = 202,
    c_factoryReset = 214,
    c_motionActive = 216,
    c_motionSense = 218,
    c_motionTest = 220,
    c_lightActive = 222,
    c_lightDimMax = 224,
    c_irFrequency = 226,
    c_profile = 291,
};

constexpr uint16_t c_noNumber = 32767;
constexpr uint16_t c_allCaches = 65535;
constexpr int c_cacheUpdate = 0;
constexpr int c_cacheEnableUpdate = 901;
constexpr uint64_t c_mib = 1024 * 1024;

Logger* log()
{
    return Logger::Instance();
}

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

// Returns void so that a handler can log the drop and leave in one return statement.
void unavailable(const char* code, const char* service)
{
    log()->Log(
        LogCat::Command, LogLevel::Warn, "Panel::executeCommand %s: no %s on this panel; dropped", code, service);
}

// The page only mirrors a change already made, so its absence is passed over without a log line.
void updateCachePage(SetupInterface* setup, int what)
{
    if (setup)
        setup->setupApiUpdateCache(what);
}

void updateSensors()
{
    if (PHAL* phal = platform())
        phal->updateSensorSetup(0, 1);
}

} // namespace

// True means that the id belongs here, not that the command took effect: a handler may still drop
// it for a bad value or an absent service.
bool PanelStoreCommands::execute(CommandData& data)
{
    // Read ahead for the commands that carry numbers; the text commands ignore it and read their
    // own record.
    const uint16_t first = data.record<CmdWordsRecord>().values[0];
    switch (data.id) {
    case c_purgeCache:
        purgeCache(first);
        break;
    case c_flashCacheEnable:
        enableFlashCache(first != 0);
        break;
    case c_flashCacheSize:
        setFlashCacheSize(first, false);
        break;
    case c_flashCacheLargest:
        // The 0 is a placeholder: with the flag set, the handler puts the limit in its place.
        setFlashCacheSize(0, true);
        break;
    case c_cacheExpire:
        setCacheExpire(first);
        break;
    case c_addUserCode: {
        // The command names the code first, then its user.
        const CmdTextPairRecord& r = data.record<CmdTextPairRecord>();
        addUserCode(r.first, r.second);
        break;
    }
    case c_removeUser:
        removeUser(data.record<CmdTextRecord>().text);
        break;
    case c_clearUserCodes:
        clearUserCodes();
        break;
    case c_safeMode: {
        LocalInfo* local = LocalInfo::getInstance();
        // Toggles whatever value the command carries: 0 becomes 1, anything else becomes 0. Unlike
        // the cache settings, it is not written to the file here.
        local->setSafeMode(local->get(&LocalRecord::safeMode) == 0 ? 1 : 0);
        break;
    }
    case c_factoryReset:
        resetToFactory();
        break;
    case c_motionActive:
    case c_motionSense:
    case c_motionTest:
    case c_lightActive:
    case c_lightDimMax:
    case c_irFrequency:
        sensorCommand(data.id, first);
        break;
    case c_profile: {
        const CmdTextPairRecord& r = data.record<CmdTextPairRecord>();
        profileCommand(r.first, r.second);
        break;
    }
    default:
        return false;
    }
    return true;
}

void PanelStoreCommands::purgeCache(uint16_t mask)
{
    // 32767 is widened to 65535, which selects all caches; every other mask goes through as it
    // came, so 3 stays 3.
    GfImageCacheManager::getInstance()->purgeCache(mask == c_noNumber ? c_allCaches : mask);
    updateCachePage(m_services.setup.get(), c_cacheUpdate);
}

void PanelStoreCommands::enableFlashCache(bool enable)
{
    LocalInfo* local = LocalInfo::getInstance();
    local->setNvCacheEnable(enable ? 1 : 0);
    local->updateLocalFile();
    updateCachePage(m_services.setup.get(), c_cacheEnableUpdate);
}

void PanelStoreCommands::setFlashCacheSize(uint32_t size, bool largest)
{
    // The cache page offers up to what the flash file system can hold; without
    // the page that is the figure it would show.
    uint32_t limit = 0;
    if (SetupInterface* setup = m_services.setup.get())
        limit = setup->setupApiGetMaxCacheSize();
    else
        limit = static_cast<uint32_t>(GfImageCacheManager::getInstance()->calculateMaxCacheSizeLimit() / c_mib);
    if (largest)
        size = limit;
    LocalInfo* local = LocalInfo::getInstance();
    // Tested before the limit, so repeating the stored size ends here without a file write or a
    // cache resize, even if that size is now above the limit.
    if (size == local->get(&LocalRecord::nvCacheSize)) {
        log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand Flash Cache size [%u MB] unchanged", size);
        return;
    }
    // A size above the limit is dropped, not lowered to it. The largest size equals the limit and
    // so passes.
    if (size > limit)
        return;
    local->setNvCacheSize(size);
    // The setting counts megabytes, the cache bytes.
    const uint64_t bytes = std::min<uint64_t>(size * c_mib, std::numeric_limits<uint32_t>::max());
    // The cap keeps this cast from wrapping: 4096 MB is 4294967296 bytes, one more than 32 bits
    // hold, and goes in as 4294967295. The product itself is formed in 64 bits.
    GfImageCacheManager::getInstance()->setNvCacheSize(static_cast<uint32_t>(bytes));
    local->updateLocalFile();
    updateCachePage(m_services.setup.get(), c_cacheUpdate);
}

void PanelStoreCommands::setCacheExpire(uint16_t index)
{
    LocalInfo* local = LocalInfo::getInstance();
    // The range test guards the label lookup in the log line: a stored index beyond the table must
    // not be used to read it, and falls through to the silent return below.
    if (index == local->get(&LocalRecord::cacheExpire) && index < std::size(LocalInfo::c_CacheExpireLabels)) {
        log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand Cache expire time [%s] unchanged",
            LocalInfo::c_CacheExpireLabels[index]);
        return;
    }
    if (index >= std::size(LocalInfo::c_CacheExpireLabels))
        return;
    local->setCacheExpire(index);
    local->updateLocalFile();
    updateCachePage(m_services.setup.get(), c_cacheUpdate);
}

void PanelStoreCommands::addUserCode(const char* code, const char* user)
{
    Passcode* codes = &m_codes;
    // The store refuses an empty user or code and says why; the code itself
    // is never logged.
    if (codes->addCode(GfString(user), GfString(code), true))
        codes->updateFile();
}

void PanelStoreCommands::removeUser(const char* user)
{
    // The file is written whether or not the user was found, whereas addUserCode writes only after
    // the store accepted the code.
    Passcode* codes = &m_codes;
    codes->removeUser(GfString(user), true);
    codes->updateFile();
}

void PanelStoreCommands::clearUserCodes()
{
    Passcode* codes = &m_codes;
    codes->clear();
    codes->updateFile();
}

// Handles two kinds of command. Those that need the setup page return from their case; those that
// only store a value break out of the switch, so that the platform is told once at the end.
void PanelStoreCommands::sensorCommand(uint32_t id, uint16_t value)
{
    LocalInfo* local = LocalInfo::getInstance();
    SetupInterface* setup = m_services.setup.get();
    switch (id) {
    case c_motionActive:
        // The sensor page's switch toggles the setting: an equal value must
        // not toggle it back.
        if (value == local->get(&LocalRecord::motionActive))
            return;
        if (setup == nullptr)
            return unavailable("^MSA", "sensor setup page");
        setup->setupApiToggleMotion();
        return;
    case c_motionTest:
        // 0 does nothing; it does not stop a test that is running.
        if (value == 0)
            return;
        if (setup == nullptr)
            return unavailable("^MTA", "sensor setup page");
        // A start is sent only from state 0, so repeating the command doesn't restart a test in
        // progress.
        if (setup->setupApiGetMotionTestState() == 0)
            setup->setupApiStartMotionTest();
        return;
    case c_irFrequency:
        if (setup == nullptr)
            return unavailable("^IRE", "sensor setup page");
        setup->setupApiSetIrFrequency(value != 0);
        return;
    case c_motionSense:
        local->setMotionSense(value);
        break;
    case c_lightActive:
        local->setLightActive(value != 0 ? 1 : 0);
        break;
    case c_lightDimMax:
        local->setLightDimMax(value);
        break;
    }
    // Must follow the store, so that the platform's update comes after the new value is in the
    // settings.
    updateSensors();
}

void PanelStoreCommands::profileCommand(const char* action, const char* name)
{
    PHAL* phal = platform();
    // A platform without profiles drops the command silently; a missing manager on one that has
    // them is logged.
    if (phal == nullptr || !phal->supportsProfiles())
        return;
    // The cast gives null both for an empty slot and for an implementation other than
    // ProfileManager, so one test covers the two.
    auto* profiles = dynamic_cast<ProfileManager*>(m_services.profileManager.get());
    if (profiles == nullptr)
        return unavailable("PROF", "profile manager");
    std::string verb(action);
    // Makes the action case-insensitive: "Add" and "ADD" both match "add". The unsigned char
    // parameter matters, because tolower is undefined for negative char values. The log below
    // still shows the action as it was sent.
    std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return std::tolower(c); });
    const GfString profile(name);
    if (verb == "active")
        profiles->setActiveProfile(profile, true, false);
    else if (verb == "add")
        profiles->addProfile(profile, true);
    else if (verb == "del")
        profiles->deleteProfile(profile, true, true);
    else
        log()->Log(LogCat::Command, LogLevel::Diag, "Panel::executeCommand PROF action [%s] unknown", action);
}

// The order counts: the user codes are cleared and saved and the defaults restored before the
// reboot ends the running system.
void PanelStoreCommands::resetToFactory()
{
    log()->Log(LogCat::Command, LogLevel::Info, "Panel::executeCommand ^RSS: factory settings, then reboot");
    // The user codes go with the other settings, whether or not the passcode
    // page is there to redraw its list.
    if (SetupInterface* setup = m_services.setup.get())
        setup->setupApiClearUserList();
    clearUserCodes();
    if (PHAL* phal = platform())
        phal->restoreDefaultSettings();
    else
        unavailable("^RSS", "platform to restore the settings");
    // The delay stands between the restore and the reboot. Both it and the reboot follow even when
    // there was no platform to restore the settings.
    kvTaskDelay(kvScaledMs(c_resetDelayMs));
    App::getInstance()->rebootSystem(0);
}
