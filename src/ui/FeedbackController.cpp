#include "ui/FeedbackController.h"

#include "ui/Button.h"

void FeedbackController::press(MouseEvent*)
{
    m_button->momentaryStateChange(true);
}

void FeedbackController::release(MouseEvent*)
{
    m_button->momentaryStateChange(false);
}
