// What the network and notification pages ask of the control link: the
// transport in use and the master's address as the link knows them, the
// transports taken down and brought back, and the requests that go through
// the communication dispatcher. The program's is VorpSetupMasterLink; tests
// give their own.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <memory>

class MasterScan;

class SetupMasterLink {
public:
    // Transport bits of enableTransports and updateTransportSettings.
    static constexpr uint32_t c_wiredTransport = 2;
    static constexpr uint32_t c_wirelessTransport = 4;

    virtual ~SetupMasterLink() = default;

    // Whether the platform has a control-link manager; without one the pages
    // show the settings instead.
    virtual bool hasManager() = 0;
    // Whether the link is online with its master now.
    virtual bool isMasterOnline() = 0;
    // "Any" while no transport is in use.
    virtual GfString currentTransportName() = 0;
    // "0.0.0.0" while the link has no transport.
    virtual GfString masterIp() = 0;
    virtual uint16_t stackSystemNumber() = 0;
    virtual void enableTransports(uint32_t mask, bool enabled) = 0;
    virtual void updateTransportSettings(uint32_t mask) = 0;
    // The list of the masters the link's scanner finds, on the owner's page;
    // the scanner runs while the list lives.
    virtual std::unique_ptr<MasterScan> openMasterScan(void* owner) = 0;

    // The communication dispatcher's requests.
    virtual uint16_t getDeviceNumber() = 0;
    virtual uint16_t getSystemNumber() = 0;
    virtual void setDeviceNumber(uint16_t number) = 0;
    virtual void setUserPassword(const char* user, const char* password) = 0;
    virtual void setRfbServerState(int state) = 0;
};
