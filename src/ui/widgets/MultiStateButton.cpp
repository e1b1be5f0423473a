/*
 * Plays a button's states as a timed animation. A feedback change or an animate command sets the
 * speed first and the start second, both in one hold of the animation mutex; each timer tick then
 * moves a fractional position and rounds it to a state. Every path that picks a state ends in
 * showAnimationState(), called after the mutex is released. A speed with no period makes the start
 * a jump straight to the end state, without the timer.
 */
#include "ui/widgets/MultiStateButton.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "ui/views/ModelView.h"
#include "ui/views/MultiStateButtonView.h"
#include "xml/XmlParser.h"

#include <algorithm>
#include <cstdlib>

namespace {

// An auto-repeating animation faster than this per state runs only while its
// view is on screen.
constexpr uint32_t c_visibleOnlyMs = 1000;

} // namespace

MultiStateButton::MultiStateButton(Model* parent, TimerManager& timers)
    : Button(parent, timers)
{
}

MultiStateButton::~MultiStateButton()
{
    // A tick may be running on the timer thread: it ends before our part goes.
    timerStopAll();
}

MultiStateButton::Animation MultiStateButton::getAnimation() const
{
    std::lock_guard lock(m_animMutex);
    return m_anim;
}

int MultiStateButton::clampState(int index) const
{
    // A button without states still gives the valid range 0 to 0, so clamp never sees an upper
    // bound below the lower one.
    const int last = std::max(getStateCount() - 1, 0);
    return std::clamp(index, 0, last);
}

void MultiStateButton::realize()
{
    bool startHigh = false;
    {
        std::lock_guard lock(m_animMutex);
        // "rm" may name no state or one past the last: both mean the last.
        if (m_anim.lastState <= 0 || m_anim.lastState >= getStateCount())
            m_anim.lastState = std::max(getStateCount() - 1, 0);
        // With invert feedback the resting state is the last one. The feedback starts as off, so
        // setFeedbackState(false) would return early and never bring the button there; it is put
        // there here.
        if (getFeedbackType() == Invert) {
            m_anim.state = m_anim.lastState;
            m_anim.position = static_cast<float>(m_anim.lastState);
            startHigh = true;
        }
    }
    if (startHigh)
        showAnimationState();
    Button::realize();
}

ModelView* MultiStateButton::createView(ModelView* parentView)
{
    auto view = std::make_unique<MultiStateButtonView>(this, dynamic_cast<View*>(parentView));
    MultiStateButtonView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

bool MultiStateButton::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    switch (token) {
    case LastState: {
        std::lock_guard lock(m_animMutex);
        // The project counts states from 1 and the animation from 0: "5" is stored as 4. A result
        // of 0 or less is settled by realize(), when the number of states is read.
        m_anim.lastState = XmlParser::toInt(text ? text : "") - 1;
        return true;
    }
    case AutoRepeat: {
        std::lock_guard lock(m_animMutex);
        m_anim.autoRepeat = XmlParser::toInt(text ? text : "") != 0;
        return true;
    }
    default:
        return Button::setParameter(token, text, attributes, xScale, yScale);
    }
}

// Turns a time for span states into a timer period and a step. 1000 ms over 4 states is 250 ms a
// tick, one state each. 100 ms over 10 states would need 10 ms ticks, below the 30 ms minimum, so
// it ticks every 30 ms and moves 10 * 30 / 100 = 3 states. No time or no span gives period 0, a
// jump.
void MultiStateButton::setSpeedLocked(uint32_t timeMs, int span)
{
    if (timeMs != 0 && span != 0) {
        const uint32_t t = std::max<uint32_t>(timeMs, c_minStepMs);
        const uint32_t p = t / static_cast<uint32_t>(span);
        if (p >= static_cast<uint32_t>(c_minStepMs)) {
            m_anim.stepPeriod = static_cast<int>(p);
            m_anim.stepSize = 1.0f;
        } else {
            m_anim.stepPeriod = c_minStepMs;
            m_anim.stepSize = static_cast<float>(span * c_minStepMs) / static_cast<float>(t);
        }
        return;
    }
    m_anim.stepPeriod = 0;
    m_anim.stepSize = static_cast<float>(span);
}

void MultiStateButton::setAnimationSpeed(uint32_t timeMs, int span)
{
    std::lock_guard lock(m_animMutex);
    setSpeedLocked(timeMs, span);
}

void MultiStateButton::startLocked(int from, int to)
{
    // Equal ends count as backward; the first tick then finds the end already reached.
    m_anim.forward = to > from;
    m_anim.from = from;
    m_anim.to = to;
    if (m_anim.stepPeriod != 0) {
        m_anim.state = from;
        m_anim.position = static_cast<float>(from);
        timerStart(static_cast<uint32_t>(m_anim.stepPeriod), 0, c_animationTimerId);
        return;
    }
    // A jump ends whatever ran before it.
    timerStop(c_animationTimerId);
    m_anim.state = to;
    m_anim.position = static_cast<float>(to);
}

void MultiStateButton::startAnimation(int from, int to)
{
    {
        std::lock_guard lock(m_animMutex);
        startLocked(from, to);
    }
    showAnimationState();
}

void MultiStateButton::showAnimationState()
{
    int shown;
    {
        std::lock_guard lock(m_animMutex);
        shown = m_anim.state;
    }
    // The mutex is free while the state is set, so a tick may pick state 3 while this thread shows
    // 2. The check then fails and the loop shows 3, whichever thread was last.
    for (;;) {
        setCurrentState(shown);
        std::lock_guard lock(m_animMutex);
        if (m_anim.state == shown)
            return;
        shown = m_anim.state;
    }
}

