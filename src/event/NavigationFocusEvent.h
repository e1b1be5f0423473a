// An element got or lost navigation focus. The element is borrowed: the
// event does not keep it alive.
#pragma once

#include "event/AddressElement.h"
#include "event/Event.h"

class NavigationFocusEvent : public Event {
public:
    NavigationFocusEvent(EventType type, uint32_t got, AddressElement* element)
        : Event(type)
        , m_got(got)
        , m_element(element)
    {
    }

    // 1: got focus, 0: lost it.
    uint32_t getGot() const { return m_got; }
    AddressElement* getElement() const { return m_element; }

private:
    uint32_t m_got;
    AddressElement* m_element;
};
