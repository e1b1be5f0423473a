// Events of the larger services, told apart by a sub-kind: the media manager,
// the master scan, Bluetooth and calls derive their own classes from this one
// in their subsystems. The sub-kind also lets App::purgeEvents pick them.
#pragma once

#include "event/Event.h"

class ExtendedEvent : public Event {
public:
    using ExtendedEventType = uint32_t;

    enum : ExtendedEventType {
        MediaEvent = 0x1,
        ScanEvent = 0x4,
        BluetoothEvent = 0x8,
        CallEvent = 0x10,
        AllExtended = 0xFFFFFFFF,
    };

    ExtendedEvent(EventType type, ExtendedEventType extendedType)
        : Event(type)
        , m_extendedType(extendedType)
    {
    }

    ExtendedEventType getExtendedType() const { return m_extendedType; }

private:
    ExtendedEventType m_extendedType;
};
