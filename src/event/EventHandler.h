// A receiver of events. Constructed with every type bit in its mask, it joins
// the installed registry (the application) and leaves it when destroyed. The
// event loop calls dispatch for each handler in registration order; event runs
// only when the event's type has a bit of the mask.
//
// A handler joins the registry in the base constructor, before its own members
// exist, and leaves it in the base destructor, after they are gone. One that
// may be created or destroyed while the loop runs is built with JoinLater and
// calls joinRegistry at the end of its own constructor and leaveRegistry first
// in its destructor, so that no event reaches it half-built or half-destroyed.
//
// Masks may be changed from any thread (a panel command enabling a
// pass-through master): the mask is one word read at each dispatch, so a
// change takes effect at the next event. disableEvents parks the mask and sets
// it to 0x1, the null type that is never posted; restoreEvents brings it back.
#pragma once

#include "event/Event.h"

#include <atomic>
#include <cstdint>

class EventHandlerRegistry;

class EventHandler {
public:
    static constexpr uint32_t c_disabledMask = Event::NullEvent;

    enum class Join { Now, Later };

    explicit EventHandler(Join join = Join::Now);
    virtual ~EventHandler();
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // The handling, on the thread "EventLoop". It must not delete the event:
    // the loop deletes it after the last handler.
    virtual void event(Event* event) = 0;

    void dispatch(Event* event)
    {
        if (event->getType() & m_mask.load(std::memory_order_relaxed))
            this->event(event);
    }

    // Sets the mask and the saved mask, so a disabled handler is enabled again.
    void setEventMask(uint32_t mask);
    uint32_t getEventMask() const { return m_mask.load(std::memory_order_relaxed); }
    // A second call keeps the mask saved by the first.
    void disableEvents();
    // Only a disabled handler changes.
    void restoreEvents();

protected:
    // Joins the installed registry, once.
    void joinRegistry();
    // Leaves the registry; no event reaches the handler once this returns.
    // Idempotent; the destructor calls it too.
    void leaveRegistry();

private:
    friend class EventHandlerRegistry;

    std::atomic<uint32_t> m_mask { 0xFFFFFFFF };
    std::atomic<uint32_t> m_savedMask { 0xFFFFFFFF };
    EventHandlerRegistry* m_registry = nullptr;
    bool m_joined = false;
};
