#include "ui/controllers/HeldLevelController.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/MouseEvent.h"
#include "ui/controllers/LevelClock.h"
#include "ui/widgets/Bargraph.h"

namespace {

// How long a destroyed controller waits for a run that has not ended.
constexpr int c_endWaitMs = 2000;

} // namespace

HeldLevelController::HeldLevelController(Bargraph* bar)
    : m_wake(makeKvSem(0))
    , m_bar(bar)
{
}

void HeldLevelController::endRun(const char* failure)
{
    m_released.store(true);
    wake();
    LevelClock steady;
    const int64_t start = steady.nowMs();
    while ((m_running.load() || m_queued.load()) && steady.nowMs() - start < c_endWaitMs) {
        wake();
        steady.sleepMs(1);
    }
    if (m_running.load() || m_queued.load())
        Logger::Instance()->Log(LogCat::Level, LogLevel::Error, "%s", failure);
}

void HeldLevelController::wake()
{
    kvSemGive(m_wake.get());
}

void HeldLevelController::waitForWake()
{
    kvSemTake(m_wake.get(), -1);
}

void HeldLevelController::drainWakes()
{
    while (kvSemTake(m_wake.get(), 0) == 0) { }
}

void HeldLevelController::logLevel(const char* format, uint16_t code, const nVariant& value)
{
    char text[nVariant::c_stringSize] = "";
    value.toString(text);
    Logger::Instance()->Log(LogCat::Level, LogLevel::Diag, format, static_cast<int>(code), text);
}

bool HeldLevelController::isHoldingFinger(const EventPoint& point) const
{
    return !m_released.load() && point.z == m_bar->getTouchOwner();
}

void HeldLevelController::press(MouseEvent* event)
{
    const EventPoint& point = event->getPoint();
    // One finger at a time: a second press would queue the controller again
    // while its run still follows the first finger.
    if (!m_bar->claimTouch(point.z))
        return;
    start(point);
    m_released.store(false);
    m_queued.store(true);
    // The hand-over is given before the queueing: a run that a worker starts
    // at once must find it (a drag swallows it, an absolute run takes it as
    // its first step); given after, it could come during the run's first step
    // and count as a move, and the levels went out twice.
    wake();
    App::getInstance()->queueLevelController(this);
}

void HeldLevelController::release(MouseEvent* event)
{
    if (event->getPoint().z != m_bar->getTouchOwner())
        return;
    m_released.store(true);
    wake();
    m_bar->setLevelHeld(false);
    m_bar->setTouchOwner(-1);
}

void HeldLevelController::run()
{
    if (m_running.exchange(true)) {
        m_queued.store(false);
        return;
    }
    do {
        m_queued.store(false);
        follow();
        m_running.store(false);
    } while (!m_released.load() && !m_running.exchange(true));
}
