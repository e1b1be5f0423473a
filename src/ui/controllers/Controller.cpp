#include "ui/controllers/Controller.h"

#include "base/Logger.h"
#include "event/MouseEvent.h"

void Controller::handleMouseEvent(MouseEvent* event)
{
    if (m_ignoreEvents.load())
        return;
    switch (event->getType()) {
    case Event::MousePress:
    case Event::TouchPress:
        press(event);
        break;
    case Event::MouseRelease:
    case Event::TouchRelease:
        release(event);
        break;
    case Event::MouseMove:
    case Event::TouchMove:
        move(event);
        break;
    case Event::MouseEnter:
        pointerEnter(event);
        break;
    case Event::MouseLeave:
        pointerLeave(event);
        break;
    default:
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Warn, "Unhandled mouse event: 0x%08x", event->getType());
        break;
    }
}
