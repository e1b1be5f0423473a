#include "event/EventHandlerRegistry.h"

#include "event/EventHandler.h"

#include <atomic>

namespace {
std::atomic<EventHandlerRegistry*> s_registry { nullptr };
}

EventHandlerRegistry* EventHandlerRegistry::get()
{
    return s_registry.load(std::memory_order_acquire);
}

EventHandlerRegistry* EventHandlerRegistry::set(EventHandlerRegistry* registry)
{
    return s_registry.exchange(registry, std::memory_order_acq_rel);
}

void EventHandlerRegistry::detach(EventHandler* handler)
{
    handler->m_registry = nullptr;
}
