#include "ui/controllers/LevelController.h"

#include "base/Logger.h"
#include "event/LevelDispatcher.h"
#include "event/MouseEvent.h"
#include "graphics/GfImage.h"
#include "ui/controllers/LevelClock.h"
#include "ui/views/BargraphView.h"
#include "ui/widgets/Bargraph.h"
#include "ui/widgets/HeldImageRow.h"

#include <algorithm>
#include <cstdlib>

LevelController::LevelController(Bargraph* model, BargraphView* view)
    : HeldLevelController(model)
    , m_model(model)
    , m_view(view)
    , m_direction(model->getDirection())
    , m_startLevel(model->getLevel())
{
}

LevelController::~LevelController()
{
    endRun("LevelController::~LevelController run did not end");
}

void LevelController::setRect(const GfRect& rect)
{
    {
        std::lock_guard lock(m_dragMutex);
        m_client = rect;
    }
    switch (m_direction) {
    case Bargraph::Horizontal:
        m_maxPos.store(rect.right + 1);
        m_minPos.store(rect.left);
        m_centerPos.store(static_cast<int16_t>((rect.left + rect.right) / 2));
        break;
    case Bargraph::Vertical:
        m_maxPos.store(rect.bottom + 1);
        m_minPos.store(rect.top);
        m_centerPos.store(static_cast<int16_t>((rect.top + rect.bottom) / 2));
        break;
    default:
        m_maxPos.store(255);
        m_minPos.store(0);
        m_centerPos.store(127);
        break;
    }
    if (m_released.load())
        m_currentPos.store(m_model->returnsToCenter() ? m_centerPos.load() : static_cast<int16_t>(m_minPos.load()));
}

void LevelController::setCurrentPosition(int16_t position)
{
    if (m_released.load())
        m_currentPos.store(position);
}

void LevelController::start(const EventPoint& point)
{
    m_moved.store(false);
    m_model->setLevelHeld(true);
    int16_t target = m_targetPos.load();
    positionFromPoint(point, target);
    m_targetPos.store(target);
    resetDrag();
}

void LevelController::move(MouseEvent* event)
{
    const EventPoint& point = event->getPoint();
    if (!isHoldingFinger(point))
        return;
    int16_t position = m_targetPos.load();
    if (!positionFromPoint(point, position))
        return;
    if (!m_moved.load()) {
        // The drag counts from the first move, not from the press; its start
        // and the target change together for the drag's delta.
        const nVariant level = m_model->getLevel();
        std::lock_guard lock(m_dragMutex);
        m_startLevel = level;
        m_dragDelta.store(0);
        m_dragStartPos = position;
        m_targetPos.store(position);
    } else {
        m_targetPos.store(position);
    }
    m_moved.store(true);
    if (kvSemValueGet(m_wake.get()) <= 0)
        wake();
}

void LevelController::resetDrag()
{
    const nVariant level = m_model->getLevel();
    std::lock_guard lock(m_dragMutex);
    m_startLevel = level;
    m_dragDelta.store(0);
    m_dragStartPos = m_targetPos.load();
}

bool LevelController::near(int16_t a, int16_t b) const
{
    return std::abs(a - b) <= 1;
}

bool LevelController::positionFromPoint(const EventPoint& point, int16_t& position)
{
    const int16_t old = position;
    int32_t p = old;
    if (m_direction == Bargraph::Horizontal) {
        p = point.x;
    } else if (m_direction == Bargraph::Vertical) {
        p = point.y;
    } else {
        bool marked = false;
        {
            const HeldTouchMap held(*m_model);
            GfImage* map = held.get();
            if (map && map->hasPixels()) {
                GfRect rect;
                {
                    std::lock_guard lock(m_dragMutex);
                    rect = m_client;
                }
                const int x = point.x - rect.left - (rect.width() - map->getWidth()) / 2;
                const int y = point.y - rect.top - (rect.height() - map->getHeight()) / 2;
                if (x >= 0 && y >= 0 && x < map->getWidth() && y < map->getHeight()) {
                    HeldImageRow pixels(*map, y);
                    const auto* row = reinterpret_cast<const uint32_t*>(pixels.get());
                    if (row) {
                        const uint32_t pixel = row[x];
                        pixels.release();
                        if ((pixel & 1u) != 0 || (pixel >> 24) >= 128) {
                            p = static_cast<int32_t>((pixel >> 16) & 0xFF);
                            marked = true;
                        }
                    }
                }
            }
        }
        if (!marked) {
            m_moved.store(false);
            return false;
        }
    }
    const int32_t maxPos = m_maxPos.load();
    const int32_t minPos = m_minPos.load();
    if (p > maxPos)
        p = maxPos;
    if (p < minPos)
        p = minPos;
    const auto found = static_cast<int16_t>(p);
    if (found == old || (near(found, old) && p != maxPos && p != minPos))
        return false;
    position = found;
    return true;
}

