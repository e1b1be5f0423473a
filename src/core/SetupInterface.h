// The setup pages of the platform, registered by the platform's
// initialisation (App::getSetup / App::setSetup); the setup subsystem adds the
// operations its users call.
#pragma once

#include "base/GfString.h"
#include "core/PasswordRuleSet.h"

#include <cstdint>

struct DnsConfig;
struct IpConfig;
class NetworkInterface;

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

    // What the console and the remote services ask of the setup pages. The
    // defaults answer as pages that show nothing of it.
    // 0: the cache page's values; 901: after the flash-backup state changed.
    virtual void setupApiUpdateCache(int /*channel*/) { }
    // The largest NV cache size in MB the cache page allows.
    virtual unsigned setupApiGetMaxCacheSize() { return 0; }
    // New IP or DNS settings for the network page; any argument may be null.
    virtual void setNetworkConfig(IpConfig* /*ip*/, DnsConfig* /*dns*/, NetworkInterface* /*interface*/) { }
    virtual void updateNetworkPages(int /*reason*/) { }
    virtual void updateFileRam() { }
    virtual void setupApiSetMotionBeep(bool /*on*/) { }
    virtual int setupApiGetMotionLevel() { return 0; }
    virtual int setupApiGetMotionThreshold() { return 0; }
    virtual int setupApiGetLightLux() { return 0; }
    virtual int setupApiGetLightAverage() { return 0; }
    virtual int setupApiGetBacklightLevel() { return 0; }
    virtual int setupApiGetSensorLevel() { return 0; }
    virtual int setupApiGetSensorThreshold() { return 0; }
    // 0 answers the current value, 1 starts a calibration, another sets it.
    virtual int setupApiLightCalibration(int value) { return value > 1 ? value : 0; }
    virtual int setupApiGetWifiRestartCount() { return 0; }
    virtual void setupApiSetBluetoothPin(const char* /*pin*/) { }
    // 0, 0, 0 clears the stored calibration.
    virtual void setupApiSetTouchCalibration(int /*pressure*/, int /*resistance*/, int /*extra*/) { }
    // The periodic system checks by type (1: the network check); the new
    // enable mask, and whether a type is enabled.
    virtual uint32_t setSelectiveEnable(int /*type*/, bool /*enable*/) { return 0; }
    virtual bool getSelectiveEnable(int /*type*/) { return false; }
    // Hot plug: a USB drive to scan for user page packages, the drive gone,
    // a delivered user kit (the first line of its file), sound cards changed.
    virtual void userPageDownloadReady(const GfString& name) { (void)name; }
    virtual void userPageMediaRemoved() { }
    virtual void userKitFileReady(const GfString& line) { (void)line; }
    virtual void refreshAudioDevices() { }
    // A firmware download into the sensor microcontroller: bytes written so
    // far of the whole image, shown as a percentage.
    virtual void showDownloadProgress(uint32_t /*done*/, uint32_t /*total*/) { }

    // What the panel commands ask besides; the defaults stand for pages that
    // have no such page or button.
    // The passcode page empties its user list.
    virtual void setupApiClearUserList() { }
    // "Wired:<mac>,Wireless:<mac>", appended to out.
    virtual void setupApiGetMacAddressList(GfString& out) { (void)out; }
    // The Wi-Fi page's "<address>,<mask>,<gateway>,<network name>,", appended
    // to out; false (out untouched) without a Wi-Fi interface.
    virtual bool setupApiGetWifiInformation(GfString& out)
    {
        (void)out;
        return false;
    }
    // The sensor page's buttons: the motion sensor switch (channel 163), the
    // motion test (179) and the IR receive frequency (855 on, 854 off).
    virtual void setupApiToggleMotion() { }
    virtual void setupApiStartMotionTest() { }
    virtual void setupApiSetIrFrequency(bool on) { (void)on; }
    // The sensor page's motion test; 0 while none runs.
    virtual int setupApiGetMotionTestState() { return 0; }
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
    // The password rules of the active security profile; null without a
    // password page (a caller then refuses the password).
    virtual const PasswordRuleSet* getPasswordRules() { return nullptr; }
    // The password page's warning for a password that breaks the rules.
    virtual void showPasswordRuleWarning() { }
    // After the phone commands changed the SIP settings: the SIP page shows
    // them again.
    virtual void setupApiReloadSip() { }
    // The remote-control server's number of connected viewers.
    virtual void setupApiSetWebConnections(int count) { (void)count; }
    virtual void toggleSetupPage() { }
};
