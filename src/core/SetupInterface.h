// The setup pages of the platform, registered by the platform's
// initialisation (App::getSetup / App::setSetup); the setup subsystem adds the
// operations its users call.
#pragma once

#include "base/GfString.h"

#include <cstdint>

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

    // What the panel commands ask of the setup pages; the defaults stand for
    // pages that have no such page or button.
    // The information page reads the panel's texts and network state again.
    virtual void setupApiUpdatePanelInfo() { }
    // The cache page redraws its figures (what: 0, or 901 for the enable).
    virtual void setupApiUpdateCache(int what) { (void)what; }
    // The largest flash cache the cache page offers, in MB; 0 for none.
    virtual uint32_t setupApiGetMaxCacheSize() { return 0; }
    // The passcode page empties its user list.
    virtual void setupApiClearUserList() { }
    // "Wired:<mac>,Wireless:<mac>", appended to out.
    virtual void setupApiGetMacAddressList(GfString& out) { (void)out; }
    // The sensor page's buttons: the motion sensor switch (channel 163), the
    // motion test (179) and the IR receive frequency (855 on, 854 off).
    virtual void setupApiToggleMotion() { }
    virtual void setupApiStartMotionTest() { }
    virtual void setupApiSetIrFrequency(bool on) { (void)on; }
    // The sensor page's motion test; 0 while none runs.
    virtual int setupApiGetMotionTestState() { return 0; }
};
