// Recognises simple gestures drawn on the touch screen: straight strokes up,
// down, right and left, clockwise and counter-clockwise circles, a double
// tap, and two-finger strokes in the four directions. Strokes long enough to
// be lines or circles go to the gesture network; a straight line the network
// misses is caught by a geometric test. A recognised gesture is posted as the
// press and release of the external button the gesture table names and,
// when reporting is on, sent to the master as a custom event.
//
// Threads: processTouch and reset run on "EventLoop", setReportMode on the
// command parser (an atomic flag), timerDone on the fast timer thread (it
// only clears an atomic flag).
#pragma once

#include "base/TimerInterface.h"
#include "event/EventPoint.h"
#include "input/GestureNet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Event;
class MouseEvent;

struct GestureTableRow {
    uint8_t button;
    const char* name;
};
extern const GestureTableRow GestureTable[12];

class Gesture : public TimerInterface {
public:
    static constexpr int c_contactTimerId = 4444;
    static constexpr uint32_t c_contactMs = 100;
    static constexpr int c_noGesture = 12;
    static constexpr int c_maxPoints = 50;
    static constexpr int c_netPoints = 9;
    static constexpr int64_t c_doubleTapMs = 760;
    static constexpr double c_contactDistance = 200.0;
    enum State : uint32_t { NoNet = 0, Ready = 1, Stroke = 2 };

    using Poster = std::function<void(Event*)>;
    // port, address, event id, flag, the three values.
    using Reporter = std::function<void(uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t, int32_t)>;
    using Clock = std::function<int64_t()>;

    // minLength: the platform's shortest stroke; net: the classifier (null:
    // the gesture network of the weights file); screenHeight 0: the
    // platform's touch resolution; timers: the manager of its timers.
    Gesture(uint16_t minLength, std::unique_ptr<GestureNet> net, int screenHeight, TimerManager& timers);
    ~Gesture() override;

    // Where the external-button events, the master reports and the time come
    // from (tests); the application, the string dispatcher and the program's
    // clock by default.
    void setPoster(Poster poster) { m_post = std::move(poster); }
    void setReporter(Reporter reporter) { m_report = std::move(reporter); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    void processTouch(const MouseEvent& event);
    void reset();
    // "^GCE": "on", "ON" or "1" turn the report on, anything else off.
    void setReportMode(const char* text);
    bool reportsToMaster() const { return m_reportOn.load(); }
    uint32_t getState() const { return m_state; }
    void timerDone(int id) override;

    // The stroke reduced to at most n points: the closest pair of
    // consecutive points, neither of them the first or the last, merges.
    static void reduce(std::vector<EventPoint>& stroke, std::size_t n);
    static double pathLength(const std::vector<EventPoint>& stroke);

private:
    void recognise();
    int recognizeGesture(uint32_t& value);
    int tryDoubleTap(uint32_t& value);
    int tryBestLine();
    int speedClass(int code, uint32_t value) const;
    void submit(int code);
    void post(Event* event);
    int64_t now() const;
    int screenHeight();

    std::unique_ptr<GestureNet> m_net;
    std::vector<EventPoint> m_stroke;
    std::vector<EventPoint> m_contacts;
    std::atomic<bool> m_collecting { false };
    int m_screenHeight = 0;
    uint16_t m_minLength;
    uint16_t m_lineLength;
    EventPoint m_press;
    EventPoint m_release;
    double m_total = 0;
    EventPoint m_previousPress;
    EventPoint m_previousRelease;
    double m_previousTotal = 0;
    int64_t m_pressTime = 0;
    int64_t m_releaseTime = 0;
    int64_t m_previousPressTime = 0;
    uint32_t m_state = NoNet;
    std::atomic<bool> m_reportOn { true };
    Poster m_post;
    Reporter m_report;
    Clock m_clock;
};
