// Sensor link reports: light level (value in percent, second value the raw
// reading), motion, the touch-sensor button, external button press and
// release (value: the button id; gestures arrive as external buttons) and the
// link's connection state (value: the state byte as received).
#pragma once

#include "event/Event.h"

class SensorEvent : public Event {
public:
    SensorEvent(EventType type, uint16_t value, uint16_t secondValue = 0)
        : Event(type)
        , m_value(value)
        , m_secondValue(secondValue)
    {
    }

    uint16_t getValue() const { return m_value; }
    uint16_t getSecondValue() const { return m_secondValue; }

private:
    uint16_t m_value;
    uint16_t m_secondValue;
};
