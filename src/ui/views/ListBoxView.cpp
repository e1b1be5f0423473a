/*
 * Has the box recheck its feedback after View has handled each on-screen change.
 */
#include "ui/views/ListBoxView.h"

#include "ui/widgets/ListBox.h"

ListBoxView::ListBoxView(ListBox* box, View* parent)
    : ButtonView(box, parent)
    , m_box(box)
{
}

bool ListBoxView::setOnScreen(bool on)
{
    const bool result = View::setOnScreen(on);
    m_box->checkFeedback();
    return result;
}
