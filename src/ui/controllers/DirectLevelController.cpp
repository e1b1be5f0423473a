#include "ui/controllers/DirectLevelController.h"

#include "base/Logger.h"
#include "base/nVariant.h"
#include "event/LevelDispatcher.h"
#include "ui/widgets/Button.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t low(const DirectLevel& level)
{
    return level.rangeLow.toInt();
}

int32_t high(const DirectLevel& level)
{
    return level.rangeHigh.toInt();
}

} // namespace

DirectLevelController::DirectLevelController(Button* button, TimerManager& timers)
    : TimerInterface(timers)
    , m_button(button)
{
}

DirectLevelController::~DirectLevelController()
{
    // A tick may be running on the timer thread.
    timerStopAll();
}

bool DirectLevelController::readRecord(DirectLevel& out) const
{
    ModelLock lock(*m_button);
    const DirectLevel* level = m_button->getDirectLevel();
    if (!level)
        return false;
    out = *level;
    return true;
}

int32_t DirectLevelController::nextValue(const DirectLevel& level, int32_t v)
{
    const int64_t s = level.value;
    if (s < 0)
        return v > low(level) - s ? static_cast<int32_t>(v + s) : low(level);
    return high(level) - s > v ? static_cast<int32_t>(v + s) : high(level);
}

int32_t DirectLevelController::presentValue(const DirectLevel& level) const
{
    nVariant value;
    LevelDispatcher::getInstance()->getLevelValue(level.port, level.code, &value);
    return value.toInt();
}

DirectLevelController::Ramp DirectLevelController::getRamp() const
{
    std::lock_guard lock(m_mutex);
    return m_ramp;
}

void DirectLevelController::press(MouseEvent*)
{
    DirectLevel level;
    if (!readRecord(level))
        return;
    if (level.mode == DirectLevel::Relative && level.repeatInterval != 0)
        timerStart(std::max<uint32_t>(level.repeatInterval, c_minPeriodMs), 0, c_repeatTimer);
    int32_t current = presentValue(level);
    if (current < low(level))
        current = low(level);
    else if (current > high(level))
        current = high(level);
    std::unique_lock lock(m_mutex);
    m_ramp.current = current;
    m_ramp.target = level.mode == DirectLevel::Absolute ? nextValue(level, 0) : nextValue(level, current);
    initiateLevelTimer(level, lock);
}

void DirectLevelController::release(MouseEvent*)
{
    DirectLevel level;
    if (!readRecord(level))
        return;
    timerStop(c_repeatTimer);
    std::lock_guard lock(m_mutex);
    m_ramp.repeatPending = false;
}

void DirectLevelController::initiateLevelTimer(const DirectLevel& level, std::unique_lock<std::mutex>& lock)
{
    const int64_t range = static_cast<int64_t>(high(level)) - low(level);
    Ramp& ramp = m_ramp;
    ramp.period = c_minPeriodMs;
    const int32_t time = ramp.current < ramp.target ? level.rampUpTime : level.rampDownTime;
    if (range <= 0) {
        // Equal or reversed bounds: no rate to spread over, so one tick.
        ramp.step = std::max<int64_t>(1, std::llabs(static_cast<int64_t>(ramp.target) - ramp.current));
    } else if (time > c_minPeriodMs) {
        const float quotient = static_cast<float>(c_minPeriodMs) * static_cast<float>(range) / static_cast<float>(time);
        ramp.step = static_cast<int64_t>(quotient + 0.5f);
        if (ramp.step <= 1) {
            ramp.step = 1;
            ramp.period = static_cast<int32_t>(static_cast<float>(time) / static_cast<float>(range) + 0.5f);
            ramp.period = std::max(ramp.period, c_minPeriodMs);
        }
    } else {
        ramp.step = range;
    }
    ramp.repeatPending = false;
    int32_t value = 0;
    const bool goesOn = rampStep(level, value);
    const int32_t period = ramp.period;
    const int64_t step = ramp.step;
    lock.unlock();
    sendLevel(value);
    if (goesOn)
        timerStart(static_cast<uint32_t>(period), 0, c_rampTimer);
    Logger::Instance()->Log(LogCat::Level, LogLevel::Diag,
        "DirectLevelController::initiateLevelTimer() speed=%d inc=%lld", period, static_cast<long long>(step));
}

bool DirectLevelController::rampStep(const DirectLevel& level, int32_t& toSend)
{
    Ramp& ramp = m_ramp;
    if (ramp.current < ramp.target)
        ramp.current
            = ramp.target - ramp.current <= ramp.step ? ramp.target : static_cast<int32_t>(ramp.current + ramp.step);
    else if (ramp.current > ramp.target)
        ramp.current
            = ramp.current - ramp.target <= ramp.step ? ramp.target : static_cast<int32_t>(ramp.current - ramp.step);
    toSend = ramp.current;
    if (ramp.current != ramp.target)
        return true;
    if (level.mode == DirectLevel::Relative && ramp.repeatPending) {
        ramp.target = nextValue(level, ramp.current);
        return true;
    }
    return false;
}

void DirectLevelController::timerDone(int id)
{
    DirectLevel level;
    if (!readRecord(level))
        return;
    std::unique_lock lock(m_mutex);
    if (id == c_rampTimer) {
        int32_t value = 0;
        const bool goesOn = rampStep(level, value);
        lock.unlock();
        sendLevel(value);
        if (!goesOn)
            stopRamp();
        return;
    }
    if (id != c_repeatTimer)
        return;
    if (isTimerRunning(c_rampTimer)) {
        m_ramp.repeatPending = true;
        return;
    }
    lock.unlock();
    const int32_t current = presentValue(level);
    lock.lock();
    m_ramp.current = current;
    m_ramp.target = nextValue(level, current);
    initiateLevelTimer(level, lock);
}

void DirectLevelController::stopRamp()
{
    if (isTimerRunning(c_rampTimer))
        timerStop(c_rampTimer);
}

void DirectLevelController::sendLevel(int32_t value)
{
    DirectLevel level;
    nVariant sent(readRecord(level) ? level.valueType : static_cast<uint32_t>(eVariantUByte));
    sent.assignInt(value);
    LevelDispatcher::getInstance()->sendLevel(level.port, level.code, &sent, m_button);
    char text[nVariant::c_stringSize] = "";
    Logger::Instance()->Log(
        LogCat::Level, LogLevel::Diag, "DirectLevelController::sendLevel l=%d v=%s", level.code, sent.toString(text));
}
