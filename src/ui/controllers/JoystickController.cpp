#include "ui/controllers/JoystickController.h"

#include "base/Logger.h"
#include "event/LevelDispatcher.h"
#include "event/MouseEvent.h"
#include "ui/controllers/LevelClock.h"
#include "ui/views/JoystickView.h"
#include "ui/widgets/Joystick.h"

#include <algorithm>
#include <cstdlib>

JoystickController::JoystickController(Joystick* model, JoystickView* view)
    : HeldLevelController(model)
    , m_model(model)
    , m_view(view)
{
}

JoystickController::~JoystickController()
{
    endRun("JoystickController::~JoystickController run did not end");
}

void JoystickController::setRect(const GfRect& rect)
{
    std::lock_guard lock(m_pointMutex);
    m_client = rect;
}

GfRect JoystickController::clientRect() const
{
    std::lock_guard lock(m_pointMutex);
    return m_client;
}

EventPoint JoystickController::getCurrentPoint() const
{
    std::lock_guard lock(m_pointMutex);
    return m_currentPoint;
}

void JoystickController::start(const EventPoint& point)
{
    m_model->setLevelHeld(true);
    const nVariant x = m_model->getLevel();
    const nVariant y = m_model->getSecondLevel();
    {
        std::lock_guard lock(m_pointMutex);
        m_lastPoint = EventPoint { -1, -1, 0 };
        m_currentPoint = point;
        m_pressPoint = point;
        m_deltaX = 0;
        m_deltaY = 0;
        m_startX = x;
        m_startY = y;
    }
}

void JoystickController::move(MouseEvent* event)
{
    const EventPoint& point = event->getPoint();
    if (!isHoldingFinger(point))
        return;
    {
        std::lock_guard lock(m_pointMutex);
        if (std::abs(point.x - m_currentPoint.x) <= 1 && std::abs(point.y - m_currentPoint.y) <= 1)
            return;
        m_currentPoint = point;
    }
    wake();
}

void JoystickController::follow()
{
    const GfRect rect = m_model->getRect();
    Logger::Instance()->Log(LogCat::Level, LogLevel::Diag,
        "JoystickController::run hasThread x=%d y=%d, isCentered=%d isRelative=%d", rect.left, rect.top,
        m_model->returnsToCenter() ? 1 : 0, m_model->isDragMode() ? 1 : 0);
    if (m_model->isDragMode())
        runDrag();
    else
        runAbsolute();
}

void JoystickController::runDrag()
{
    LevelClock* clock = LevelClock::get();
    m_model->setLevelHeld(false);
    // The press's hand-over only starts the run: its first step reads the
    // finger anyway, so the press sends its levels once, not twice.
    drainWakes();
    while (!m_released.load()) {
        {
            std::lock_guard lock(m_pointMutex);
            m_deltaX = m_currentPoint.x - m_pressPoint.x;
            m_deltaY = m_currentPoint.y - m_pressPoint.y;
        }
        relativeLevel();
        clock->sleepMs(c_stepMs);
        if (m_released.load())
            break;
        waitForWake();
    }
    if (m_model->returnsToCenter())
        centerLevel();
}

void JoystickController::runAbsolute()
{
    LevelClock* clock = LevelClock::get();
    while (!m_released.load()) {
        waitForWake();
        EventPoint point;
        {
            std::lock_guard lock(m_pointMutex);
            if (m_currentPoint.x == m_lastPoint.x && m_currentPoint.y == m_lastPoint.y)
                continue;
            const GfRect r = m_client;
            m_currentPoint.x = std::clamp(m_currentPoint.x, r.left, std::max(r.left, r.right));
            m_currentPoint.y = std::clamp(m_currentPoint.y, r.top, std::max(r.top, r.bottom));
            m_lastPoint = m_currentPoint;
            point = m_lastPoint;
        }
        m_model->setCursorPosition(point.x, point.y);
        sendLevel();
        clock->sleepMs(c_stepMs);
    }
    m_model->setLevelHeld(false);
    if (m_model->returnsToCenter())
        centerLevel();
    else
        sendLevel();
}

void JoystickController::sendLevel()
{
    EventPoint last;
    {
        std::lock_guard lock(m_pointMutex);
        last = m_lastPoint;
    }
    // A release before the first step has no point to send.
    if (last.x < 0 || last.y < 0)
        return;
    const GfRect r = clientRect();
    LevelDispatcher* levels = LevelDispatcher::getInstance();
    const uint16_t port = m_model->getLevelPort();
    const nVariant x = m_view->pixelToLevel(
        m_model->isInverted(), static_cast<float>(last.x), static_cast<float>(r.right), static_cast<float>(r.left));
    levels->sendLevel(port, m_model->getLevelCode(0), &x, m_model);
    m_model->setLevel(x);
    logLevel("JoystickController::sendLevel l=%d v=%s", m_model->getLevelCode(0), x);
    const nVariant y = m_view->pixelToLevel(
        m_model->isYInverted(), static_cast<float>(last.y), static_cast<float>(r.bottom), static_cast<float>(r.top));
    levels->sendLevel(port, m_model->getLevelCode(1), &y, m_model);
    m_model->setSecondLevel(y);
    logLevel("JoystickController::sendLevel l=%d v=%s", m_model->getLevelCode(1), y);
}

void JoystickController::centerLevel()
{
    const nVariant centre = m_view->centerValue();
    LevelDispatcher* levels = LevelDispatcher::getInstance();
    const uint16_t port = m_model->getLevelPort();
    levels->sendLevel(port, m_model->getLevelCode(0), &centre, m_model);
    m_model->setLevel(centre);
    levels->sendLevel(port, m_model->getLevelCode(1), &centre, m_model);
    m_model->setSecondLevel(centre);
}

void JoystickController::relativeLevel()
{
    int dx, dy;
    nVariant startX, startY;
    {
        std::lock_guard lock(m_pointMutex);
        dx = m_deltaX;
        dy = m_deltaY;
        startX = m_startX;
        startY = m_startY;
    }
    const GfRect r = clientRect();
    LevelDispatcher* levels = LevelDispatcher::getInstance();
    const uint16_t port = m_model->getLevelPort();
    const nVariant x = m_view->offsetLevel(
        m_model->isInverted(), static_cast<float>(dx), static_cast<float>(r.right), static_cast<float>(r.left), startX);
    levels->sendLevel(port, m_model->getLevelCode(0), &x, m_model);
    m_model->setLevel(x);
    logLevel("JoystickController::relativeLevel l=%d v=%s", m_model->getLevelCode(0), x);
    const nVariant y = m_view->offsetLevel(m_model->isYInverted(), static_cast<float>(dy), static_cast<float>(r.bottom),
        static_cast<float>(r.top), startY);
    levels->sendLevel(port, m_model->getLevelCode(1), &y, m_model);
    m_model->setSecondLevel(y);
    logLevel("JoystickController::relativeLevel l=%d v=%s", m_model->getLevelCode(1), y);
}
