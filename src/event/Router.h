// The outbound side of a port: the dispatchers call every router registered
// for a port when an element sends something on it. The control link's
// per-port bridge, the setup pages, the panel and several local handlers are
// routers; each registers for the ports it serves.
//
// Ports, channels and levels are unsigned 16-bit; states are int (non-zero =
// on). source is the sending element, or null. Calls come with the calling
// dispatcher's locks held (see Dispatcher.h); they are recursive, so a router
// may call back into the dispatcher.
#pragma once

#include <cstdint>

class nStringVariant;
class nVariant;
class VORPNotification;

class Router {
public:
    virtual ~Router() = 0;

    // An element pushed (state non-zero) or released (0) a channel.
    virtual void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source);
    // A channel's output state was set on the panel side.
    virtual void channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification* source);
    virtual void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source);
    // 0 when sent, -1 when not (the default).
    virtual int stringInput(uint16_t port, const nStringVariant* text);
    virtual int commandInput(uint16_t port, const nStringVariant* text);
    // text may be null.
    virtual int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1,
        int32_t value2, int32_t value3, const nStringVariant* text);
    // A request to the link (see CommunicationDispatcher); 0 by default.
    virtual int miscCommunication(int request, void* data, const char* text);
};
