// The events the microcontroller's handlers posted, as comparable rows.
#pragma once

#include "core/App.h"
#include "event/IrEvent.h"
#include "event/NfcEvent.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns the application's queued events into plain rows that a test can compare with a literal
// list. takePosted drains the queue and fills a row from each event; what a and b hold depends on
// the event's class, and data is filled for NFC events only. The stream operator prints rows when
// a comparison fails.
struct Posted {
    uint32_t type;
    int a;
    int b;
    std::string data = {};
    bool operator==(const Posted&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Posted& p)
{
    return out << std::hex << "0x" << p.type << std::dec << "(" << p.a << "," << p.b << ",\"" << p.data << "\")";
}

// Waits (bounded) for count events, then a quiet time for any beyond.
[[maybe_unused]] std::vector<Posted> takePosted(App& app, size_t count,
    std::chrono::milliseconds deadline = std::chrono::seconds(10),
    std::chrono::milliseconds quiet = std::chrono::milliseconds(200))
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + deadline;
    while (app.queuedEventCount() < static_cast<int>(count) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // This pause is taken even when the count was reached, so a surplus event becomes an extra row
    // and fails the comparison. After a timeout, whatever did arrive is returned.
    std::this_thread::sleep_for(quiet);
    std::vector<Posted> out;
    while (app.queuedEventCount() > 0) {
        Event* event = app.getNextEvent();
        // An infrared event packs port and channel into one number: port 2, channel 38 gives 2038.
        // Unlisted classes keep their type with -1 in both fields.
        if (auto* s = dynamic_cast<SensorEvent*>(event))
            out.push_back({ s->getType(), s->getValue(), s->getSecondValue() });
        else if (auto* ir = dynamic_cast<IrEvent*>(event))
            out.push_back({ ir->getType(), ir->getPort() * 1000 + ir->getChannel(), ir->getState() });
        else if (auto* pos = dynamic_cast<PositionEvent*>(event))
            out.push_back({ pos->getType(), pos->getId(), pos->getFlippedUp() });
        else if (auto* nfc = dynamic_cast<NfcEvent*>(event))
            out.push_back({ nfc->getType(), static_cast<int>(nfc->getFirst()), static_cast<int>(nfc->getSource()),
                std::string(reinterpret_cast<const char*>(nfc->getData()), nfc->getLength()) });
        else if (event)
            out.push_back({ event->getType(), -1, -1 });
        delete event;
    }
    return out;
}

} // namespace
