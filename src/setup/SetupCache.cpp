/*
 * Moves the cache settings between the stored record, the cache control and the texts of one setup
 * page. realize applies the stored size and works out the step and the largest size before the
 * first refresh. Key presses arrive in checkChannelInput, which starts the repeat for the size and
 * expiry keys; the steps themselves happen in checkRepeatKey. Both end in updateCache, which
 * redraws from the stored record. A changed size is only marked in m_sizeChanged, and the next
 * press of a leaving key hands it to the cache.
 */
#include "setup/SetupCache.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/ImageCacheControl.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <string>

namespace {

constexpr uint16_t c_chanRefresh = 900;
constexpr uint16_t c_chanEnable = 901;
constexpr uint16_t c_chanSizeUp = 902;
constexpr uint16_t c_chanSizeDown = 903;
constexpr uint16_t c_chanPurge = 904;
constexpr uint16_t c_chanExpireUp = 910;
constexpr uint16_t c_chanExpireDown = 911;
constexpr uint32_t c_flashControl = 920;
// Highest expiry index the page shows; updateCache clamps to it before it indexes the label table.
constexpr uint16_t c_maxExpire = 5;

GfString number(long long value)
{
    return GfString(std::to_string(value).c_str());
}

} // namespace

SetupCache::SetupCache(Setup& owner, LocalInfo& settings, ImageCacheControl& caches)
    : m_owner(owner)
    , m_localInfo(settings)
    , m_caches(caches)
{
}

// The rows run from the largest limit down and the first match wins, so their order matters. A
// limit of 512 MB takes the 500 row: step 50, (512 - 25) / 50 = 9, largest size 450. A limit of 10
// gives step 5 and largest size 5.
void SetupCache::sizeRange(uint32_t limitMb, uint32_t& stepMb, uint32_t& maxMb)
{
    // The largest multiple of the step below the limit less half a step.
    static constexpr struct {
        uint32_t from;
        uint32_t step;
        uint32_t half;
    } c_rows[]
        = { { 2000, 200, 100 }, { 1000, 100, 50 }, { 500, 50, 25 }, { 250, 20, 10 }, { 100, 10, 5 }, { 10, 5, 2 } };
    stepMb = 0;
    maxMb = 0;
    for (const auto& row : c_rows) {
        if (limitMb >= row.from) {
            stepMb = row.step;
            maxMb = (limitMb - row.half) / row.step * row.step;
            return;
        }
    }
}

GfString SetupCache::formatKiloBytes(uint32_t bytes)
{
    // Whole kilobytes, rounded down: 1535 bytes show as 1 kB.
    return number(bytes / 1024) + " kB";
}

void SetupCache::text(uint32_t address, const GfString& value)
{
    m_owner.setButtonText(address, value);
}

void SetupCache::realize()
{
    m_caches.setNvCacheSize(m_localInfo.get(&LocalRecord::nvCacheSize) * c_megaByte);
    // The range first, so the page's first refresh shows the largest size.
    const uint32_t limitMb = m_caches.flashLimit() / c_megaByte;
    sizeRange(limitMb, m_sizeStepMb, m_maxSizeMb);
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info,
        "SetupCache::realize flash limit %u MB: step %u MB, largest %u MB", limitMb, m_sizeStepMb, m_maxSizeMb);
    PHAL* phal = PHALKeeper::getInstance()->phal();
    // Without a PHAL the page is filled as usual; only a PHAL that reports no image cache hides
    // the control, and then no text is written.
    if (phal && !phal->imageCacheCapability())
        m_owner.host().command(makeShowCommand(c_flashControl, false));
    else
        updateCache(0);
}

