// Who hears a transport's events: the stack and the control-link manager.
// Events run on the transport's own thread. For the text events (codes 7 to
// 14) the datum is the address of a zero-terminated text that lives until the
// call returns; it is an address-sized integer for that reason.
#pragma once

#include <cstdint>

namespace VorpTransportEvent {
enum : int {
    Connection = 1,
    DiscoveryBinding = 2,
    MeshAddress = 3,
    Statistics = 4,
    Availability = 5,
    MeshModule = 6,
    TransportTimeout = 7,
    SocketClosure = 8,
    SocketError = 9,
    ListenConnect = 10,
    AutoConnect = 11,
    UrlConnect = 12,
    UrlUdpConnect = 13,
    DiscoveryConnect = 14,
    WakeStack = 15,
    AuthenticationResult = 16,
};

// Data of Connection events.
enum : uint32_t { Connected = 1, Disconnected = 2, AddressSwapComplete = 3 };

// Data of Statistics events.
enum : uint32_t { FrameReceived = 1, MessageDropped = 2, ChecksumError = 3, MessageHandled = 4, FrameTransmitted = 5 };
} // namespace VorpTransportEvent

class VorpTransportListener {
public:
    virtual ~VorpTransportListener() = default;
    virtual void onTransportEvent(int code, uintptr_t datum, uint16_t device) = 0;
};
