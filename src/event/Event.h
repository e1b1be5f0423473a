// Events: everything that reaches the application's event loop is an Event, a
// small heap object whose type is exactly one bit of a 32-bit mask. Input
// threads, timers, the media manager, the control link and the panel create
// events and post them with App::postEvent; from then on the queue owns them.
// The thread "EventLoop" offers each event to every EventHandler whose mask has
// the event's bit, in registration order, and deletes it after the last one.
//
// This folder holds the event classes with their type bits and the handler
// base. It sits below the application core: a handler registers with whatever
// EventHandlerRegistry is installed (the App), so this layer never names App.
//
// Bits 0x400000 and 0x80000000 carry no event; 0x1 is the null type of scratch
// events that are never posted, which is also the mask of a disabled handler.
#pragma once

#include <cstdint>

class Event {
public:
    using EventType = uint32_t;

    enum : EventType {
        NullEvent = 0x1,
        MousePress = 0x2,
        MouseRelease = 0x4,
        MouseMove = 0x8,
        MouseEnter = 0x10, // built and handed to views by the panel, never posted
        MouseLeave = 0x20, // likewise
        TouchPress = 0x40,
        TouchRelease = 0x80,
        TouchMove = 0x100,
        KeyDown = 0x200,
        KeyUp = 0x400,
        LightSensor = 0x800,
        MotionSensor = 0x1000,
        SensorButton = 0x2000,
        ExtButtonPress = 0x4000,
        ExtButtonRelease = 0x8000,
        IrCode = 0x10000,
        Connection = 0x20000, // the sensor link's connection (dock) state
        Navigation = 0x40000,
        NavigationFocus = 0x80000,
        ScrollStart = 0x100000, // handled inside the text-area view, never posted
        ScrollStop = 0x200000, // likewise
        Extended = 0x800000,
        Dock = 0x1000000,
        DragStep = 0x2000000, // also the gesture abort of the touch id in the point
        HitDelay = 0x4000000,
        Nfc = 0x8000000,
        SmartCard = 0x10000000,
        Snapshot = 0x20000000,
        Position = 0x40000000,
        AllEvents = 0xFFFFFFFF,
    };

    explicit Event(EventType type)
        : m_type(type)
    {
    }
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = 0;

    EventType getType() const { return m_type; }

private:
    EventType m_type;
};
