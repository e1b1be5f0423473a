/*
 * Passes every on-screen change to View first, then has the box check its feedback.
 */
#include "ui/views/GridBoxView.h"

#include "ui/widgets/GridBox.h"

GridBoxView::GridBoxView(GridBox* box, View* parent)
    : ButtonView(box, parent)
    , m_box(box)
{
}

bool GridBoxView::setOnScreen(bool on)
{
    const bool result = View::setOnScreen(on);
    m_box->checkFeedback();
    return result;
}
