// The password page of the setup pages: the five panel passwords, slots 0 to
// 4 of the setting "pagePass". Passwords 1 to 4 are what project buttons may
// ask for; Password 5 guards the protected setup pages ("__protected",
// "__setupConnectionNetworks", "__setupConfiguration"), which open without a
// prompt while it is empty. Under security profile 0 the service access code
// opens them too.
//
// The page also holds the rule set of the active security profile, which new
// values of Password 5, of the user codes and of the web-control password
// must pass (Setup::getPasswordRules hands it out).
//
// Every password is typed on the private keyboard or keypad and never shown
// or logged; channel 36 shows only whether Password 5 is set.
//
// Threads: presses and keyboard completions on the event loop, updateRules
// and updateButtons on the framework's; the rule set pointer is atomic.
#pragma once

#include "base/GfString.h"
#include "core/PasswordRuleSet.h"
#include "setup/SetupPageManager.h"

#include <atomic>

class LocalInfo;
class Setup;

class SetupPassword : public SetupPageManager {
public:
    static constexpr int c_protectedSlot = 4;
    static constexpr int c_ruleWarning = 11;
    static constexpr uint16_t c_password5Channel = 36;
    static constexpr uint32_t c_calibrateText = 80;
    static constexpr uint32_t c_warningHideAddress = 240;
    static constexpr uint32_t c_entryField = 5;
    static constexpr const char* c_protectedPage = "__protected";

    explicit SetupPassword(Setup& owner, LocalInfo& settings);

    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    // Channel 36, and the calibrate key of "__protected" (text 80) captioned
    // and shown only where the touch can be calibrated, however the page is
    // reached later.
    void realize() override;
    // Channel 36: on while Password 5 is set.
    void updateButtons() override;

    // Points the rules at the set of the current security profile.
    void updateRules();
    const PasswordRuleSet* rules() const { return m_rules.load(); }
    // Warning 11 on the current page, closable.
    void showRuleWarning();

    // The completions; 1 when the text was taken.
    int passwordEntered(int slot, const char* text);
    int password5Entered(const char* text);
    // The prompt of a protected page: its page flips on Password 5, or on
    // the service access code under profile 0.
    int protectedPasswordEntered(const GfString& page, const char* text);

private:
    void editPassword(int slot);
    void editPassword5();
    void enterProtectedPage(uint16_t channel, const GfString& page);
    void sendInputMask();
    GfString pageOfChannel(uint16_t channel) const;

    static void password1Entered(void* owner, const char* text);
    static void password2Entered(void* owner, const char* text);
    static void password3Entered(void* owner, const char* text);
    static void password4Entered(void* owner, const char* text);
    static void password5Callback(void* owner, const char* text);
    static void protectedCallback(void* owner, const char* text);
    static void networksCallback(void* owner, const char* text);
    static void configurationCallback(void* owner, const char* text);

    Setup& m_owner;
    LocalInfo* m_settings;
    std::atomic<const PasswordRuleSet*> m_rules { nullptr };
};
