#include "event/EventHandler.h"

#include "base/Logger.h"
#include "event/EventHandlerRegistry.h"

EventHandler::EventHandler(Join join)
{
    if (join == Join::Now)
        joinRegistry();
}

void EventHandler::joinRegistry()
{
    if (m_joined)
        return;
    m_joined = true;
    m_registry = EventHandlerRegistry::get();
    if (m_registry)
        m_registry->addEventHandler(this);
    else
        Logger::Instance()->Log(LogCat::Misc, LogLevel::Error,
            "EventHandler::joinRegistry no application to register with; no events will come");
}

EventHandler::~EventHandler()
{
    leaveRegistry();
}

void EventHandler::leaveRegistry()
{
    EventHandlerRegistry* registry = m_registry;
    m_registry = nullptr;
    if (registry)
        registry->removeEventHandler(this);
}

void EventHandler::setEventMask(uint32_t mask)
{
    m_savedMask.store(mask, std::memory_order_relaxed);
    m_mask.store(mask, std::memory_order_relaxed);
}

void EventHandler::disableEvents()
{
    uint32_t mask = m_mask.load(std::memory_order_relaxed);
    while (mask != c_disabledMask) {
        m_savedMask.store(mask, std::memory_order_relaxed);
        if (m_mask.compare_exchange_weak(mask, c_disabledMask, std::memory_order_relaxed))
            return;
    }
}

void EventHandler::restoreEvents()
{
    uint32_t mask = c_disabledMask;
    m_mask.compare_exchange_strong(mask, m_savedMask.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
