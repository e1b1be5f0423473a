#include "ui/controllers/FocusController.h"

#include "ui/widgets/Model.h"
#include "ui/widgets/ModelPanelInterface.h"

void FocusController::press(MouseEvent*)
{
    ModelPanelInterface::get()->setInputFocus(m_element->getParent(), m_element);
}
