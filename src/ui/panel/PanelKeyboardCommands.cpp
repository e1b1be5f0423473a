// The keyboard commands of the panel and what its keyboard router asks of
// the panel.
#include "ui/panel/Panel.h"

#include "core/SetupInterface.h"
#include "event/CommandData.h"
#include "ui/panel/KeyboardRouter.h"
#include "ui/panel/Popup.h"
#include "ui/panel/SetupPopupNames.h"

namespace {

constexpr uint32_t c_virtualKeyboard = 125;
constexpr uint32_t c_closeKeyboards = 130;

using PopupName = GfString (SetupInterface::*)();

struct KeyboardId {
    uint32_t id;
    PopupName popup;
};

constexpr KeyboardId c_entryIds[] = {
    { 123, &SetupInterface::getKeyboardPopupName },
    { 124, &SetupInterface::getPrivateKeyboardPopupName },
    { 126, &SetupInterface::getKeypadPopupName },
    { 127, &SetupInterface::getPrivateKeypadPopupName },
    { 128, &SetupInterface::getExtendedKeypadPopupName },
    { 129, &SetupInterface::getTelephoneKeypadPopupName },
};

// What "AKEYR" closes: every keyboard and keypad but the virtual keyboard.
constexpr PopupName c_closedByReset[] = {
    &SetupInterface::getKeyboardPopupName,
    &SetupInterface::getPrivateKeyboardPopupName,
    &SetupInterface::getKeypadPopupName,
    &SetupInterface::getPrivateKeypadPopupName,
    &SetupInterface::getExtendedKeypadPopupName,
    &SetupInterface::getTelephoneKeypadPopupName,
};

} // namespace

bool Panel::executeKeyboardCommand(CommandData& data)
{
    SetupInterface& names = setupPopupNames(m_services.setup);
    const auto resolved = [&](PopupName name) {
        GfString popup = (names.*name)();
        m_store.resolvePopupName(popup);
        return popup;
    };
    if (data.id == c_virtualKeyboard) {
        attachPopup(resolved(&SetupInterface::getVirtualKeyboardPopupName), GfString(), true);
        return true;
    }
    if (data.id == c_closeKeyboards) {
        // A keyboard the project lacks is named in the log like any other
        // popup that is not there.
        for (PopupName name : c_closedByReset)
            detachPopupAnywhere(resolved(name), true);
        return true;
    }
    for (const KeyboardId& entry : c_entryIds) {
        if (entry.id != data.id)
            continue;
        const CmdPageRecord& record = data.record<CmdPageRecord>();
        m_keyboard.router().showKeyboard(resolved(entry.popup), record.first, record.second, nullptr, nullptr, nullptr);
        return true;
    }
    return false;
}
