/*
 * Sorts the loop's events by type and turns each into calls on a setup page, a custom event sent
 * through raise(), or both. event() deals with touches, sensors and position itself and hands
 * extended, NFC and smart-card events to their own methods. The page is looked up again for every
 * event and may be missing; for tags and cards a missing page also stops the custom event.
 * Bluetooth and call events count only while Bluetooth is the current audio device. Nothing about
 * an event is remembered between calls.
 */
#include "setup/SetupEventHandler.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "event/BluetoothEvent.h"
#include "event/CallEvent.h"
#include "event/NfcEvent.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"
#include "event/SmartCardEvent.h"
#include "event/StringCommandDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupPageId.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The result can be null, so the two beep callers test it before use.
PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

} // namespace

// The owner, settings and dispatcher are kept as references and must outlive this object. The
// audio query is called without a test for emptiness, and calling an empty std::function throws,
// so a real function has to be passed.
SetupEventHandler::SetupEventHandler(
    Setup& owner, LocalInfo& settings, StringCommandDispatcher& dispatcher, std::function<int()> audioDevice, Join join)
    : EventHandler(join)
    , m_owner(owner)
    , m_localInfo(settings)
    , m_dispatcher(dispatcher)
    , m_audioDevice(std::move(audioDevice))
{
}

// Null when the owner has no such page; callers test the result before using it.
SetupPageManager* SetupEventHandler::page(int id)
{
    return m_owner.getSetupPage(static_cast<SetupPageId>(id));
}

GfString SetupEventHandler::cardSummary(const GfString& text)
{
    // The head-and-tail form needs 20 characters; a shorter text is shown
    // as it is.
    if (text.size() < c_cardShown)
        return text;
    // A text of 45 characters gives characters 0 to 19, the dots and characters 25 to 44, 43
    // characters in all.
    return text.substr(0, c_cardShown) + "..." + text.substr(text.size() - c_cardShown);
}

// Common exit for custom events: port and text form are settled here, and the meaning of a, b and
// c is up to the caller. A null text sends no string argument, while a text of length 0 still
// sends an empty one, as a removed card without text does.
void SetupEventHandler::raise(
    uint16_t second, uint16_t id, uint16_t value, int32_t a, int32_t b, int32_t c, const char* text, size_t length)
{
    if (text == nullptr) {
        m_dispatcher.sendCustomEvent(c_eventPort, second, id, value, a, b, c, nullptr);
        return;
    }
    // The length is given explicitly because a piece of a card's text lies in the middle of a
    // longer string and has no terminator of its own.
    nStringVariant piece(1);
    piece.assign(text, length);
    m_dispatcher.sendCustomEvent(c_eventPort, second, id, value, a, b, c, &piece);
}

void SetupEventHandler::event(Event* event)
{
    if (event == nullptr)
        return;
    // Fetched before the switch because the touch, light, motion, button and position cases share
    // it. Without a sensor page those events are dropped, but the other cases still run.
    SetupPageManager* sensor = page(static_cast<int>(SetupPageId::Sensor));
    // The type alone decides which class the event is cast to, with no check at run time, so a
    // type must always arrive with its matching class.
    switch (event->getType()) {
    case Event::MousePress:
    case Event::TouchPress:
        if (sensor)
            sensor->userActivity();
        break;
    case Event::LightSensor:
        if (sensor) {
            auto* e = static_cast<SensorEvent*>(event);
            sensor->setLightValue(e->getValue(), e->getSecondValue());
        }
        break;
    case Event::MotionSensor:
        if (sensor) {
            auto* e = static_cast<SensorEvent*>(event);
            // The value is stored first, so the page already holds the new reading when
            // motionDetected() runs. Only a second value of exactly 1 counts as detected motion.
            sensor->setMotionValue(e->getValue());
            if (e->getSecondValue() == 1)
                sensor->motionDetected();
        }
        break;
    case Event::SensorButton:
        if (sensor)
            sensor->setButtonStatus(static_cast<SensorEvent*>(event)->getValue());
        break;
    case Event::Position:
        if (sensor)
            sensor->setPositionFlippedUp(static_cast<PositionEvent*>(event)->getFlippedUp() != 0);
        break;
    case Event::Extended:
        extendedEvent(event);
        break;
    case Event::Nfc:
        nfcEvent(event);
        break;
    case Event::SmartCard:
        smartCardEvent(event);
        break;
    default:
        break;
    }
}

