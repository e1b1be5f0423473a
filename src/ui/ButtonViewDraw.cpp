// Drawing of a button's current state: straight onto the screen painter for
// plain states, through the state's composed image for the rest.
#include "ui/ButtonView.h"

#include "graphics/GfPainter.h"
#include "settings/LocalInfo.h"
#include "ui/Button.h"

void ButtonView::draw(GfPainter& painter)
{
    ModelLock lock(*m_button);
    if (!isVisible() || !isOnScreen())
        return;
    if (!isEnabled())
        painter.setGrey(true);
    if (State* state = m_button->getCurrentState()) {
        if (state->getBorder().getStyle().empty() && getAlpha() == 255 && state->getMaskName().empty())
            paintState(painter, state);
        else
            drawState(state, true);
    }
    painter.setGrey(false);
    drawCodeOverlay(painter);
}

void ButtonView::paintState(GfPainter& painter, State* state)
{
    const uint8_t alpha = getAlpha();
    GfRect saved;
    painter.getClip(saved);
    painter.setClip(saved.intersected(*this));
    for (uint8_t layer : state->getDrawOrder()) {
        if (layer == 1 && !isTransparent(effectiveFill(*state)))
            painter.fillRect(*this, effectiveFill(*state), alpha);
    }
    painter.setClip(saved);
}

GfImage* ButtonView::drawState(State* state, bool withText)
{
    (void)state;
    (void)withText;
    return nullptr;
}

void ButtonView::drawCodeOverlay(GfPainter& painter)
{
    (void)painter;
    if (LocalInfo::getInstance()->get(&LocalRecord::functionShow) == 0)
        return;
}
