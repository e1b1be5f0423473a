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
    static constexpr const char* c_privateKeypadPopup = "__keypadPrivate";
    static constexpr const char* c_privateKeyboardPopup = "__keyboardPrivate";

    // The system popups' names (the base setup's; a platform may have others).
    // The private keypad and keyboard ask for the passcode of a protected
    // button: the keypad for a numeric one, else the keyboard.
    virtual GfString getPrivateKeypadPopupName() { return c_privateKeypadPopup; }
    virtual GfString getPrivateKeyboardPopupName() { return c_privateKeyboardPopup; }
    virtual GfString getKeyboardPopupName() { return "__keyboard"; }
    virtual GfString getVirtualKeyboardPopupName() { return "__keyboardVirtual"; }
    virtual GfString getKeypadPopupName() { return "__keypad"; }
    virtual GfString getExtendedKeypadPopupName() { return "__keypadExtend"; }
    virtual GfString getTelephoneKeypadPopupName() { return "__keypadTele"; }
    // After the power-up popups: a failed firmware upgrade's message.
    virtual void checkUpgradeError() { }
    // The setup pages' own name for a system page or popup name ("__..."),
    // empty when they have none.
    virtual GfString translateSystemName(const GfString& name)
    {
        (void)name;
        return GfString();
    }

    // The operations the other subsystems call on the setup pages; each does
    // nothing (or answers 0) without them.
    // The feedback of every setup button from the settings, then button 0.
    virtual void setupApiRefresh() { }
    virtual void setupApiUpdateScreen() { }
    virtual void setupApiUpdatePanelInfo() { }
    virtual void setupApiUpdateProjectInfo() { }
    virtual void updateVolumeTexts() { }
    // A call's audio is up: its volumes are shown; voipEnd shows the others
    // again.
    virtual void voipStart() { }
    virtual void voipEnd() { }
    virtual bool isVoipActive() { return false; }
    // The popup "__warningMessage" with prepared message `message` on page
    // (empty: the current one), hidden after timeoutMs when positive; its
    // close button hides it when closeHides is set.
    virtual void showWarningMessage(int message, int timeoutMs, bool closeHides, const GfString& page)
    {
        (void)message;
        (void)timeoutMs;
        (void)closeHides;
        (void)page;
    }
    virtual void setSetupButtonHidden(bool hidden) { (void)hidden; }
    virtual void toggleSetupPage() { }
};
