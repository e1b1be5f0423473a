// A model got or lost navigation focus. The model is borrowed: the event does
// not keep it alive.
#pragma once

#include "event/Event.h"

class Model;

class NavigationFocusEvent : public Event {
public:
    NavigationFocusEvent(EventType type, uint32_t got, Model* model)
        : Event(type)
        , m_got(got)
        , m_model(model)
    {
    }

    // 1: got focus, 0: lost it.
    uint32_t getGot() const { return m_got; }
    Model* getModel() const { return m_model; }

private:
    uint32_t m_got;
    Model* m_model;
};
