// The image cache page: the flash cache switched on and off, its size in
// steps that follow the free flash space, the expiry of cached images, the
// purge of both caches, and the figures of the RAM cache and its flash level.
// A new size waits until the installer leaves the setup pages (71, 1071), so
// the cache is not resized at every step of a held key.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"

#include <atomic>
#include <cstdint>

class ImageCacheControl;
class LocalInfo;
class Setup;

class SetupCache : public SetupPageManager {
public:
    static constexpr uint32_t c_megaByte = 1048576;

    // The settings record its figures are kept in and the caches it sizes.
    SetupCache(Setup& owner, LocalInfo& settings, ImageCacheControl& caches);

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    // 0 refreshes the whole page with its figures.
    void updateCache(uint32_t address);

    // The size keys' step and largest size for a flash limit in MB; a limit
    // below 10 MB offers nothing (step 0).
    static void sizeRange(uint32_t limitMb, uint32_t& stepMb, uint32_t& maxMb);
    static GfString formatKiloBytes(uint32_t bytes);

    uint32_t maxSizeMb() const { return m_maxSizeMb; }
    uint32_t sizeStepMb() const { return m_sizeStepMb; }

private:
    void text(uint32_t address, const GfString& value);

    Setup& m_owner;
    LocalInfo& m_localInfo;
    ImageCacheControl& m_caches;
    // Set by the repeat timer's thread, read on the input thread.
    std::atomic<bool> m_sizeChanged { false };
    uint32_t m_maxSizeMb = 0;
    uint32_t m_sizeStepMb = 0;
};
