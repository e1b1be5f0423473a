#include "ui/controllers/FeedbackController.h"

#include "ui/widgets/Button.h"

void FeedbackController::press(MouseEvent*)
{
    m_button->momentaryStateChange(true);
}

void FeedbackController::release(MouseEvent*)
{
    m_button->momentaryStateChange(false);
}
