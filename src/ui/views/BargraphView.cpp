/*
 * Draws a bar whose two state images meet at the level's position, with an optional slider over
 * the joint, and keeps client rectangle, slider and level controller in step with that position.
 * On a geometry change the rectangles come first, then the slider cut to them, then the position,
 * as each step reads the result of the one before. updateLevelPosition turns the model's level
 * into pixels, setLevelPosition stores them and invalidates what changed, and draw reads them
 * back. The slider is swapped and drawn under the model's lock; the controller pointer has a mutex
 * of its own.
 */
#include "ui/views/BargraphView.h"

#include "base/Logger.h"
#include "event/MouseEvent.h"
#include "graphics/GfPainter.h"
#include "settings/LocalInfo.h"
#include "ui/controllers/LevelController.h"

#include <algorithm>
#include <cmath>

BargraphView::BargraphView(Bargraph* model, View* parent)
    : ButtonView(model, parent)
    , m_bargraph(model)
{
}

BargraphView::~BargraphView()
{
    // The controller may be running on a level worker: it ends first.
    std::shared_ptr<LevelController> controller;
    {
        std::lock_guard lock(m_controllerMutex);
        // Moved out under the lock but released after it: a run that reaches getLevelController
        // would otherwise block on the mutex while this thread waits for that run. From here on
        // getLevelController returns null.
        controller = std::move(m_levelController);
    }
    controller.reset();
}

// Returns a shared copy, so the controller outlives the lock for as long as the caller uses it,
// even if createControllers drops it meanwhile. Null on a display-only bar.
std::shared_ptr<LevelController> BargraphView::getLevelController() const
{
    std::lock_guard lock(m_controllerMutex);
    return m_levelController;
}

void BargraphView::calcRect()
{
    ModelLock lock(*m_bargraph);
    View::calcRect();
    // Kept before the slider's inset: updateSlider takes the slider's length from it, which must
    // not depend on the slider's own size.
    m_borderClient = m_clientRect;
    if (!m_slider)
        return;
    const uint32_t direction = m_bargraph->getDirection();
    if (direction == Bargraph::Horizontal) {
        const int w = m_slider->getWidth();
        // Insets the travel so that the slider stays inside the border at both ends. With a client
        // of 0 to 99 and a slider 21 wide it becomes 10 to 88; positions then run from 10 to 89,
        // and the slider covers 0 to 20 at one end and 79 to 99 at the other.
        m_clientRect.left += w / 2;
        m_clientRect.right = m_clientRect.right - w + w / 2;
    } else if (direction == Bargraph::Vertical) {
        const int h = m_slider->getHeight();
        m_clientRect.top += h / 2;
        m_clientRect.bottom = m_clientRect.bottom - h + h / 2;
    }
}

GfRect BargraphView::getSliderRect() const
{
    ModelLock lock(*m_bargraph);
    // Right and bottom are inclusive, so -1 gives a width and height of 0, which setLevelPosition
    // takes as no slider.
    if (!m_slider)
        return GfRect { 0, 0, -1, -1 };
    return GfRect { 0, 0, m_slider->getWidth() - 1, m_slider->getHeight() - 1 };
}

void BargraphView::updateGeometry()
{
    calcRect();
    updateSlider();
    const GfRect client = getClientRect();
    // Repeated here because updateSlider returns early, without telling the controller, when name,
    // colour and length are unchanged.
    if (const auto controller = getLevelController())
        controller->setRect(client);
    ButtonView::updateGeometry();
    updateLevelPosition();
}

void BargraphView::updateLevelPosition()
{
    const GfRect c = getClientRect();
    const Range range = m_bargraph->getRange();
    const nVariant level = m_bargraph->getLevel();
    float p = 0.0F;
    switch (m_bargraph->getDirection()) {
    case Bargraph::Horizontal:
        // The far end is one past the last pixel, so that a full level covers that pixel too. In a
        // client of 10 to 88, half the range gives 10 + 0.5 * 79 = 49.5, and the controller gets
        // 49.
        p = levelToPixel(range, range.inverted, static_cast<float>(c.right + 1), static_cast<float>(c.left), level);
        break;
    case Bargraph::Vertical:
        p = levelToPixel(range, range.inverted, static_cast<float>(c.bottom + 1), static_cast<float>(c.top), level);
        break;
    case Bargraph::TouchMap:
        // A touch map has no bar to fill: its position is the level scaled to 0 to 255, not a
        // pixel.
        p = levelToPixel(range, range.inverted, 255.0F, 0.0F, level);
        break;
    default:
        break;
    }
    setLevelPosition(p);
    if (const auto controller = getLevelController())
        controller->setCurrentPosition(static_cast<int16_t>(p));
}

void BargraphView::invalidateViewRect(const GfRect& r)
{
    const GfRect rect = m_bargraph->getRect();
    invalidateRect(GfRect { r.left + rect.left, r.top + rect.top, r.right + rect.left, r.bottom + rect.top });
}

