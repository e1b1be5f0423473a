// The channels of one port: an entry per registered element and channel, each
// with the state last stored for it, and the port's channel count.
//
// Every entry of a channel holds the same state: a new entry takes the state
// of the channel's other entries, so the answer of getState does not depend
// on which of them a search meets, and an element registered while its
// channel is on sees it on.
#pragma once

#include "event/PortData.h"

#include <cstdint>

struct ChannelEntry {
    explicit ChannelEntry(uint16_t number)
        : channel(number)
    {
    }
    int sortKey() const { return channel; }

    uint16_t channel;
    uint8_t state = 0; // 0 or 1
    VORPNotification* listener = nullptr;
    uint64_t walk = 0;
};

class ChannelPortData : public PortData<ChannelEntry> {
public:
    explicit ChannelPortData(int port);

    // A new entry for the element (null when out of memory); when the channel
    // is on it is on too, and the element is told so.
    ChannelEntry* AddChannel(uint16_t channel, VORPNotification* listener);
    // The state of the channel: 0 or 1; -1 when it has no entry.
    int getState(uint16_t channel);
    // Stores the state in every entry of the channel and tells the listeners
    // of the entries whose state changed.
    void setState(uint16_t port, uint16_t channel, int state);
    void removeChannel(uint16_t channel, VORPNotification* element) { removeEntries(channel, element); }
    uint16_t getHighestChannel() { return highest(); }
    // Every channel from 0 to the channel count set to off.
    void clearAll(uint16_t port);

    void setChannelCount(uint16_t count) { setCount(count); }
    uint16_t getChannelCount() const { return getCount(); }

private:
    static constexpr LockSite c_lockSite { "src/event/ChannelPortData", 83, "void ChannelPortData::takeSemaphore()" };
};
