// The setup pages of the platform, registered by the platform's
// initialisation (App::getSetup / App::setSetup); the setup subsystem adds the
// operations its users call.
#pragma once

#include "base/GfString.h"

class SetupInterface {
public:
    virtual ~SetupInterface() = default;
    // Flips the panel to the page "__setup".
    virtual void showSetupPage() = 0;
    // The system popups' names (the base setup's; a platform may have others).
    virtual GfString getPrivateKeypadPopupName() { return "__keypadPrivate"; }
    virtual GfString getPrivateKeyboardPopupName() { return "__keyboardPrivate"; }
    virtual GfString getKeyboardPopupName() { return "__keyboard"; }
    virtual GfString getVirtualKeyboardPopupName() { return "__keyboardVirtual"; }
    virtual GfString getKeypadPopupName() { return "__keypad"; }
    virtual GfString getExtendedKeypadPopupName() { return "__keypadExtend"; }
    virtual GfString getTelephoneKeypadPopupName() { return "__keypadTele"; }
    // The setup pages' own name for a system page or popup name ("__..."),
    // empty when they have none.
    virtual GfString translateSystemName(const GfString& name)
    {
        (void)name;
        return GfString();
    }
};
