// The smart-card reader service as the smart-card page drives it: on starts
// the PC/SC daemon and the reader watch, off stops both and reports the
// reader and card gone. The smart-card subsystem provides it; until then the
// page runs without one and only keeps the switch.
#pragma once

class SmartCardService {
public:
    virtual ~SmartCardService() = default;
    virtual void enable(bool on) = 0;
};
