// An infrared code received by the sensor link, as port, channel and state.
#pragma once

#include "event/Event.h"

class IrEvent : public Event {
public:
    IrEvent(EventType type, uint16_t port, uint16_t channel, uint8_t state)
        : Event(type)
        , m_port(port)
        , m_channel(channel)
        , m_state(state)
    {
    }

    uint16_t getPort() const { return m_port; }
    uint16_t getChannel() const { return m_channel; }
    // Non-zero: on.
    uint8_t getState() const { return m_state; }

private:
    uint16_t m_port;
    uint16_t m_channel;
    uint8_t m_state;
};
