// The platform's serial link to the sensor microcontroller: the sensor
// line's handler with its reading thread, behind the platform's
// IMXSensorLink. The handler is shared with the MatrixInterface that the
// application hands out, so either may go first; reading ends with this
// object.
#pragma once

#include "base/NamedThread.h"
#include "imx/IMXSensorLink.h"
#include "matrix/IMXSensorInputHandler.h"

#include <atomic>
#include <memory>

class LocalInfo;

class ProgramSensorLink : public IMXSensorLink {
public:
    // Null when the line cannot be opened. The settings are those of the
    // input manager that hands the microcontroller its filters.
    static std::unique_ptr<ProgramSensorLink> open(const char* device, LocalInfo& settings);
    ~ProgramSensorLink() override;

    bool sendPacket(const uint8_t packet[c_packetSize]) override;
    bool queryPacket(uint8_t packet[c_packetSize]) override;

    std::shared_ptr<IMXSensorInputHandler> handler() const { return m_handler; }

private:
    ProgramSensorLink(std::shared_ptr<IMXSensorInputHandler> handler, LocalInfo& settings);
    void initFilters();

    std::shared_ptr<IMXSensorInputHandler> m_handler;
    LocalInfo& m_settings;
    static constexpr int c_settleMs = 1000;
    static constexpr int c_stepMs = 50;

    std::atomic<bool> m_stopping { false };
    NamedThread m_filters;
};