// The address is 0 or the channel of the key that changed something; another number matches no
// block and changes nothing.
void SetupCache::updateCache(uint32_t address)
{
    LocalInfo& settings = m_localInfo;
    if (address == 0 || address == c_chanSizeUp || address == c_chanSizeDown)
        text(900, number(settings.get(&LocalRecord::nvCacheSize)) + " MB");
    if (address == 0 || address == c_chanExpireUp || address == c_chanExpireDown) {
        // The stored index is corrected in the settings as well, so the label lookup below stays
        // within 0 to 5.
        if (settings.get(&LocalRecord::cacheExpire) > c_maxExpire)
            settings.setCacheExpire(c_maxExpire);
        text(910, LocalInfo::c_CacheExpireLabels[settings.get(&LocalRecord::cacheExpire)]);
    }
    if (address == 0 || address == c_chanEnable) {
        // An enabled cache of size 0 is not allowed: the switch is turned off here, before its
        // state is sent as feedback.
        if (settings.get(&LocalRecord::nvCacheSize) == 0 && settings.get(&LocalRecord::nvCacheEnable) != 0) {
            Logger::Instance()->Log(
                LogCat::Setup, LogLevel::Info, "SetupCache::updateCache Cache is enabled but size is 0, so disable");
            settings.setNvCacheEnable(0);
        }
        m_owner.host().setChannel(c_chanEnable, settings.get(&LocalRecord::nvCacheEnable) & 0xFF);
    }
    // A single key stops here, so a held key does not fetch the cache figures at each step.
    if (address != 0)
        return;

    ImageCacheControl::Figures figures;
    if (m_caches.flashFigures(figures)) {
        text(901, formatKiloBytes(figures.usedBytes));
        text(902, number(figures.hitRate) + " %");
        text(903, number(figures.items));
    } else {
        for (uint32_t field : { 901u, 902u, 903u })
            text(field, "");
    }
    // Cleared so that no flash figure is carried over into the RAM texts.
    figures = {};
    if (m_caches.ramFigures(figures)) {
        text(905, formatKiloBytes(figures.maxBytes));
        text(906, formatKiloBytes(figures.usedBytes));
        text(907, number(figures.hitRate) + " %");
        text(908, number(figures.items));
    } else {
        for (uint32_t field : { 905u, 906u, 907u, 908u })
            text(field, "");
    }
    text(904, number(m_maxSizeMb) + " MB Max");
}

void SetupCache::checkRepeatKey(uint16_t channel)
{
    LocalInfo& settings = m_localInfo;
    switch (channel) {
    case c_chanSizeUp:
        // A step of 0 (too little flash) leaves the size as it is.
        if (m_sizeStepMb != 0) {
            settings.incNvCacheSize(m_maxSizeMb, m_sizeStepMb);
            m_sizeChanged = true;
        }
        break;
    case c_chanSizeDown: {
        if (m_sizeStepMb == 0)
            break;
        const uint32_t before = settings.get(&LocalRecord::nvCacheSize);
        settings.decNvCacheSize(m_sizeStepMb);
        // Only the step that reaches 0 purges; further steps at 0 leave the flash cache alone.
        if (before != 0 && settings.get(&LocalRecord::nvCacheSize) == 0) {
            Logger::Instance()->Log(LogCat::Setup, LogLevel::Info,
                "SetupCache::checkRepeatKey chanNvCacheSizeDown: purging cache, setting cache to disable");
            m_caches.purge(ImageCacheControl::c_purgeFlash);
            // The full refresh also finds the size at 0 and switches the cache off.
            updateCache(0);
        }
        m_sizeChanged = true;
        break;
    }
    case c_chanExpireUp:
        settings.incCacheExpire();
        break;
    case c_chanExpireDown:
        settings.decCacheExpire();
        break;
    default:
        return;
    }
    updateCache(channel);
}

void SetupCache::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification*)
{
    const bool press = state != 0;
    LocalInfo& settings = m_localInfo;
    switch (channel) {
    case c_chanSizeUp:
    case c_chanSizeDown:
    case c_chanExpireUp:
    case c_chanExpireDown:
        if (press)
            m_owner.startRepeat(channel);
        else
            m_owner.stopRepeat();
        m_owner.host().setChannel(channel, state);
        (void)port;
        return;
    case c_chanRefresh:
        if (press)
            updateCache(0);
        return;
    case c_chanEnable:
        if (press) {
            // Any value other than 0 counts as on and becomes 0.
            settings.setNvCacheEnable(settings.get(&LocalRecord::nvCacheEnable) == 0 ? 1 : 0);
            if (settings.get(&LocalRecord::nvCacheEnable) == 0) {
                m_caches.purge(ImageCacheControl::c_purgeFlash);
                updateCache(0);
            }
            // Switching on with a size of 0 does not last: this refresh turns the switch off
            // again.
            updateCache(c_chanEnable);
        }
        return;
    case c_chanPurge:
        if (press) {
            m_caches.purge(ImageCacheControl::c_purgeFlash | ImageCacheControl::c_purgeRam);
            updateCache(0);
        }
        return;
    case 71:
    case 1071:
        // The press is tested first, so a release leaves the mark standing. The exchange reads and
        // clears it in one step, so a size step from the timer's thread after that sets it anew
        // for the next leaving key.
        if (press && m_sizeChanged.exchange(false))
            m_caches.setNvCacheSize(settings.get(&LocalRecord::nvCacheSize) * c_megaByte);
        return;
    default:
        return;
    }
}
