// The program's platform path to the start counter for the core tests:
// PhalAppPlatform over a platform whose non-volatile data keeps only the
// counter file ("/tmp/UmData.bin" under the test's system root).
#pragma once

#include "core/PhalAppPlatform.h"
#include "phal/NvData.h"
#include "phal/NvInterface.h"
#include "support/FakePhal.h"

namespace coretest {

class CounterStore : public NvInterface {
public:
    int setData(const uint8_t*, int, uint32_t) override { return -1; }
    int getData(uint8_t*) override { return 0; }
    int getSize() override { return 0; }
    uint32_t getDataCrc() override { return 0; }
};

// A platform without a monitor thread: nothing to start or wait for.
class IdlePhal : public FakePhal {
public:
    void init() override { }
    int waitForRun() override { return 0; }
};

class CounterPlatform {
public:
    CounterPlatform() { phal.m_nv = &nv; }

    CounterStore store;
    NvData nv { &store };
    IdlePhal phal;
    PhalAppPlatform platform { &phal };
};

} // namespace coretest
