// The interactive touch calibration on the system page "__calibrate". The
// user touches the lit targets in turn (top left; with three points the top
// right; bottom right) and then once more to confirm; each sample is the raw
// point of a release, so a touch held on a target counts once. The
// confirmation maps the samples onto the targets' centres (in touch
// orientation) and saves the record. A set that collapses an axis is refused
// and the targets start again, so a careless touch never replaces a good
// record. 15 s without reports, a missing target button or a cancel end the
// run without computing.
//
// While it runs the handler is in its calibrating mode: reports come here
// instead of becoming events, and the previous mode comes back at the end.
//
// Threads: start and cancel come from the command parser or the setup pages,
// samples from the touch thread, the countdown from the slow timer thread.
// One mutex guards the run; the host and the handler are called without it.
#pragma once

#include "base/TimerInterface.h"
#include "event/EventPoint.h"
#include "input/CalibrationHost.h"

#include <array>
#include <atomic>
#include <mutex>

class CalibratedTouchHandler;

class CalibrationProcedure : public TimerInterface {
public:
    static constexpr const char* c_page = "__calibrate";
    static constexpr const char* c_adjustPage = "__calibrateAdjust";
    static constexpr const char* c_lostPage = "__lostCalibrationWarning";
    static constexpr uint16_t c_topLeft = 81;
    static constexpr uint16_t c_bottomRight = 82;
    static constexpr uint16_t c_topRight = 309;
    static constexpr uint32_t c_textAddress = 160;
    static constexpr int c_countdownSeconds = 15;
    static constexpr int c_countdownTimer = 0;

    explicit CalibrationProcedure(CalibratedTouchHandler& handler, TimerManager& timers = programTimers());
    ~CalibrationProcedure() override;

    // Shows the page with the top-left target lit and takes the reports.
    void start();
    // Only while running; success computes and saves first.
    void end(bool success);
    // A report while running; false when it was not taken.
    bool addSample(const EventPoint& raw, bool pressed);
    void showLostCalibrationWarning(bool pushPrevious);
    void showAdjust();

    // Every report puts the idle countdown back.
    void touched() { m_countdown.store(c_countdownSeconds); }
    int countdown() const { return m_countdown.load(); }
    // One second of the countdown; reaching 0 abandons the run.
    void timerDone(int id) override;

    bool running() const;
    // A press seen and its release not yet: the release still comes here.
    bool touching() const;

    // The program's host: the one installed, or the default.
    static CalibrationHost& host() { return *CalibrationHost::program(); }

private:
    enum class Step { Ignore, Wait, Next, Confirm, Finish };
    struct Targets {
        EventPoint topLeft, bottomRight, topRight;
        bool threePoint = false;
    };

    // The targets on the page; false ends the sample (abort says how).
    bool findTargets(Targets& targets, bool& abort);
    void showTargets();
    void instruction(const char* text);

    CalibratedTouchHandler& m_handler;
    std::atomic<int> m_countdown { c_countdownSeconds };
    mutable std::mutex m_mutex;
    bool m_running = false;
    bool m_touching = false;
    bool m_sleepHeld = false;
    int m_savedMode = 0;
    bool m_modeSaved = false;
    // Counts starts, so that an end knows whether a new run began meanwhile.
    uint32_t m_generation = 0;
    int m_samples = 0;
    // Index 0 top left, 2 bottom right, 3 top right.
    std::array<EventPoint, 5> m_raw {};
    std::array<EventPoint, 5> m_target {};
    bool m_threePoint = false;
};
