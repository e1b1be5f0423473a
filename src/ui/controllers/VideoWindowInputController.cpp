#include "ui/controllers/VideoWindowInputController.h"

#include "event/MouseEvent.h"
#include "phal/PHALVideoRGB.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

#include <algorithm>

VideoWindowInputController::VideoWindowInputController(Button* button)
    : m_button(button)
    , m_video(ViewPanelInterface::get()->getVideo())
{
}

void VideoWindowInputController::press(MouseEvent* event)
{
    m_released.store(false);
    send(1, event);
}

void VideoWindowInputController::move(MouseEvent* event)
{
    if (!m_released.load())
        send(1, event);
}

void VideoWindowInputController::release(MouseEvent* event)
{
    m_released.store(true);
    send(0, event);
}

void VideoWindowInputController::doubleClick(MouseEvent* event)
{
    for (uint8_t state : { 1, 0, 1, 0 })
        send(state, event);
}

VideoWindowInputController::Record VideoWindowInputController::makeRecord(
    uint8_t state, const EventPoint& point, int width, int height)
{
    const auto scaled = [](int value, int size) {
        if (size <= 0)
            return 0;
        const int clamped = std::clamp(value, 0, size);
        return static_cast<int>(static_cast<double>(clamped) / size * 32767.0);
    };
    const int x = scaled(point.x, width);
    const int y = scaled(point.y, height);
    return { state, static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y & 0xFF),
        static_cast<uint8_t>(y >> 8) };
}

void VideoWindowInputController::send(uint8_t state, MouseEvent* event)
{
    if (!m_video || !m_enabled.load())
        return;
    GfRect rect;
    uint32_t window = 0;
    {
        ModelLock lock(*m_button);
        const State* current = m_button->getCurrentState();
        if (!current || !current->getTouchPassThrough())
            return;
        rect = m_button->getRect();
        window = current->getVideoWindow();
    }
    if (window == 0)
        return;
    const Record record = makeRecord(state, event->getPoint(), rect.right + 1 - rect.left, rect.bottom + 1 - rect.top);
    m_video->sendVideoTouch(static_cast<uint8_t>(window - 1), record.data());
}