void SetupEventHandler::extendedEvent(Event* event)
{
    auto* extended = static_cast<ExtendedEvent*>(event);
    const uint32_t kind = extended->getExtendedType();
    // Unknown kinds are logged and left here, before the audio device is queried and before any
    // cast to a class they may not have.
    if (kind != ExtendedEvent::BluetoothEvent && kind != ExtendedEvent::CallEvent) {
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, Unknown extended event received: %x",
            static_cast<unsigned>(kind));
        return;
    }
    if (m_audioDevice() != c_audioBluetooth)
        return;
    if (kind == ExtendedEvent::BluetoothEvent) {
        const uint32_t code = static_cast<BluetoothEvent*>(event)->getCode();
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, Bluetooth event received: %x", code);
        // Codes 1 and 2 pass through and 16 becomes 4. Any other code keeps 0 and is logged as a
        // warning, yet event 790 is still raised with that 0.
        uint16_t value = 0;
        if (code == 1 || code == 2)
            value = static_cast<uint16_t>(code);
        else if (code == 16)
            value = 4;
        else
            log()->Log(
                LogCat::Setup, LogLevel::Warn, "SetupEventHandler::event, Unknown Bluetooth event received: %x", code);
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, Send custom Bluetooth Event: %x", value);
        raise(0, 790, value, 0, 0, 0, nullptr, 0);
        return;
    }
    // A call's state comes from the call side as its own event class.
    auto* call = static_cast<CallEvent*>(event);
    const uint32_t code = call->getState();
    // A call changes only the Bluetooth page and raises no custom event, so without the page there
    // is nothing left to do.
    SetupPageManager* bluetooth = page(static_cast<int>(SetupPageId::Bluetooth));
    if (bluetooth == nullptr)
        return;
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, CallEvent event received: %x", code);
    switch (code) {
    case 2:
    case 8:
        bluetooth->setHeadsetCallState(2);
        break;
    case 4:
        bluetooth->setHeadsetCallState(3);
        break;
    case 16:
        bluetooth->setHeadsetCallState(0);
        break;
    case 32:
        bluetooth->setHeadsetCallState(1);
        break;
    // Here the code does not settle the state; the event's text does. With any other text the page
    // keeps the state it had.
    case 64:
        if (call->getText() == "DISCONNECTED")
            bluetooth->setHeadsetCallState(2);
        else if (call->getText() == "CONNECTED")
            bluetooth->setHeadsetCallState(3);
        break;
    default:
        log()->Log(
            LogCat::Setup, LogLevel::Warn, "SetupEventHandler::event, Unknown CallEvent event received: %x", code);
        break;
    }
}

