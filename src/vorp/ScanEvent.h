// One master seen on the network, as the scanner posts it to the event loop
// for the master-scan list.
#pragma once

#include "base/GfString.h"
#include "event/ExtendedEvent.h"

#include <cstdint>

class ScanEvent : public ExtendedEvent {
public:
    enum Status : uint32_t { ScanStatusError = 1, ScanStatusMasterFound = 2 };
    static constexpr const char* c_unknown = "Unknown";

    ScanEvent(uint32_t status, uint16_t systemNumber, GfString ip, GfString mac, GfString host, GfString model)
        : ExtendedEvent(Event::Extended, ExtendedEvent::ScanEvent)
        , m_status(status)
        , m_systemNumber(systemNumber)
        , m_ip(std::move(ip))
        , m_mac(std::move(mac))
        , m_host(std::move(host))
        , m_model(std::move(model))
    {
    }
    ~ScanEvent() override;

    uint32_t getStatus() const { return m_status; }
    uint16_t getSystemNumber() const { return m_systemNumber; }
    const GfString& getIp() const { return m_ip; }
    const GfString& getMac() const { return m_mac; }
    const GfString& getHost() const { return m_host; }
    const GfString& getModel() const { return m_model; }

private:
    uint32_t m_status;
    uint16_t m_systemNumber;
    GfString m_ip;
    GfString m_mac;
    GfString m_host;
    GfString m_model;
};
