// The application's view of the platform over PHAL: what App asks of the
// platform, answered by the one PHAL object that start-up stored in
// PHALKeeper. App makes one in init when no other platform was set.
//
// The final reboot is here because PHAL offers no operation for it yet
// (FIXME: move it into PHAL once it has one). Under an active system root it
// is recorded in the host-action log, never performed.
#pragma once

#include "core/AppPlatform.h"

class PHAL;

class PhalAppPlatform : public AppPlatform {
public:
    explicit PhalAppPlatform(PHAL* phal)
        : m_phal(phal)
    {
    }

    const char* getModelName() override;
    const char* getVersion() override;
    int64_t getStartCounter() override;
    void setStartCounter(uint32_t value) override;
    uint64_t getLowMemoryThreshold() override;
    bool supportsProfiles() override;
    void init() override;
    void waitForStartup() override;
    void screenOff(bool backlightOnly) override;
    void rebootSystem(bool saveChanges) override;
    void rebootMachine() override;

private:
    PHAL* m_phal;
};