void SetupEventHandler::nfcEvent(Event* event)
{
    SetupPageManager* nfc = page(static_cast<int>(SetupPageId::Nfc));
    // With NFC switched off in the settings the tag is dropped entirely: no display, no beep and
    // no event 700.
    if (m_localInfo.get(&LocalRecord::nfcEnable) == 0 || nfc == nullptr)
        return;
    auto* tag = static_cast<NfcEvent*>(event);
    static constexpr const char* c_typeNames[] = { "", "ISO 15693", "ISO 14443A", "ISO 14443B", "FeliCa" };
    // Used as an index into the names only from 1 to 4; 0 and anything above 4 read "Unknown". The
    // raw number still goes out with the event.
    const uint32_t type = tag->getFirst();
    const bool data = tag->getSource() != 0;
    char text[c_nfcTextSize];
    // The returned length marks where the hexadecimal part begins. The page shows the whole text,
    // the custom event only what follows the prefix.
    int prefix = std::snprintf(text, sizeof text, "%s Tag %s: ", type >= 1 && type <= 4 ? c_typeNames[type] : "Unknown",
        data ? "Data" : "UID");
    if (prefix < 0)
        return;
    size_t used = static_cast<size_t>(prefix);
    uint32_t formatted = 0;
    // Take a 21-character prefix such as "ISO 14443A Tag Data: ": the loop takes up to 245 bytes,
    // the last pair fills positions 509 and 510, and the terminator sits at 511. Longer tags are
    // cut at a whole byte.
    const uint8_t* bytes = tag->getData();
    // Two characters a byte, and the terminator, within the buffer.
    while (formatted < tag->getLength() && used + 2 < sizeof text) {
        std::snprintf(text + used, sizeof text - used, "%02X", bytes[formatted]);
        used += 2;
        ++formatted;
    }
    nfc->showNfcTag(text);
    PHAL* phal = platform();
    if (m_localInfo.get(&LocalRecord::nfcTagReadBeep) != 0 && phal)
        phal->playNfcTagReadBeep();
    // The count sent is that of the bytes written, not the tag's own length, so it stays half the
    // length of the text even when a long tag was cut.
    raise(1, 700, 0, static_cast<int32_t>(type), data ? 1 : 0, static_cast<int32_t>(formatted), text + prefix,
        used - static_cast<size_t>(prefix));
}

void SetupEventHandler::smartCardEvent(Event* event)
{
    SetupPageManager* card = page(static_cast<int>(SetupPageId::SmartCard));
    if (card == nullptr)
        return;
    auto* e = static_cast<SmartCardEvent*>(event);
    // One text serves the page, the log and the pieces below, which point into it; it must stay
    // unchanged until the loop ends.
    const GfString text = e->getText();
    // The cases choose the event id, and the insert cases set the value to 1; the removal cases
    // leave it at 0.
    uint16_t id = 0;
    uint16_t value = 0;
    switch (e->getCode()) {
    case SmartCardEvent::ReaderFound:
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, cSmartCardReaderInsert, reader name=%s",
            text.c_str());
        card->setReaderStatus(true, text.c_str());
        id = 711;
        value = 1;
        break;
    case SmartCardEvent::ReaderRemoved:
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, cSmartCardReaderRemove");
        card->setReaderStatus(false, nullptr);
        id = 711;
        break;
    case SmartCardEvent::CardFound: {
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, cSmartCardInsert");
        PHAL* phal = platform();
        if (m_localInfo.get(&LocalRecord::smartCardReadBeep) != 0 && phal)
            phal->playSmartCardReadBeep();
        // The page gets only the shortened text, whereas the custom events below carry all of it.
        card->setCardStatus(true, cardSummary(text).c_str());
        id = 710;
        value = 1;
        break;
    }
    case SmartCardEvent::CardRemoved:
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupEventHandler::event, cSmartCardRemove");
        card->setCardStatus(false, nullptr);
        id = 710;
        break;
    default:
        break;
    }
    const size_t total = text.size();
    // Rounds up, so 2500 characters make three pieces of 1024, 1024 and 452, and exactly 1024 make
    // one. An empty text still counts as one piece, otherwise a removal without text would never
    // be raised.
    const size_t pieces = total == 0 ? 1 : (total + c_cardPiece - 1) / c_cardPiece;
    for (size_t i = 0; i < pieces; ++i) {
        const size_t start = i * c_cardPiece;
        const size_t length = std::min(c_cardPiece, total - start);
        // Every piece carries its number, the number of pieces and the full length, so a receiver
        // can tell when it has the whole text.
        raise(0, id, value, static_cast<int32_t>(i + 1), static_cast<int32_t>(pieces), static_cast<int32_t>(total),
            text.c_str() + start, length);
        // Logs the position of the piece only, not the card's text.
        log()->Log(LogCat::Setup, LogLevel::Diag,
            "SetupEventHandler::event, cardString[%d of %d]=", static_cast<int>(i + 1), static_cast<int>(pieces));
    }
}
