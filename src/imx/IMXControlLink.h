// The i.MX platform's handle on the control-link manager. The platform asks the
// link only these few things (transports off and on, the bound interface, one
// more port); the manager's subsystem implements this interface over its
// VORPManager and hands it out from IMXPHALServices::startControlLink. The
// platform never deletes it: the link lives until the process ends.
#pragma once

#include "phal/VorpManagerHandle.h"

#include <cstdint>

class IMXControlLink {
public:
    // Transport masks.
    static constexpr uint32_t c_usb = 1;
    static constexpr uint32_t c_ethernet = 2;
    static constexpr uint32_t c_wifi = 4;
    static constexpr uint32_t c_mesh = 8;
    static constexpr uint32_t c_all = 0xFFFFFFFFu;

    virtual ~IMXControlLink() = default;

    // The manager itself, for PHAL::getVorpManager; may be null.
    virtual VorpManagerHandle* getVorpManager() = 0;
    // Sets the enabled flag of the transports of the mask.
    virtual void setTransportsEnabled(uint32_t mask, bool enabled) = 0;
    // As above; disabling first takes the device offline and disconnects each
    // selected transport.
    virtual void enableTransports(uint32_t mask, bool enabled) = 0;
    virtual void restartTransports() = 0;
    // The name of the interface the current transport is bound to; empty
    // when there is no current transport or it is unbound.
    virtual const char* getCurrentInterfaceName() = 0;
    virtual void addPort(uint16_t port, int flag) = 0;
};
