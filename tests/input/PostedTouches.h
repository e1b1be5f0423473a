// The touch events a handler posted to the application, as comparable rows.
#pragma once

#include "core/App.h"
#include "event/MouseEvent.h"

#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

namespace {

struct Posted {
    Event::EventType type;
    EventPoint point;
    uint32_t buttons;
    bool operator==(const Posted&) const = default;
};

[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Posted& p)
{
    return out << std::hex << "0x" << p.type << std::dec << "(" << p.point.x << "," << p.point.y << "," << p.point.z
               << ") b" << p.buttons;
}

constexpr Event::EventType P = Event::TouchPress, M = Event::TouchMove, R = Event::TouchRelease;

// Waits (bounded) until count events are queued, then on until none has come
// for the quiet time, so that events beyond the count (or any at all where
// none may come) are seen too; then takes them all.
[[maybe_unused]] std::vector<Posted> takePosted(App& app, size_t count,
    std::chrono::milliseconds deadline = std::chrono::seconds(10),
    std::chrono::milliseconds quiet = std::chrono::milliseconds(300))
{
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + deadline;
    while (app.queuedEventCount() < static_cast<int>(count) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int seen = app.queuedEventCount();
    for (auto lastChange = Clock::now(); Clock::now() - lastChange < quiet && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (int now = app.queuedEventCount(); now != seen) {
            seen = now;
            lastChange = Clock::now();
        }
    }
    std::vector<Posted> out;
    while (app.queuedEventCount() > 0) {
        Event* event = app.getNextEvent();
        if (auto* mouse = dynamic_cast<MouseEvent*>(event))
            out.push_back({ mouse->getType(), mouse->getPoint(), mouse->getButtons() });
        delete event;
    }
    return out;
}

} // namespace
