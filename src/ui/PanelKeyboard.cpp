// The panel's keyboard router, the password prompt of protected buttons that
// the router completes, and the key handlers made by init.
#include "ui/PanelKeyboard.h"

#include "base/Logger.h"
#include "ui/KeyboardRouter.h"

void PanelKeyboard::RouterDeleter::operator()(KeyboardRouter* router) const
{
    delete router;
}

KeyboardRouter& PanelKeyboard::router()
{
    std::lock_guard lock(m_routerMutex);
    if (!m_router)
        m_router.reset(new KeyboardRouter(m_panel, m_timers));
    return *m_router;
}

void PanelKeyboard::openPasswordEntry(const GfString& popup, PromptDone done)
{
    {
        std::lock_guard lock(m_passwordMutex);
        m_passwordDone = std::move(done);
    }
    router().showKeyboard(
        popup, nullptr, nullptr, this, &PanelKeyboard::passwordEntered, &PanelKeyboard::passwordAbandoned);
}

void PanelKeyboard::passwordEntered(void* owner, const char* text)
{
    auto* keyboard = static_cast<PanelKeyboard*>(owner);
    PromptDone done;
    {
        std::lock_guard lock(keyboard->m_passwordMutex);
        done = std::move(keyboard->m_passwordDone);
        keyboard->m_passwordDone = nullptr;
    }
    if (done)
        done(GfString(text != nullptr ? text : ""));
}

void PanelKeyboard::passwordAbandoned(void* owner, const char*)
{
    auto* keyboard = static_cast<PanelKeyboard*>(owner);
    std::lock_guard lock(keyboard->m_passwordMutex);
    keyboard->m_passwordDone = nullptr;
}

void PanelKeyboard::installKeyHandlers()
{
    if (!m_keyStringPlayer)
        m_keyStringPlayer = std::make_unique<SendCommandKeyboardHandler>(SendCommandKeyboardHandler::c_panelBufferSize);
    if (!m_mouseRouter)
        m_mouseRouter = std::make_unique<MouseRouter>();
}

void PanelKeyboard::playKeyString(std::string_view keys)
{
    if (!m_keyStringPlayer) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Error, "Panel::playKeyString no key-string player before init");
        return;
    }
    m_keyStringPlayer->setKeyString(keys);
    m_keyStringPlayer->processData();
}
