// The image caches' settings from the panel's local settings: the flash-cache
// switch and the flash budget in MiB are LocalInfo's nvCacheEnable and
// nvCacheSize, read afresh at every question, so a change on the cache
// settings page or by command reaches the next eviction and look-up.
// Registered while it lives; the previous settings come back after. The
// program makes it before the image cache manager, which reads the budget
// when it is built.
#pragma once

#include "graphics/GfCacheSettings.h"

class LocalInfo;

class ProgramCacheSettings : public GfCacheSettings {
public:
    explicit ProgramCacheSettings(LocalInfo& settings);
    ~ProgramCacheSettings() override;
    ProgramCacheSettings(const ProgramCacheSettings&) = delete;
    ProgramCacheSettings& operator=(const ProgramCacheSettings&) = delete;

    bool isNvCacheEnabled() override;
    uint32_t getNvCacheSize() override;
    void setNvCacheSize(uint32_t mib) override;
    void updateLocalFile() override;

private:
    LocalInfo& m_settings;
    GfCacheSettings* m_previous;
};
