/*
 * Sends events of several kinds into the setup event handler and checks both places they can end
 * up: custom events to the master and calls on the setup pages. A router registered on port 1
 * writes each custom event as one line, and recorder pages put their calls into the shared record.
 * The tests call the handler directly, without an event loop, so the results are there as soon as
 * send() returns. Settings and the audio device decide whether some events pass at all.
 */
#include "setup/SetupEventHandler.h"

#include "base/nStringVariant.h"
#include "event/BluetoothEvent.h"
#include "event/CallEvent.h"
#include "event/MouseEvent.h"
#include "event/NfcEvent.h"
#include "event/Router.h"
#include "event/SensorEvent.h"
#include "event/SmartCardEvent.h"
#include "event/StringCommandDispatcher.h"
#include "setup/PageFixture.h"

#include <gtest/gtest.h>

namespace {

// The master's side of port 1: each custom event as one line.
class EventRecorder : public Router {
public:
    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override
    {
        // The line reads port:address:event:flag:value1,value2,value3:text. A null text is written
        // as "-", so it can be told from an empty one, which leaves nothing after the last colon.
        lines.push_back(std::to_string(port) + ":" + std::to_string(address) + ":" + std::to_string(eventId) + ":"
            + std::to_string(flag) + ":" + std::to_string(value1) + "," + std::to_string(value2) + ","
            + std::to_string(value3) + ":" + (text ? std::string(text->view()) : std::string("-")));
        // Sizes are kept apart from the lines so that long texts can be checked by length; an
        // event without text adds no entry.
        if (text)
            pieces.push_back(text->view().size());
        return 0;
    }
    std::vector<std::string> lines;
    std::vector<size_t> pieces;
};

// The pages the handler feeds, writing down what they get.
class PageRecorder : public SetupPageManager {
public:
    explicit PageRecorder(SetupRecord& record)
        : m_record(record)
    {
    }
    void userActivity() override { m_record.add("activity"); }
    void setMotionValue(uint16_t value) override { m_record.add("motion " + std::to_string(value)); }
    void motionDetected() override { m_record.add("motionDetected"); }
    void showNfcTag(const char* text) override { m_record.add(std::string("nfc ") + text); }
    void setReaderStatus(bool present, const char* name) override
    {
        // Null and empty names stay distinct here as well: null is written as "-".
        m_record.add("reader " + std::to_string(present) + " " + (name ? name : "-"));
    }
    void setCardStatus(bool present, const char* text) override
    {
        m_record.add("card " + std::to_string(present) + " " + (text ? text : "-"));
    }
    void setHeadsetCallState(int state) override { m_record.add("call " + std::to_string(state)); }

private:
    SetupRecord& m_record;
};

class SetupEventHandlerPage : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        dispatcher.registerRouter(&master, 1);
        // The four pages write into the same record, so the order of calls across pages can be
        // checked too.
        for (SetupPageId id : { SetupPageId::Sensor, SetupPageId::Nfc, SetupPageId::SmartCard, SetupPageId::Bluetooth })
            setup->pages[static_cast<size_t>(id)] = std::make_unique<PageRecorder>(record);
        // The audio device is asked for through a lambda that reads the member, so a test can
        // change it after the handler is made.
        handler = std::make_unique<SetupEventHandler>(
            *setup, settings, dispatcher, [this] { return audio; }, EventHandler::Join::Later);
    }
    void TearDown() override
    {
        // The handler goes before the things it refers to. The router is then unregistered because
        // the dispatcher, declared earlier, outlives master and would otherwise keep a pointer to
        // a destroyed object.
        handler.reset();
        dispatcher.unregisterRouter(&master, 1);
        PageFixture::TearDown();
    }
    // The event is a temporary that ends with this statement, so it is valid just for the length
    // of the call.
    void send(Event&& event) { handler->event(&event); }
    // Each kind as its poster makes it: the headset's buttons as a
    // BluetoothEvent, a call's state as the call side's CallEvent.
    void sendAs(uint32_t kind, uint32_t code, const char* text)
    {
        // A CallEvent takes a string object, so a null text becomes an empty one; a BluetoothEvent
        // gets the pointer as it is. Another kind is sent as a bare ExtendedEvent to show that it
        // is ignored.
        if (kind == ExtendedEvent::CallEvent)
            send(CallEvent(code, GfString(text ? text : ""), 0));
        else if (kind == ExtendedEvent::BluetoothEvent)
            send(BluetoothEvent(ExtendedEvent::BluetoothEvent, code, text));
        else
            send(ExtendedEvent(Event::Extended, kind));
    }

    StringCommandDispatcher dispatcher;
    EventRecorder master;
    int audio = SetupEventHandler::c_audioBluetooth;
    std::unique_ptr<SetupEventHandler> handler;
};

