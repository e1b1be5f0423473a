// The panel's keyboard router, the password prompt of protected buttons that
// the router completes, and the key handlers made by init.
#include "ui/panel/PanelKeyboard.h"

#include "base/Logger.h"
#include "event/ChannelDispatcher.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/PanelFocus.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/PanelViewLink.h"
#include "ui/panel/Popup.h"
#include "ui/views/PageView.h"
#include "ui/views/View.h"

void PanelKeyboard::RouterDeleter::operator()(KeyboardRouter* router) const
{
    delete router;
}

KeyboardRouter& PanelKeyboard::router()
{
    std::lock_guard lock(m_routerMutex);
    if (!m_router)
        m_router.reset(new KeyboardRouter(*this, m_store, m_pages, m_focus, *m_timers));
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
        m_mouseRouter = std::make_unique<MouseRouter>(*ChannelDispatcher::getInstance());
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

void PanelKeyboard::runCommand(const GfString& text)
{
    m_views.command(KeyboardRouter::c_port, text);
}

bool PanelKeyboard::textFieldHasFocus() const
{
    const PageView* holder = m_focus.inputFocusHolder();
    const View* focus = holder != nullptr ? holder->getFocusView() : nullptr;
    return focus != nullptr && focus->isTextArea();
}

const PanelServices& PanelKeyboard::services() const
{
    return m_views.services();
}

Model* PanelKeyboard::field(const GfString& popupName) const
{
    const Popup* popup = m_store.getPopup(popupName);
    if (popup == nullptr)
        return nullptr;
    for (Model* button : popup->getButtons())
        if (button->getAddressPort() == KeyboardRouter::c_port
            && button->getAddressCode() == KeyboardRouter::c_fieldAddress)
            return button;
    return nullptr;
}
