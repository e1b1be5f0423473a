#include "event/DockEvent.h"
#include "event/ExtendedEvent.h"
#include "event/IrEvent.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/NavigationEvent.h"
#include "event/NfcEvent.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"
#include "event/SmartCardEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(EventClasses, MouseEventFirstConstructorLeavesSecondPointZero)
{
    MouseEvent event(Event::TouchPress, { 10, 20, 3 }, 1);
    EXPECT_EQ(event.getType(), Event::TouchPress);
    EXPECT_EQ(event.getPoint(), (EventPoint { 10, 20, 3 }));
    EXPECT_EQ(event.getSecondPoint(), EventPoint {});
    EXPECT_EQ(event.getButtons(), 1u);
    EXPECT_EQ(event.getSource(), 0u);
}

TEST(EventClasses, MouseEventSecondConstructorKeepsBothPoints)
{
    MouseEvent event(Event::DragStep, { 1, 2, 7 }, 0, { -5, 6, 0 }, 9);
    EXPECT_EQ(event.getPoint(), (EventPoint { 1, 2, 7 }));
    EXPECT_EQ(event.getSecondPoint(), (EventPoint { -5, 6, 0 }));
    EXPECT_EQ(event.getSource(), 9u);
}

TEST(EventClasses, CopyKeepsTypeAndFields)
{
    SensorEvent light(Event::LightSensor, 55, 812);
    SensorEvent copy(light);
    EXPECT_EQ(copy.getType(), Event::LightSensor);
    EXPECT_EQ(copy.getValue(), 55);
    EXPECT_EQ(copy.getSecondValue(), 812);
}

TEST(EventClasses, KeyboardEventMayBeRewrittenByTheKeyboardHandler)
{
    KeyboardEvent key(Event::KeyDown, 30, 'a', 0x2);
    EXPECT_EQ(key.getKeyCode(), 30u);
    EXPECT_EQ(key.getCharacter(), 'a');
    EXPECT_EQ(key.getModifiers(), 0x2);
    key.setKeyCode(48);
    key.setModifiers(0);
    EXPECT_EQ(key.getKeyCode(), 48u);
    EXPECT_EQ(key.getModifiers(), 0);
}

TEST(EventClasses, PositionEventTakesIdBeforeFlippedUp)
{
    PositionEvent event(Event::Position, 4, 1);
    EXPECT_EQ(event.getId(), 4);
    EXPECT_EQ(event.getFlippedUp(), 1);
}

TEST(EventClasses, SmallEventsKeepTheirFields)
{
    IrEvent ir(Event::IrCode, 2, 140, 1);
    EXPECT_EQ(ir.getPort(), 2);
    EXPECT_EQ(ir.getChannel(), 140);
    EXPECT_EQ(ir.getState(), 1);
    DockEvent dock(Event::Dock, DockEvent::c_controlLinkCode);
    EXPECT_EQ(dock.getCode(), 11u);
    EXPECT_EQ(dock.getValue(), 0u);
    ExtendedEvent scan(Event::Extended, ExtendedEvent::ScanEvent);
    EXPECT_EQ(scan.getExtendedType(), 4u);
    NavigationEvent nav(Event::Navigation, NavigationEvent::PageDown);
    EXPECT_EQ(nav.getDirection(), 6u);
}

TEST(EventClasses, NfcEventCopiesTheDataWithATerminatingNul)
{
    auto data = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t> { 0x04, 0xA1, 0x00, 0x7F });
    NfcEvent event(Event::Nfc, 1, 2, data->data(), 4);
    data.reset(); // the poster's buffer goes at once
    ASSERT_EQ(event.getLength(), 4u);
    EXPECT_EQ(std::memcmp(event.getData(), "\x04\xA1\x00\x7F\x00", 5), 0);
    EXPECT_EQ(event.getFirst(), 1u);
    EXPECT_EQ(event.getSource(), 2u);
}

TEST(EventClasses, NfcEventWithoutDataHoldsOneNulByte)
{
    uint8_t byte = 'x';
    NfcEvent empty(Event::Nfc, 0, 0, &byte, 0);
    EXPECT_EQ(empty.getLength(), 0u);
    EXPECT_EQ(empty.getData()[0], 0);
    NfcEvent null(Event::Nfc, 0, 0, nullptr, 12); // a length without data is no data
    EXPECT_EQ(null.getLength(), 0u);
    EXPECT_EQ(null.getData()[0], 0);
}

TEST(EventClasses, SmartCardEventOwnsItsText)
{
    std::string name = "ACS ACR122U";
    SmartCardEvent event(Event::SmartCard, SmartCardEvent::ReaderFound, name.c_str());
    name.assign("overwritten");
    EXPECT_STREQ(event.getText(), "ACS ACR122U");
    SmartCardEvent none(Event::SmartCard, SmartCardEvent::CardRemoved, nullptr);
    EXPECT_STREQ(none.getText(), "");
}

TEST(EventClasses, DeletedThroughTheBase)
{
    std::unique_ptr<Event> event
        = std::make_unique<NfcEvent>(Event::Nfc, 0, 0, reinterpret_cast<const uint8_t*>("ab"), 2);
    EXPECT_EQ(event->getType(), Event::Nfc);
}

} // namespace
