// The virtual-PC view's keyboards for its password, host and port: the
// system keyboard popups, opened through the panel's text-entry router. The
// keys typed on them pass the view, which holds the focus, on their way to
// the entry: the view keeps them from the remote desktop, so a password
// typed there never reaches a window of the remote computer.
#include "rfbclient/VirtualPcView.h"

#include "core/SetupInterface.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/VirtualPcController.h"
#include "rfbclient/VpcManager.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/SetupPopupNames.h"
#include "ui/views/ViewPanelInterface.h"

#include <cstdlib>
#include <string>

namespace {

KeyboardRouter* keyboard()
{
    ViewPanelInterface* panel = ViewPanelInterface::get();
    return panel != nullptr ? panel->textEntryRouter() : nullptr;
}

// The keyboard popups' names, as the panel's setup pages have them.
SetupInterface& popupNames()
{
    return setupPopupNames(ViewPanelInterface::get()->services().setup);
}

VirtualPcView* viewOf(void* owner)
{
    return static_cast<VirtualPcView*>(owner);
}

} // namespace

void VirtualPcView::openEntry(
    const GfString& popup, const GfString& initial, const char* prompt, void (*done)(void* owner, const char* text))
{
    KeyboardRouter* router = keyboard();
    if (router == nullptr)
        return;
    m_entryOpen = true;
    // A project's own keyboard popup takes the place of the system one.
    router->showKeyboard(ViewPanelInterface::get()->resolvedPopupName(popup), initial.c_str(), prompt, this, done,
        [](void* owner, const char*) { viewOf(owner)->m_entryOpen = false; });
}

bool VirtualPcView::entryOpen() const
{
    if (!m_entryOpen.load())
        return false;
    // An entry the router closed without telling this view (its popup
    // hidden from elsewhere) no longer holds the keys.
    KeyboardRouter* router = keyboard();
    return router != nullptr && router->entryOpen();
}

void VirtualPcView::showPasswordKeyboard()
{
    openEntry(
        popupNames().getPrivateKeyboardPopupName(), GfString(), "Vpc Password", [](void* owner, const char* text) {
            viewOf(owner)->m_entryOpen = false;
            viewOf(owner)->setPassword(GfString(text != nullptr ? text : ""));
        });
}

void VirtualPcView::showHostKeyboard()
{
    openEntry(popupNames().getKeyboardPopupName(), getHost(), "Vpc Host", [](void* owner, const char* text) {
        VirtualPcView* view = viewOf(owner);
        view->m_entryOpen = false;
        const GfString host(text != nullptr ? text : "");
        view->setHost(host);
        // The annotation host follows the desktop's.
        if (AnnotationLayer* layer = view->m_annotation.load())
            layer->setHost(host);
    });
}

void VirtualPcView::showPortKeypad()
{
    openEntry(popupNames().getKeypadPopupName(), std::to_string(m_vpcPort.load()).c_str(), "Vpc Port",
        [](void* owner, const char* text) {
            viewOf(owner)->m_entryOpen = false;
            const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
            viewOf(owner)->setPort(uint16_t(value & 0xFFFF));
        });
}

void VirtualPcView::setFocus(bool gained)
{
    // A lost focus always lets the annotation link go.
    if (AnnotationLayer* layer = m_annotation.load(); layer != nullptr && (!gained || (isVisible() && isEnabled())))
        layer->setFocus(gained);
    if (!isVisible() || !isEnabled() || !gained)
        return;
    if (KeyboardRouter* router = keyboard())
        router->resetShiftState();
    if (VpcManager* manager = VpcManager::get()) {
        VpcBufferLock held(manager, getHost(), m_vpcPort.load());
        if (RfbBuffer* buffer = held.get())
            buffer->attachView(this);
    }
    syncControllers();
}

void VirtualPcView::syncControllers()
{
    // While drawing is on the touches belong to the annotation.
    if (std::shared_ptr<VirtualPcController> controller = m_controller)
        controller->setEnabled(annotating() == nullptr);
}
