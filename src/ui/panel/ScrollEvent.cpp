/*
 * Builds a scroll event and logs its type and direction; copies are not logged.
 */
#include "ui/panel/ScrollEvent.h"

#include "base/Logger.h"

ScrollEvent::ScrollEvent(EventType type, uint32_t direction)
    : Event(type)
    , m_direction(direction)
{
    Logger::Instance()->Print(
        "ScrollEvent ctor:::::::: type[0x%08x], dir[%d]", static_cast<unsigned>(type), static_cast<int>(direction));
}
