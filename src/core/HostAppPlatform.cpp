#include "core/HostAppPlatform.h"

#include "base/Logger.h"
#include "base/Version.h"
#include "phal/NvInterface.h"

namespace {

// The counter file alone: no parameter block behind it.
class CounterFile : public NvInterface {
public:
    int setData(const uint8_t*, int, uint32_t) override { return -1; }
    int getData(uint8_t*) override { return 0; }
    int getSize() override { return 0; }
    uint32_t getDataCrc() override { return 0; }
};

} // namespace

HostAppPlatform::HostAppPlatform() : m_counter(std::make_unique<CounterFile>()) { }

HostAppPlatform::~HostAppPlatform() = default;

const char* HostAppPlatform::getModelName()
{
    return zevProgramName();
}

const char* HostAppPlatform::getVersion()
{
    return zevVersion();
}

int64_t HostAppPlatform::getStartCounter()
{
    return static_cast<uint32_t>(m_counter->getUmData());
}

void HostAppPlatform::setStartCounter(uint32_t value)
{
    if (m_counter->setUmData(static_cast<int>(value)) != 0)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
                                "HostAppPlatform::setStartCounter cannot write the start counter");
}

void HostAppPlatform::rebootMachine()
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "HostAppPlatform::rebootMachine no platform; not rebooting");
}
