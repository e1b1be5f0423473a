// How a touch on a remote-desktop button acts on the remote computer: which
// mouse button it presses, and whether the next touch becomes a double click.
// The system pages' buttons and the master's "^MBT" and "^MDC" select this
// with port-0 channels 300 to 306; the router shows the choice back on the
// same channels.
//
// Threads: channels arrive on "EventLoop" (touches) and "tCommandParser"
// (commands); the remote-desktop controller reads on the event thread. The
// two fields are single atomic words: a command and a touch at the same
// instant make either one win.
#pragma once

#include "event/Router.h"

#include <atomic>
#include <cstdint>

class ChannelDispatcher;

class MouseRouter : public Router {
public:
    static constexpr uint16_t c_port = 0;
    static constexpr uint16_t c_noButtonChannel = 300;
    static constexpr uint16_t c_doubleClickChannel = 306;
    static constexpr uint16_t c_lastChannel = 309;

    // Registers for port 0 on the given dispatcher and shows the initial
    // choice (button 1, no double click) there.
    explicit MouseRouter(ChannelDispatcher& channels);
    ~MouseRouter() override;
    MouseRouter(const MouseRouter&) = delete;
    MouseRouter& operator=(const MouseRouter&) = delete;

    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void updateFeedback();
    // The double-click latch, cleared by reading it.
    uint8_t consumeLatch();

    // The mouse-button mask a touch presses: 0 (the pointer only moves), 1, 2 or 4.
    uint32_t mode() const { return m_mode.load(); }
    uint8_t doubleClick() const { return m_doubleClick.load(); }

private:
    ChannelDispatcher& m_channels;
    std::atomic<uint32_t> m_mode { 1 };
    std::atomic<uint8_t> m_doubleClick { 0 };
};