LevelController::Speed LevelController::stepSizes(int range, int upMs, int downMs)
{
    Speed speed;
    const auto one = [range](int t, int& pixels, int& period) {
        period = c_stepMs;
        if (t <= c_stepMs) {
            pixels = range;
            return;
        }
        pixels
            = static_cast<int>(static_cast<float>(range) * static_cast<float>(c_stepMs) / static_cast<float>(t) + 0.5F);
        if (pixels > 1 || range <= 0)
            return;
        pixels = 1;
        period = static_cast<int>(static_cast<float>(t) / static_cast<float>(range) + 0.5F);
        if (period < c_stepMs)
            period = c_stepMs;
    };
    one(upMs, speed.upPixels, speed.upPeriod);
    one(downMs, speed.downPixels, speed.downPeriod);
    return speed;
}

void LevelController::follow()
{
    const GfRect rect = m_model->getRect();
    Logger::Instance()->Log(
        LogCat::Level, LogLevel::Diag, "LevelController::run hasThread x=%d y=%d", rect.left, rect.top);
    if (m_model->isDragMode())
        runDrag();
    else
        runFollow();
    Logger::Instance()->Log(
        LogCat::Level, LogLevel::Diag, "LevelController::run releasedThread x=%d y=%d", rect.left, rect.top);
}

void LevelController::runFollow()
{
    LevelClock* clock = LevelClock::get();
    m_model->setLevelHeld(true);
    const bool inverted = m_model->isInverted();
    const Speed speed = stepSizes(
        m_maxPos.load() - m_minPos.load(), m_model->getLevelRamp(!inverted), m_model->getLevelRamp(inverted));
    Logger::Instance()->Log(LogCat::Level, LogLevel::Diag,
        "LevelController::run SpeedUp=%d PixUp=%d SpeedDn=%d PixDn=%d", speed.upPeriod, speed.upPixels,
        speed.downPeriod, speed.downPixels);
    bool toggle = false;
    while (true) {
        const int64_t stepStart = clock->nowMs();
        int period = c_stepMs;
        const int16_t target = m_targetPos.load();
        const int16_t previous = m_currentPos.load();
        int16_t current = previous;
        if (target > current) {
            current = static_cast<int16_t>(std::min<int>(current + speed.upPixels, target));
            period = speed.upPeriod;
        } else if (target < current) {
            current = static_cast<int16_t>(std::max<int>(current - speed.downPixels, target));
            period = speed.downPeriod;
        }
        if (current != previous) {
            toggle = !toggle;
            m_currentPos.store(current);
            m_model->setLevelPosition(static_cast<float>(current));
            if (!(current != target && !toggle && period < 2 * c_stepMs))
                sendLevel();
        }
        if (current == target) {
            clock->sleepMs(c_restMs);
            if (m_released.load())
                break;
            waitForWake();
        } else {
            clock->sleepMs(std::max<int64_t>(0, period - (clock->nowMs() - stepStart)));
        }
        if (m_released.load())
            break;
    }
    m_model->setLevelHeld(false);
    if (m_model->returnsToCenter())
        centerLevel();
    else
        sendLevel();
}

void LevelController::runDrag()
{
    LevelClock* clock = LevelClock::get();
    m_model->setLevelHeld(false);
    while (!m_released.load()) {
        if (m_moved.load()) {
            {
                std::lock_guard lock(m_dragMutex);
                m_dragDelta.store(static_cast<int16_t>(m_targetPos.load() - m_dragStartPos));
            }
            relativeLevel();
        }
        clock->sleepMs(c_restMs);
        if (m_released.load())
            break;
        waitForWake();
    }
    if (m_model->returnsToCenter())
        centerLevel();
}

void LevelController::sendLevel()
{
    const nVariant value = m_view->pixelToLevel(m_model->isInverted(), static_cast<float>(m_currentPos.load()),
        static_cast<float>(m_maxPos.load()), static_cast<float>(m_minPos.load()));
    LevelDispatcher::getInstance()->sendLevel(m_model->getLevelPort(), m_model->getLevelCode(), &value, m_model);
    m_model->setLevel(value);
    logLevel("LevelController::sendLevel l=%d v=%s", m_model->getLevelCode(), value);
}

void LevelController::centerLevel()
{
    const nVariant value = m_view->centerValue();
    LevelDispatcher::getInstance()->sendLevel(m_model->getLevelPort(), m_model->getLevelCode(), &value, m_model);
    m_model->setLevel(value);
    logLevel("LevelController::centerLevel l=%d v=%s", m_model->getLevelCode(), value);
    m_targetPos.store(m_centerPos.load());
    m_currentPos.store(m_centerPos.load());
}

void LevelController::relativeLevel()
{
    nVariant start;
    {
        std::lock_guard lock(m_dragMutex);
        start = m_startLevel;
    }
    const nVariant value = m_view->offsetLevel(m_model->isInverted(), static_cast<float>(m_dragDelta.load()),
        static_cast<float>(m_maxPos.load()), static_cast<float>(m_minPos.load()), start);
    if (value == m_model->getLevel())
        return;
    LevelDispatcher::getInstance()->sendLevel(m_model->getLevelPort(), m_model->getLevelCode(), &value, m_model);
    m_model->setLevel(value);
    logLevel("LevelController::relativeLevel l=%d v=%s", m_model->getLevelCode(), value);
}
