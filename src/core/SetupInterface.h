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
    // Hot plug: a USB drive to scan for user page packages, the drive gone,
    // a delivered user kit (the first line of its file), sound cards changed.
    virtual void userPageDownloadReady(const GfString& name) { (void)name; }
    virtual void userPageMediaRemoved() { }
    virtual void userKitFileReady(const GfString& line) { (void)line; }
    virtual void refreshAudioDevices() { }
};