TEST_F(SetupEventHandlerPage, RealiseNarrowsTheMask)
{
    handler->realize();
    // The whole mask is compared, so an event kind added or dropped in realize() shows up here.
    EXPECT_EQ(handler->getEventMask(), 0x58803842u);
}

TEST_F(SetupEventHandlerPage, AnNfcIdentifierIsShownAndRaisedAsHex)
{
    settings.setNfcEnable(1);
    const uint8_t uid[] = { 0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6 };
    send(NfcEvent(Event::Nfc, 2, 0, uid, sizeof uid));
    EXPECT_TRUE(has("nfc ISO 14443A Tag UID: 04A1B2C3D4E5F6"));
    // Each byte becomes two upper-case digits with its leading zero kept (0x04 gives "04"). The
    // three values are the two numbers of the event and the count of bytes, 7, not the 14 digits.
    EXPECT_EQ(master.lines, (Lines { "1:1:700:0:2,0,7:04A1B2C3D4E5F6" }));
}

TEST_F(SetupEventHandlerPage, NfcTagsAreIgnoredWhileNfcIsOff)
{
    settings.setNfcEnable(0);
    const uint8_t uid[] = { 0x01 };
    send(NfcEvent(Event::Nfc, 1, 1, uid, sizeof uid));
    // While NFC is off neither the master nor the page hears of the tag.
    EXPECT_TRUE(master.lines.empty());
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(SetupEventHandlerPage, ALongTagIsCutToTheTextBufferAndCountedAsFormatted)
{
    settings.setNfcEnable(1);
    std::vector<uint8_t> data(300, 0xAB);
    send(NfcEvent(Event::Nfc, 1, 1, data.data(), static_cast<uint32_t>(data.size())));
    ASSERT_EQ(master.lines.size(), 1u);
    const std::string prefix = "ISO 15693 Tag Data: ";
    // What is left of the buffer after the closing null and the 20 characters of the prefix,
    // halved because a byte takes two digits; an odd character left over stays unused. The master
    // is told this number of bytes, not the 300 that arrived.
    const size_t fit = (SetupEventHandler::c_nfcTextSize - 1 - prefix.size()) / 2;
    EXPECT_NE(master.lines[0].find(":1,1," + std::to_string(fit) + ":"), std::string::npos) << master.lines[0];
    EXPECT_EQ(master.pieces[0], fit * 2);
}

TEST_F(SetupEventHandlerPage, ALongCardTextGoesInPiecesOf1024)
{
    send(SmartCardEvent(Event::SmartCard, SmartCardEvent::CardFound, std::string(2500, 'C').c_str()));
    ASSERT_EQ(master.lines.size(), 3u);
    // 2500 = 1024 + 1024 + 452. In the lines below the first value is the piece number from 1, the
    // second the number of pieces and the third the full length, so the receiver can tell when it
    // has the whole text.
    EXPECT_EQ(master.pieces, (std::vector<size_t> { 1024, 1024, 452 }));
    EXPECT_EQ(master.lines[0].substr(0, 22), "1:0:710:1:1,3,2500:CCC");
    EXPECT_EQ(master.lines[2].substr(0, 22), "1:0:710:1:3,3,2500:CCC");
    // The page gets the first and last 20 characters joined by "...", not the pieces.
    EXPECT_TRUE(has("card 1 " + std::string(20, 'C') + "..." + std::string(20, 'C')));
}

TEST_F(SetupEventHandlerPage, AnEmptyReaderNameStillRaisesOneEmptyPiece)
{
    send(SmartCardEvent(Event::SmartCard, SmartCardEvent::ReaderFound, ""));
    // An empty text still counts as piece 1 of 1 with length 0, so the master learns that a reader
    // came even without a name.
    EXPECT_EQ(master.lines, (Lines { "1:0:711:1:1,1,0:" }));
    send(SmartCardEvent(Event::SmartCard, SmartCardEvent::ReaderRemoved, nullptr));
    // For the master a null name is the same as an empty one, while the page is passed the null
    // itself.
    EXPECT_EQ(master.lines.back(), "1:0:711:0:1,1,0:");
    EXPECT_TRUE(has("reader 0 -"));
}

struct CardRow {
    const char* name;
    const char* text;
    const char* shown;
};

class SetupEventHandlerCards : public SetupEventHandlerPage, public ::testing::WithParamInterface<CardRow> { };

TEST_P(SetupEventHandlerCards, TheCardPageGetsHeadAndTailOrTheWholeText)
{
    send(SmartCardEvent(Event::SmartCard, SmartCardEvent::CardFound, GetParam().text));
    EXPECT_TRUE(has(std::string("card 1 ") + GetParam().shown)) << testing::PrintToString(record.lines());
}

// Nineteen characters pass whole; of the 44 the four dashes in the middle give way to three dots.
INSTANTIATE_TEST_SUITE_P(Texts, SetupEventHandlerCards,
    ::testing::Values(CardRow { "Empty", "", "" }, CardRow { "Short", "3B8F80", "3B8F80" },
        CardRow { "NineteenCharacters", "0123456789ABCDEFGHI", "0123456789ABCDEFGHI" },
        CardRow { "FortyFour", "0123456789ABCDEFGHIJ----0123456789abcdefghij",
            "0123456789ABCDEFGHIJ...0123456789abcdefghij" }),
    [](const ::testing::TestParamInfo<CardRow>& row) { return std::string(row.param.name); });

struct BluetoothRow {
    const char* name;
    uint32_t kind;
    uint32_t code;
    const char* text;
    const char* expected;
};

class SetupEventHandlerBluetooth : public SetupEventHandlerPage, public ::testing::WithParamInterface<BluetoothRow> { };

TEST_P(SetupEventHandlerBluetooth, CodesMapToTheMasterAndTheHeadset)
{
    sendAs(GetParam().kind, GetParam().code, GetParam().text);
    // Lines for the master and calls to the headset page go into one list, so a row also proves
    // that the other side stayed silent. The prefix that with() cuts off is put back to tell them
    // apart.
    std::vector<std::string> seen = master.lines;
    for (const std::string& line : record.with("call "))
        seen.push_back("call " + line);
    const std::string expected = GetParam().expected;
    // An empty expectation means that nothing at all was sent.
    EXPECT_EQ(seen, expected.empty() ? Lines {} : Lines { expected });
}

// Audio codes 1, 2 and 16 become flags 1, 2 and 4, and another code, such as 5, becomes 0. Call
// code 64 is decided by its text, which is compared with regard to case: "connected" does nothing.
INSTANTIATE_TEST_SUITE_P(Codes, SetupEventHandlerBluetooth,
    ::testing::Values(BluetoothRow { "AudioOne", ExtendedEvent::BluetoothEvent, 1, nullptr, "1:0:790:1:0,0,0:-" },
        BluetoothRow { "AudioTwo", ExtendedEvent::BluetoothEvent, 2, nullptr, "1:0:790:2:0,0,0:-" },
        BluetoothRow { "AudioSixteenIsFour", ExtendedEvent::BluetoothEvent, 16, nullptr, "1:0:790:4:0,0,0:-" },
        BluetoothRow { "AudioOtherIsZero", ExtendedEvent::BluetoothEvent, 5, nullptr, "1:0:790:0:0,0,0:-" },
        BluetoothRow { "CallEight", ExtendedEvent::CallEvent, 8, nullptr, "call 2" },
        BluetoothRow { "CallFour", ExtendedEvent::CallEvent, 4, nullptr, "call 3" },
        BluetoothRow { "CallSixteen", ExtendedEvent::CallEvent, 16, nullptr, "call 0" },
        BluetoothRow { "CallThirtyTwo", ExtendedEvent::CallEvent, 32, nullptr, "call 1" },
        BluetoothRow { "LinkConnected", ExtendedEvent::CallEvent, 64, "CONNECTED", "call 3" },
        BluetoothRow { "LinkDisconnected", ExtendedEvent::CallEvent, 64, "DISCONNECTED", "call 2" },
        BluetoothRow { "LinkLowerCaseIsNothing", ExtendedEvent::CallEvent, 64, "connected", "" },
        BluetoothRow { "UnknownKind", ExtendedEvent::MediaEvent, 1, nullptr, "" }),
    [](const ::testing::TestParamInfo<BluetoothRow>& row) { return std::string(row.param.name); });

TEST_F(SetupEventHandlerPage, BluetoothEventsNeedTheBluetoothAudioDevice)
{
    // With another audio device selected, both the headset's buttons and the call states are
    // dropped.
    audio = 1;
    send(BluetoothEvent(ExtendedEvent::BluetoothEvent, 2));
    send(CallEvent(CallEvent::c_audioStarted, GfString(), 0));
    EXPECT_TRUE(master.lines.empty());
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(SetupEventHandlerPage, TouchesAndMotionReachTheSensorPage)
{
    send(MouseEvent(Event::TouchPress, EventPoint {}, 0));
    send(SensorEvent(Event::MotionSensor, 40, 1));
    // One sensor event makes two calls, first the value and then the detection; the exact list
    // also checks that order.
    EXPECT_EQ(record.lines(), (Lines { "activity", "motion 40", "motionDetected" }));
}

} // namespace
