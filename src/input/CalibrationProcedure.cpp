/*
 * Runs the touch calibration as a state machine driven by touch reports and a timer. start shows
 * the page, puts the handler in its calibrating mode and begins the countdown; addSample then
 * stores raw points and moves the light from target to target, and end computes, or abandons, and
 * puts page and mode back. m_mutex guards the fields of the run, and is let go around the page
 * lookups and the computation. m_generation bridges those gaps: an end that a new start has
 * overtaken leaves the new run alone.
 */
#include "input/CalibrationProcedure.h"

#include "base/Logger.h"
#include "input/CalibratedTouchHandler.h"

#include <string>

namespace {

constexpr const char* c_touchTargets = "Touch each target in turn to calibrate";
constexpr const char* c_successful = "Calibration Successful. Touch to continue";

Logger* logger()
{
    return Logger::Instance();
}

} // namespace

CalibrationProcedure::CalibrationProcedure(CalibratedTouchHandler& handler, TimerManager& timers)
    : TimerInterface(timers)
    , m_handler(handler)
{
}

CalibrationProcedure::~CalibrationProcedure()
{
    // The countdown stops while the members that timerDone uses still exist; the base destructor
    // runs after they are gone.
    timerStopAll();
}

bool CalibrationProcedure::running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool CalibrationProcedure::touching() const
{
    std::lock_guard lock(m_mutex);
    // Both flags are needed: a run that the countdown ends under a held finger leaves m_touching
    // set.
    return m_running && m_touching;
}

void CalibrationProcedure::instruction(const char* text)
{
    // The text goes last, after address and state, so "Hello" is sent as "^TXT-160,1.2,Hello".
    host().command(GfString(("^TXT-" + std::to_string(c_textAddress) + ",1.2," + text).c_str()));
}

void CalibrationProcedure::showTargets()
{
    instruction(c_touchTargets);
}

void CalibrationProcedure::start()
{
    const bool calibrated = m_handler.isCalibrated();
    showTargets();
    host().flipToPage(GfString(c_page), calibrated);
    bool hold = false;
    {
        std::lock_guard lock(m_mutex);
        hold = !m_sleepHeld;
        m_sleepHeld = true;
    }
    // One hold for as long as calibrations run or the warning stays up: a
    // second start must not take a hold that nothing gives back.
    if (hold)
        host().holdSleep(true);
    host().setChannel(c_topLeft, true);
    std::lock_guard lock(m_mutex);
    // A start while one runs or ends begins again; the mode before the
    // first is the one that comes back.
    if (!m_modeSaved) {
        m_savedMode = m_handler.getMode();
        m_modeSaved = true;
    }
    m_running = true;
    m_touching = false;
    m_samples = 0;
    // An end still at work on an earlier run compares its copy of this number and then neither
    // restores the mode nor stops the timer.
    ++m_generation;
    // The mode and the timer under the lock: an end that overlaps this start
    // must not put the old mode back or stop the new countdown.
    m_handler.setMode(CalibratedTouchHandler::Calibrating);
    // Filled before the timer starts, so the first tick cannot find what is left of an earlier
    // countdown and end the run early.
    touched();
    timerStart(1000, 0, c_countdownTimer);
}

bool CalibrationProcedure::findTargets(Targets& targets, bool& abort)
{
    abort = false;
    CalibrationHost& panel = host();
    const TouchGeometry screen = m_handler.geometry();
    GfRect rect;
    switch (panel.findTarget(c_page, c_topLeft, rect)) {
    case CalibrationHost::Lookup::NoPage:
        logger()->Log(LogCat::Input, LogLevel::Warn, "Calibration: Could not find page %s: aborting", c_page);
        return false;
    case CalibrationHost::Lookup::NoButton:
        logger()->Log(LogCat::Input, LogLevel::Warn, "Calibration: Could not find top left button: aborting");
        abort = true;
        return false;
    case CalibrationHost::Lookup::Found:
        break;
    }
    targets.topLeft = screen.target(rect.left, rect.top, rect.right, rect.bottom);
    if (panel.findTarget(c_page, c_bottomRight, rect) != CalibrationHost::Lookup::Found) {
        logger()->Log(LogCat::Input, LogLevel::Warn, "Calibration: Could not find bottom right button: aborting");
        abort = true;
        return false;
    }
    targets.bottomRight = screen.target(rect.left, rect.top, rect.right, rect.bottom);
    targets.threePoint = m_handler.threePointSupported();
    if (targets.threePoint) {
        if (panel.findTarget(c_page, c_topRight, rect) == CalibrationHost::Lookup::Found) {
            // Only its raw sample counts (which axis is which), so the plain
            // centre does.
            targets.topRight = { rect.left + rect.width() / 2, rect.top + rect.height() / 2, 0 };
        } else {
            logger()->Log(LogCat::Input, LogLevel::Warn,
                "Calibration: Could not find top right button: using standard calibration");
            // Unlike the other two buttons, a missing top right one does not abort: the run goes
            // on with two points.
            targets.threePoint = false;
        }
    }
    return true;
}

