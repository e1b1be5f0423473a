#include "ui/controllers/StringOutputController.h"

#include "base/nStringVariant.h"
#include "event/StringCommandDispatcher.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/Model.h"

void StringOutputController::press(MouseEvent*)
{
    std::vector<GfString> strings;
    std::vector<GfString> commands;
    uint16_t stringPort = 0;
    uint16_t commandPort = 0;
    {
        // Copies, so that no dispatcher is called under the model mutex.
        ModelLock lock(*m_button);
        strings = m_button->getStringOutputs();
        commands = m_button->getCommandOutputs();
        stringPort = m_button->getStringOutputPort();
        commandPort = m_button->getCommandOutputPort();
    }
    StringCommandDispatcher* dispatcher = StringCommandDispatcher::getInstance();
    if (stringPort != 0) {
        for (const GfString& text : strings) {
            nStringVariant value(1);
            value.assign(text.c_str(), text.size());
            dispatcher->sendString(stringPort, &value);
        }
    }
    for (const GfString& text : commands) {
        if (commandPort == 0) {
            ViewPanelInterface::get()->runCommand(text);
            continue;
        }
        nStringVariant value(1);
        value.assign(text.c_str(), text.size());
        dispatcher->sendCommand(commandPort, &value);
    }
}
