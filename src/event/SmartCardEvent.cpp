/*
 * Builds the event, replacing a null text before GfString receives it.
 */
#include "event/SmartCardEvent.h"

SmartCardEvent::SmartCardEvent(EventType type, uint32_t code, const char* text)
    : Event(type)
    , m_code(code)
    , m_text(text ? text : "")
{
}

SmartCardEvent::~SmartCardEvent() = default;
