// The application's platform when the program runs without a PHAL (a host
// build, tools): the start counter in "/tmp/UmData.bin" works as on the
// panel, so the crash-loop guard still holds; there are no platform services,
// no start wait and no low-memory threshold, and nothing reboots.
#pragma once

#include "core/AppPlatform.h"

#include <memory>

class NvInterface;

class HostAppPlatform : public AppPlatform {
public:
    HostAppPlatform();
    ~HostAppPlatform() override;

    const char* getModelName() override;
    const char* getVersion() override;
    int64_t getStartCounter() override;
    void setStartCounter(uint32_t value) override;
    uint64_t getLowMemoryThreshold() override { return 0; }
    bool supportsProfiles() override { return false; }
    void init() override { }
    void waitForStartup() override { }
    void screenOff(bool) override { }
    void rebootSystem(bool) override { }
    // Logged, never performed.
    void rebootMachine() override;

private:
    std::unique_ptr<NvInterface> m_counter;
};
