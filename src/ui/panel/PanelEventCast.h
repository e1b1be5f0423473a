// The event class of a type bit, for the panel's event handling: an event
// posted with a type that its class does not carry is logged and dropped.
#pragma once

#include "base/Logger.h"
#include "event/Event.h"

template <class T> T* panelEventAs(Event* event)
{
    auto* typed = dynamic_cast<T*>(event);
    if (typed == nullptr) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Error, "Panel::event: event of type 0x%X of a wrong class", event->getType());
    }
    return typed;
}