bool CalibrationProcedure::addSample(const EventPoint& raw, bool pressed)
{
    // The touch that woke the panel is refused before any state changes, so it neither counts as a
    // press nor as a sample.
    if (m_handler.getTouchedOnWake())
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return false;
        if (pressed) {
            m_touching = true;
            return true;
        }
        // A release whose press came before the start (the touch that
        // started the calibration) is no sample.
        if (!m_touching)
            return false;
        m_touching = false;
    }
    logger()->Log(LogCat::Input, LogLevel::Diag, "Calibration::addSample(%d,%d)", raw.x, raw.y);

    Targets targets;
    bool abort = false;
    // The lookup runs without the lock. A missing page swallows the release without counting it,
    // so the same target is still awaited; a missing button ends the run and reports the release
    // as not taken.
    if (!findTargets(targets, abort)) {
        if (abort)
            end(false);
        return !abort;
    }

    enum class Then { Nothing, Second, Last, Confirm, Finish } then = Then::Nothing;
    bool threePoint = false;
    {
        // The run may have ended during the lookup, so m_running is tested again before the sample
        // is stored.
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return false;
        m_target[0] = targets.topLeft;
        m_target[2] = targets.bottomRight;
        m_target[3] = targets.topRight;
        // Fixed at the first sample: a change of mode halfway would put the later samples in the
        // wrong slots.
        if (m_samples == 0)
            m_threePoint = targets.threePoint;
        threePoint = m_threePoint;
        // With three points the releases fill slots 0, 3 and 2, and the fourth finishes. With two
        // they fill 0 and 2, and the third finishes.
        switch (m_samples++) {
        case 0:
            m_raw[0] = raw;
            then = Then::Second;
            break;
        case 1:
            m_raw[threePoint ? 3 : 2] = raw;
            then = threePoint ? Then::Last : Then::Confirm;
            break;
        case 2:
            // With two points this release is the confirming touch, and its position is not kept.
            if (threePoint)
                m_raw[2] = raw;
            then = threePoint ? Then::Confirm : Then::Finish;
            break;
        default:
            then = Then::Finish;
            break;
        }
    }
    CalibrationHost& panel = host();
    switch (then) {
    case Then::Second:
        panel.setChannel(c_topLeft, false);
        panel.setChannel(threePoint ? c_topRight : c_bottomRight, true);
        break;
    case Then::Last:
        panel.setChannel(c_topRight, false);
        panel.setChannel(c_bottomRight, true);
        break;
    case Then::Confirm:
        panel.setChannel(c_bottomRight, false);
        instruction(c_successful);
        break;
    case Then::Finish:
        end(true);
        break;
    case Then::Nothing:
        break;
    }
    return true;
}

// Copies the run under the lock and works on the copy, since the panel and handler calls take time
// and a new start may come between them. A successful end whose samples are refused does not end
// the run but begins its targets again.
void CalibrationProcedure::end(bool success)
{
    std::array<EventPoint, 5> raw;
    std::array<EventPoint, 5> target;
    bool threePoint = false;
    uint32_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        generation = m_generation;
        // Taken: a second end (the countdown beside the last touch) finds
        // nothing to do, and reports until the mode is back are dropped.
        m_running = false;
        raw = m_raw;
        target = m_target;
        threePoint = m_threePoint;
    }
    CalibrationHost& panel = host();
    // Whatever target is still lit goes out.
    panel.setChannel(c_topLeft, false);
    panel.setChannel(c_bottomRight, false);
    if (threePoint)
        panel.setChannel(c_topRight, false);

    if (success) {
        m_handler.setThreePoint(threePoint);
        if (!m_handler.calculateCalibration(raw[0], raw[2], raw[3], target[0], target[2])) {
            logger()->Log(LogCat::Input, LogLevel::Warn, "Calibration: the samples do not span the screen: again");
            {
                std::lock_guard lock(m_mutex);
                // A start came during the computation; the fields now belong to that run, which
                // must not be set back.
                if (generation != m_generation)
                    return;
                m_running = true;
                m_touching = false;
                // Mode, saved mode and timer are left as they are, because the same run goes on;
                // at 0 samples the choice between two and three points is made afresh.
                m_samples = 0;
            }
            showTargets();
            panel.setChannel(c_topLeft, true);
            touched();
            return;
        }
    }

    // The handler's state decides, not success: a cancelled run on a calibrated panel goes back to
    // the previous page too. Without a calibration the warning comes up and the sleep hold stays
    // until a later run ends calibrated.
    if (m_handler.isCalibrated()) {
        m_handler.setLostCalibrationShown(false);
        panel.flipToPage(GfString(), true);
        bool release = false;
        {
            std::lock_guard lock(m_mutex);
            // Read and cleared in one step, so two overlapping ends cannot both give back the
            // single hold.
            release = m_sleepHeld;
            m_sleepHeld = false;
        }
        if (release)
            panel.holdSleep(false);
    } else {
        showLostCalibrationWarning(false);
    }
    std::lock_guard lock(m_mutex);
    // Tested again under the lock that start holds while it sets the mode, so the two cannot mix.
    // If a new run began, m_savedMode stays for its end.
    if (generation != m_generation)
        return;
    m_handler.setMode(m_savedMode);
    m_modeSaved = false;
    timerStop(c_countdownTimer);
}

void CalibrationProcedure::timerDone(int id)
{
    if (id != c_countdownTimer)
        return;
    int left = m_countdown.load();
    // Counts down without losing a report: if touched() stores 15 in between, the exchange fails,
    // reloads 15 and makes it 14. Just the tick that turns 1 into 0 leaves left at 1 and ends the
    // run; at 0 further ticks do nothing.
    while (left > 0 && !m_countdown.compare_exchange_weak(left, left - 1)) { }
    if (left == 1)
        end(false);
}

void CalibrationProcedure::showLostCalibrationWarning(bool pushPrevious)
{
    m_handler.setLostCalibrationShown(true);
    host().flipToPage(GfString(c_lostPage), pushPrevious);
}

void CalibrationProcedure::showAdjust()
{
    host().flipToPage(GfString(c_adjustPage), true);
}
