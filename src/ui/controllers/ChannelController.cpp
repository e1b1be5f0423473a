#include "ui/controllers/ChannelController.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "ui/widgets/Model.h"

void ChannelController::press(MouseEvent*)
{
    send(1, "ChannelController: Push (port[%d], channel[%d], state[%d]");
}

void ChannelController::release(MouseEvent*)
{
    send(0, "ChannelController: Release (port[%d], channel[%d], state[%d]");
}

void ChannelController::send(int state, const char* text)
{
    const uint16_t code = m_button->getChannelCode();
    if (code == 0)
        return;
    const uint16_t port = m_button->getChannelPort();
    Logger::Instance()->Log(LogCat::Channel, LogLevel::Diag, text, port, code, state);
    ChannelDispatcher::getInstance()->sendChannel(port, code, state, m_button);
}
