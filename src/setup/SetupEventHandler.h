// The setup pages' share of the event loop: touches (user activity), the
// light, motion and setup-button sensors, the panel's position, NFC tags,
// smart cards, Bluetooth and call events. Each goes to the page that shows it
// (sensor, NFC, smart card, Bluetooth); tags, cards and the Bluetooth audio
// state are also raised to the master as custom events on port 1:
//   700 NFC tag read, the tag's bytes in hexadecimal;
//   710 card inserted / removed, 711 reader attached / removed, the text in
//       pieces of at most 1024 characters numbered from 1;
//   790 Bluetooth audio state 1, 2 or 4 (0 for any other code).
// Everything runs on the "EventLoop" thread.
#pragma once

#include "base/GfString.h"
#include "event/EventHandler.h"
#include "setup/SetupPageManager.h"

#include <cstdint>
#include <functional>

class LocalInfo;
class Setup;
class StringCommandDispatcher;

class SetupEventHandler : public SetupPageManager, public EventHandler {
public:
    static constexpr uint32_t c_eventMask = 0x58803842;
    static constexpr uint16_t c_eventPort = 1;
    static constexpr size_t c_nfcTextSize = 512;
    static constexpr size_t c_cardPiece = 1024;
    // The head and tail of a card's text the smart-card page shows.
    static constexpr size_t c_cardShown = 20;
    static constexpr int c_audioBluetooth = 3;

    // The events are raised to the master through the dispatcher; the audio
    // query answers the current audio device.
    SetupEventHandler(Setup& owner, LocalInfo& settings, StringCommandDispatcher& dispatcher,
        std::function<int()> audioDevice, Join join = Join::Now);

    void realize() override { setEventMask(c_eventMask); }
    void event(Event* event) override;

    // The text the smart-card page shows of a card: the first and the last 20
    // characters around "..."; a text shorter than 20 whole.
    static GfString cardSummary(const GfString& text);

private:
    void extendedEvent(Event* event);
    void nfcEvent(Event* event);
    void smartCardEvent(Event* event);
    void raise(
        uint16_t second, uint16_t id, uint16_t value, int32_t a, int32_t b, int32_t c, const char* text, size_t length);
    SetupPageManager* page(int id);

    Setup& m_owner;
    LocalInfo& m_localInfo;
    StringCommandDispatcher& m_dispatcher;
    std::function<int()> m_audioDevice;
};