void BargraphView::setLevelPosition(float position)
{
    const float old = m_levelPosition.exchange(position);
    if (old == position)
        return;
    const GfRect rect = m_bargraph->getRect();
    GfRect dirty { 0, 0, rect.width() - 1, rect.height() - 1 };
    const uint32_t direction = m_bargraph->getDirection();
    bool formatted = false;
    {
        ModelLock lock(*m_bargraph);
        // A text that shows the level can change anywhere in the bar, so the whole rectangle is
        // redrawn then.
        for (int i = 0; i < 2; ++i)
            if (State* state = m_bargraph->getState(i); state && state->hasLevelFormat())
                formatted = true;
    }
    if (!formatted && direction != Bargraph::TouchMap) {
        const GfRect slider = getSliderRect();
        const bool horizontal = direction == Bargraph::Horizontal;
        const int extent = horizontal ? slider.width() : slider.height();
        // Half the slider and one pixel for rounding. A move from 40 to 60 with a slider 21 wide
        // gives h = 11 and a strip from 29 to 71, which covers the slider at its old place (30 to
        // 50) and its new one (50 to 70).
        const int h = extent > 0 ? extent / 2 + 1 : 0;
        const int from = static_cast<int>(std::min(old, position) - static_cast<float>(h));
        const int to = from + std::abs(static_cast<int>(old - position)) + 2 * h;
        if (horizontal) {
            dirty.left = from;
            dirty.right = to;
        } else {
            dirty.top = from;
            dirty.bottom = to;
        }
    }
    invalidateViewRect(dirty);
}

bool BargraphView::hitTest(const GfPoint& p)
{
    if (!isVisible() || !isEnabled() || !isOnScreen())
        return false;
    const GfRect rect = m_bargraph->getRect();
    // The whole rectangle takes the finger, whatever the states look like:
    // a bar is dragged across its empty part too.
    return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}

bool BargraphView::takesTouchForItself() const
{
    return !m_bargraph->isDisplayOnly();
}

void BargraphView::draw(GfPainter& painter)
{
    // Held for the whole drawing, since updateSlider replaces m_slider under the same lock.
    ModelLock lock(*m_bargraph);
    if (!isVisible() || !isOnScreen())
        return;
    const uint32_t direction = m_bargraph->getDirection();
    if (direction == Bargraph::TouchMap) {
        drawCodeOverlay(painter);
        return;
    }
    if (!isEnabled())
        painter.setGrey(true);
    State* empty = m_bargraph->getState(0);
    State* full = m_bargraph->getState(1);
    // Texts with "$" codes change with the level: they are composed anew.
    for (State* state : { empty, full })
        if (state && state->hasLevelFormat())
            state->setRedrawNeeded(true);
    GfImage* emptyImage = drawState(empty, true);
    // With only one image to be had, it serves both sides of the level.
    GfImage* fullImage = full ? drawState(full, true) : emptyImage;
    if (!emptyImage)
        emptyImage = fullImage;
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    const bool horizontal = direction == Bargraph::Horizontal;
    // Clamped so that neither part gets a negative size. At 30 on a horizontal bar 100 wide, the
    // full image fills columns 0 to 29 and the empty one 30 to 99; on a vertical bar the full
    // image lies below the position.
    const int pos = std::clamp(static_cast<int>(m_levelPosition.load()), 0, horizontal ? w : h);
    const uint8_t alpha = getAlpha();
    if (emptyImage && fullImage) {
        if (horizontal) {
            if (pos > 0)
                painter.drawImage(left, top, fullImage, alpha, 0, 0, pos, h);
            if (pos < w)
                painter.drawImage(left + pos, top, emptyImage, alpha, pos, 0, w - pos, h);
        } else {
            if (pos < h)
                painter.drawImage(left, top + pos, fullImage, alpha, 0, pos, w, h - pos);
            if (pos > 0)
                painter.drawImage(left, top, emptyImage, alpha, 0, 0, w, pos);
        }
    }
    if (m_slider && m_slider->hasPixels()) {
        const int sw = m_slider->getWidth();
        const int sh = m_slider->getHeight();
        if (horizontal)
            painter.drawImage(left + pos - sw / 2, top + m_clientRect.top, m_slider.get(), alpha, 0, 0, sw, sh);
        else
            painter.drawImage(left + m_clientRect.left, top + pos - sh / 2, m_slider.get(), alpha, 0, 0, sw, sh);
    }
    // Reset before the overlay, so that a disabled bar's grey does not carry over to it.
    painter.setGrey(false);
    drawCodeOverlay(painter);
}

void BargraphView::drawCodeOverlay(GfPainter& painter)
{
    if (LocalInfo::getInstance()->get(&LocalRecord::functionShow) == 0)
        return;
    ButtonView::drawCodeOverlay(painter);
    if (const uint16_t code = m_bargraph->getLevelCode())
        painter.drawCornerLabel(*this, 2, m_bargraph->getLevelPort(), code, 0);
}

void BargraphView::createControllers()
{
    std::shared_ptr<LevelController> dropped;
    std::shared_ptr<LevelController> current;
    {
        std::lock_guard lock(m_controllerMutex);
        if (m_bargraph->isDisplayOnly()) {
            dropped = std::move(m_levelController);
        } else {
            if (!m_levelController)
                m_levelController = std::make_shared<LevelController>(m_bargraph, this);
            current = m_levelController;
        }
    }
    // A dropped controller waits for its run to end: outside the lock.
    dropped.reset();
    if (current) {
        // A new controller has missed the rectangle and position sent earlier, so both are handed
        // over here.
        current->setRect(getClientRect());
        current->setCurrentPosition(static_cast<int16_t>(m_levelPosition.load()));
    }
    ButtonView::createControllers();
}

bool BargraphView::hasControllers() const
{
    return getLevelController() != nullptr || ButtonView::hasControllers();
}

void BargraphView::dispatchToControllers(MouseEvent* event)
{
    // With a password level set, the touch skips the level controller and goes only to the
    // button's handling.
    if (m_bargraph->getPasswordLevel() == 0)
        if (const auto controller = getLevelController())
            controller->handleMouseEvent(event);
    ButtonView::dispatchToControllers(event);
}
