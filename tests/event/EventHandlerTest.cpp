#include "event/EventHandler.h"
#include "event/EventHandlerRegistry.h"
#include "event/MouseEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ListRegistry : public EventHandlerRegistry {
public:
    ListRegistry()
        : m_previous(set(this))
    {
    }
    ~ListRegistry() override
    {
        for (EventHandler* handler : handlers)
            detach(handler);
        set(m_previous);
    }
    void addEventHandler(EventHandler* handler) override { handlers.push_back(handler); }
    void removeEventHandler(EventHandler* handler) override
    {
        handlers.erase(std::find(handlers.begin(), handlers.end(), handler));
    }

    std::vector<EventHandler*> handlers;

private:
    EventHandlerRegistry* m_previous;
};

class CountingHandler : public EventHandler {
public:
    void event(Event*) override { ++received; }
    int received = 0;
};

int deliveries(CountingHandler& handler, Event::EventType type)
{
    MouseEvent event(type, {}, 0);
    int before = handler.received;
    handler.dispatch(&event);
    return handler.received - before;
}

TEST(EventHandler, JoinsTheRegistryForItsLifetime)
{
    ListRegistry registry;
    {
        CountingHandler a;
        CountingHandler b;
        EXPECT_EQ(registry.handlers, (std::vector<EventHandler*> { &a, &b }));
    }
    EXPECT_TRUE(registry.handlers.empty());
}

TEST(EventHandler, OutlivesARegistryThatEndsFirst)
{
    auto registry = std::make_unique<ListRegistry>();
    CountingHandler handler;
    registry.reset(); // the handler must not call into it afterwards
    EXPECT_EQ(EventHandlerRegistry::get(), nullptr);
}

TEST(EventHandler, WithoutRegistryStillDispatches)
{
    CountingHandler handler;
    EXPECT_EQ(deliveries(handler, Event::TouchPress), 1);
}

TEST(EventHandler, DefaultMaskTakesEveryType)
{
    ListRegistry registry;
    CountingHandler handler;
    EXPECT_EQ(handler.getEventMask(), 0xFFFFFFFFu);
    for (int bit = 0; bit < 32; ++bit)
        EXPECT_EQ(deliveries(handler, Event::EventType(1) << bit), 1) << "bit " << bit;
}

TEST(EventHandler, MaskSelectsTypes)
{
    ListRegistry registry;
    CountingHandler handler;
    handler.setEventMask(Event::TouchPress | Event::TouchRelease | Event::TouchMove);
    EXPECT_EQ(deliveries(handler, Event::TouchMove), 1);
    EXPECT_EQ(deliveries(handler, Event::MousePress), 0);
    handler.setEventMask(0);
    EXPECT_EQ(deliveries(handler, Event::TouchMove), 0);
}

TEST(EventHandler, DisableTwiceThenRestoreOnceBringsBackTheMask)
{
    ListRegistry registry;
    CountingHandler handler;
    handler.setEventMask(0x600);
    handler.disableEvents();
    handler.disableEvents();
    EXPECT_EQ(handler.getEventMask(), EventHandler::c_disabledMask);
    EXPECT_EQ(deliveries(handler, Event::KeyDown), 0);
    handler.restoreEvents();
    EXPECT_EQ(handler.getEventMask(), 0x600u);
    EXPECT_EQ(deliveries(handler, Event::KeyDown), 1);
}

TEST(EventHandler, RestoreWithoutDisableChangesNothing)
{
    ListRegistry registry;
    CountingHandler handler;
    handler.setEventMask(0xE);
    handler.restoreEvents();
    EXPECT_EQ(handler.getEventMask(), 0xEu);
}

TEST(EventHandler, SetMaskWhileDisabledEnablesWithTheNewMask)
{
    ListRegistry registry;
    CountingHandler handler;
    handler.setEventMask(0xE);
    handler.disableEvents();
    handler.setEventMask(0x1CE);
    EXPECT_EQ(handler.getEventMask(), 0x1CEu);
    handler.disableEvents();
    handler.restoreEvents();
    EXPECT_EQ(handler.getEventMask(), 0x1CEu);
}

// The masks the system's handlers set, read as the sets of types they name.
TEST(EventHandler, SystemMasksNameTheirTypes)
{
    EXPECT_EQ(~uint32_t(Event::Nfc | Event::LightSensor | Event::MotionSensor | Event::SensorButton), 0xF7FFC7FFu);
    EXPECT_EQ(uint32_t(Event::MousePress | Event::TouchPress | Event::LightSensor | Event::MotionSensor
                  | Event::SensorButton | Event::Extended | Event::Nfc | Event::SmartCard | Event::Position),
        0x58803842u);
    EXPECT_EQ(uint32_t(Event::MousePress | Event::MouseRelease | Event::MouseMove | Event::TouchPress
                  | Event::TouchRelease | Event::TouchMove),
        0x1CEu);
}

} // namespace

namespace {

class LateHandler : public EventHandler {
public:
    explicit LateHandler(ListRegistry& registry)
        : EventHandler(Join::Later)
    {
        seenBeforeJoin = registry.handlers.size();
        joinRegistry();
        joinRegistry();
    }
    void event(Event*) override { }
    std::size_t seenBeforeJoin = 0;
};

TEST(EventHandler, JoinLaterRegistersOnceAtTheEndOfTheConstructor)
{
    ListRegistry registry;
    LateHandler handler(registry);
    EXPECT_EQ(handler.seenBeforeJoin, 0u);
    EXPECT_EQ(registry.handlers, (std::vector<EventHandler*> { &handler }));
}

} // namespace