void MultiStateButton::timerDone(int id)
{
    if (id == c_momentaryTimerId) {
        Logger::Instance()->Log(
            LogCat::Button, LogLevel::Warn, "MultiStateButton::timerDone ignoring MomentaryTimerID");
        Button::timerDone(id);
        return;
    }
    if (id != c_animationTimerId) {
        Button::timerDone(id);
        return;
    }
    bool show = false;
    {
        std::lock_guard lock(m_animMutex);
        // The direction is the animation's own: an auto-repeating one from a
        // high state to a low one counts down, so it reaches its end.
        bool ended;
        if (m_anim.forward) {
            // The end is tested before stepping, so the end state stays up for one full period
            // before the run stops or starts again.
            ended = m_anim.state >= m_anim.to;
            if (!ended) {
                m_anim.position += m_anim.stepSize;
                // The position keeps the fraction that the state rounds away: a step of 1.5 from 0
                // shows states 2, 3, 5. The bound stops the last step from passing the end.
                m_anim.state = std::min(static_cast<int>(m_anim.position + 0.5f), m_anim.to);
            }
        } else {
            ended = m_anim.state <= m_anim.to;
            if (!ended) {
                m_anim.position -= m_anim.stepSize;
                m_anim.state = std::max(static_cast<int>(m_anim.position + 0.5f), m_anim.to);
            }
        }
        show = !ended;
        if (ended) {
            if (!m_anim.autoRepeat) {
                m_anim.state = m_anim.to;
                timerStop(c_animationTimerId);
            } else {
                m_anim.state = m_anim.from;
                m_anim.position = static_cast<float>(m_anim.from);
                show = true;
                // An auto-repeating run whose feedback went off is stopped here, at the end of its
                // cycle and back on its first state, not in the middle.
                if (!m_anim.feedbackOn)
                    timerStop(c_animationTimerId);
            }
        }
    }
    if (show)
        showAnimationState();
    Button::timerDone(id);
}

void MultiStateButton::checkFeedback()
{
    const uint32_t type = getFeedbackType();
    bool autoRepeat;
    int lastState;
    {
        std::lock_guard lock(m_animMutex);
        autoRepeat = m_anim.autoRepeat;
        lastState = m_anim.lastState;
    }
    bool visible = true;
    // Before realize (or with one state) there is no step to divide by: the
    // whole up time counts.
    const uint32_t perState = getAnimationUpTime() / static_cast<uint32_t>(std::max(lastState, 1));
    if (autoRepeat && perState < c_visibleOnlyMs) {
        ModelView* view = getView();
        visible = view != nullptr && view->isOnScreen();
    }
    const bool channel = getChannelStateValue() != 0;
    bool on = false;
    switch (type) {
    case None:
        on = false;
        break;
    case Channel:
    case Invert:
        on = channel && visible;
        break;
    case On:
        on = visible;
        break;
    case Momentary:
        on = getMomentaryState() && visible;
        break;
    case Blink:
        on = channel && getBlinkPhase() != 0 && visible;
        break;
    case Focus:
        // Focus feedback is not decided here; the animation keeps the feedback it has.
        return;
    default:
        Logger::Instance()->Log(LogCat::Button, LogLevel::Warn,
            "MultiStateButton::checkFeedback unknown feedback type %d", static_cast<int>(type));
        return;
    }
    setFeedbackState(on);
}

void MultiStateButton::setFeedbackState(bool on)
{
    {
        std::lock_guard lock(m_animMutex);
        if (on == m_anim.feedbackOn)
            return;
        // Stored before the early returns below, because the tick that ends an auto-repeat cycle
        // reads it to decide whether to go on.
        m_anim.feedbackOn = on;
        uint32_t time;
        if (m_anim.autoRepeat) {
            if (!on || isTimerRunning(c_animationTimerId))
                return;
            time = getAnimationUpTime();
        } else {
            time = on ? getAnimationUpTime() : getAnimationDownTime();
        }
        // The speed is set for the whole range, but the run starts at the state shown. With 1000
        // ms and last state 4, turning back on at state 2 needs two steps of 250 ms to reach the
        // last state, so a half-finished run keeps its pace.
        setSpeedLocked(time, m_anim.lastState);
        // High means toward the last state: on without invert, or off with it.
        const bool high = on != (getFeedbackType() == Invert);
        timerStop(c_animationTimerId);
        startLocked(m_anim.state, high ? m_anim.lastState : 0);
    }
    showAnimationState();
}

void MultiStateButton::executeCommand(CommandData& command)
{
    if (command.id != Animate) {
        Button::executeCommand(command);
        return;
    }
    // The words are start state, end state and time in tenths of a second, states counted from 1
    // and 0 standing for the current one. "2, 5, 20" plays indexes 1 to 4 over 2000 ms: three
    // steps of 666 ms.
    const CmdWordsRecord& words = command.record<CmdWordsRecord>();
    const int current = getCurrentStateIndex() + 1;
    // States outside the button's are taken as its first or last.
    const int start = clampState((words.values[0] != 0 ? words.values[0] : current) - 1);
    const int end = clampState((words.values[1] != 0 ? words.values[1] : current) - 1);
    {
        std::lock_guard lock(m_animMutex);
        setSpeedLocked(static_cast<uint32_t>(words.values[2]) * 100u, std::abs(end - start));
        startLocked(start, end);
    }
    showAnimationState();
}
