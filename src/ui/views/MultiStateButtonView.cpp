/*
 * Switches the view first and only then has the button check its feedback, returning the switch's
 * own answer.
 */
#include "ui/views/MultiStateButtonView.h"

#include "ui/widgets/MultiStateButton.h"

MultiStateButtonView::MultiStateButtonView(MultiStateButton* button, View* parent)
    : ButtonView(button, parent)
{
}

bool MultiStateButtonView::setOnScreen(bool on)
{
    const bool answer = View::setOnScreen(on);
    getButton()->checkFeedback();
    return answer;
}
