// The inbound side of a panel element: the dispatchers call it when the state
// of its channel, its level, or a string or command for its port arrives.
// Every model and the command parser are VORPNotifications. Each operation
// does nothing unless overridden.
//
// Calls come with the calling dispatcher's locks held (see Dispatcher.h); the
// locks are recursive, so an element may call back into the dispatcher from
// here, register and unregister included.
#pragma once

#include <cstdint>

class nStringVariant;
class nVariant;

class VORPNotification {
public:
    virtual ~VORPNotification() = default;

    // state: non-zero = on.
    virtual void channelState(uint16_t port, uint16_t channel, int state);
    // Another element of the level is about to deliver a value (a button stops
    // its own level ramp here).
    virtual void levelPending(uint16_t port, uint16_t level);
    virtual void levelValue(uint16_t port, uint16_t level, const nVariant* value);
    virtual void stringReceived(uint16_t port, const nStringVariant* text);
    virtual void command(uint16_t port, const nStringVariant* text);
};
