/*
 * Maps a level position to a state index from the model's direction, client rectangle and state
 * count, makes that state current, and draws through ButtonView directly, past any bargraph
 * drawing.
 */
#include "ui/views/MultiStateBargraphView.h"

#include "ui/widgets/MultiStateBargraph.h"

MultiStateBargraphView::MultiStateBargraphView(MultiStateBargraph* model, View* parent)
    : BargraphView(model, parent)
    , m_multiState(model)
{
}

void MultiStateBargraphView::draw(GfPainter& painter)
{
    ButtonView::draw(painter);
}

void MultiStateBargraphView::setLevelPosition(float position)
{
    const int index = MultiStateBargraph::stateFor(
        m_multiState->getDirection(), position, getClientRect(), m_multiState->getStateCount());
    m_multiState->setCurrentState(index);
}
