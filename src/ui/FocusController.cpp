#include "ui/FocusController.h"

#include "ui/Model.h"
#include "ui/ModelPanelInterface.h"

void FocusController::press(MouseEvent*)
{
    ModelPanelInterface::get()->setInputFocus(m_element->getParent(), m_element);
}
