// A setup page's channel input as data. Each page keeps one table of rows:
// the channel (or a run of channels sharing a handler), the half of the
// event the row answers (press, release or both) and the handler. The
// channels have names on the page that says what each does there, so that a
// reader finds every channel of a page, and what it does, in one place.
//
// A row answers every event of its channels; an event of the half the row
// does not answer is taken and dropped, as a button of a page that acts on
// its press ignores its release. A channel that no row holds is the
// caller's to handle or report.
#pragma once

#include <cstdint>
#include <span>

class VORPNotification;

// One channel event of port 0 as a handler sees it.
struct ChannelEvent {
    uint16_t port;
    uint16_t channel;
    int state;
    VORPNotification* source;

    bool press() const { return state != 0; }
};

enum class ChannelOn : uint8_t { Press, Release, Both };

template <class Handler> struct ChannelRow {
    uint16_t first;
    uint16_t last;
    ChannelOn on;
    Handler handler;

    constexpr bool holds(uint16_t channel) const { return channel >= first && channel <= last; }
    constexpr bool answers(int state) const
    {
        return on == ChannelOn::Both || (on == ChannelOn::Press) == (state != 0);
    }
};

// A row for one channel.
template <class Handler> constexpr ChannelRow<Handler> channelRow(uint16_t channel, ChannelOn on, Handler handler)
{
    return { channel, channel, on, handler };
}

// A row for the channels first to last.
template <class Handler>
constexpr ChannelRow<Handler> channelRows(uint16_t first, uint16_t last, ChannelOn on, Handler handler)
{
    return { first, last, on, handler };
}

// The first row that holds channel, or null.
template <class Handler>
const ChannelRow<Handler>* findChannelRow(std::span<const ChannelRow<Handler>> rows, uint16_t channel)
{
    for (const ChannelRow<Handler>& row : rows) {
        if (row.holds(channel))
            return &row;
    }
    return nullptr;
}
