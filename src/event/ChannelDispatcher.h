// Channels: the on/off signals of the control system, by port and channel.
// Pushes and local output changes go from elements to the routers of the
// port; states go from the routers (or local code) to every element on that
// port and channel, each told only when its state changes. The dispatcher
// keeps each channel's last state for its elements, so that an element can
// ask for it at any time, and clears all feedback when the master goes away.
//
// Elements live in the port table only (not in the base class's map).
// Locks, in order: the dispatcher mutex, the channel-dispatcher lock (the
// port table), the port data's lock.
#pragma once

#include "event/ChannelPortData.h"
#include "event/PortDataDispatcher.h"

#include <atomic>
#include <cstdint>

class ChannelDispatcher : public PortDataDispatcher<ChannelPortData> {
public:
    static ChannelDispatcher* getInstance();
    static ChannelDispatcher* m_ChannelDispatcherInstance;

    // The program has one, from getInstance; tests make their own.
    ChannelDispatcher();

    // The panel's number of ports; 0 is taken as 1.
    void setPortCount(uint16_t count) { m_portCount.store(count ? count : 1, std::memory_order_relaxed); }
    uint16_t getPortCount() const { return m_portCount.load(std::memory_order_relaxed); }
    // The highest channel number the project uses on the port.
    void setChannelCount(uint16_t port, uint16_t count);

    // A new entry for the channel: off, or on (and the element told so) when
    // the channel is on. Twice makes two entries.
    int registerElement(VORPNotification* element, uint16_t port, uint16_t channel) override;
    // The channel's entries that hold the element; all of them for null.
    int unregisterElement(VORPNotification* element, uint16_t port, uint16_t channel) override;

    // A push (state 1) or release (0) to every router of the port; nothing
    // is stored and no element is told.
    int sendChannel(uint16_t port, uint16_t channel, int state, VORPNotification* source);
    // The channel's output set from the panel side: the proxy port's routers
    // (for port 0), the port's routers, then the stored state.
    int setChannel(uint16_t port, uint16_t channel, int state, VORPNotification* source);
    // A state from outside (every channel message of the master): stored, and
    // the elements whose state changes are told.
    int setChannelState(uint16_t port, uint16_t channel, int state);
    // 0 or 1; 0 when the port or channel has no entry.
    uint8_t getChannelState(uint16_t port, uint16_t channel);
    // The highest channel from 1 to the port's channel count with an entry.
    uint16_t getHighestChannel(uint16_t port);
    // Every channel (0 to its port's channel count) of every port from 0 to
    // the port count, except exceptPort, set to off.
    int clearAllChannels(int exceptPort);

private:
    static constexpr Texts c_texts { { "src/event/ChannelDispatcher", 114, "void ChannelDispatcher::takeSemaphore()" },
        "Out of memory in ChannelDispatcher constructor", "Out of memory in ChannelDispatcher addPort",
        "Out of memory in ChannelDispatcher addPort 2" };

    std::atomic<uint16_t> m_portCount { 1 };
};
