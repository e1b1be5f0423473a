// The Panel's keyboard handlers: the key-string player of "^VKS" and the
// mouse router of the remote desktop, both made once by init.
#include "ui/Panel.h"

#include "base/Logger.h"

void Panel::installKeyHandlers()
{
    if (!m_pKeyboardHandler)
        m_pKeyboardHandler = std::make_unique<SendCommandKeyboardHandler>(SendCommandKeyboardHandler::c_panelBufferSize);
    if (!m_mouseRouter)
        m_mouseRouter = std::make_unique<MouseRouter>();
}

void Panel::playKeyString(std::string_view keys)
{
    if (!m_pKeyboardHandler) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "Panel::playKeyString no key-string player before init");
        return;
    }
    m_pKeyboardHandler->setKeyString(keys);
    m_pKeyboardHandler->processData();
}
