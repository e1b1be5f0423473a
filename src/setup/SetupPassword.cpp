#include "setup/SetupPassword.h"

#include "base/Logger.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/password/PasswordRules.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* c_inputMask = "9999";
constexpr const char* c_pagePrompt = "Password";
constexpr const char* c_prompts[] = { "Password 1", "Password 2", "Password 3", "Password 4" };

bool allDigits(const GfString& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SetupPassword* self(void* owner)
{
    return static_cast<SetupPassword*>(owner);
}

} // namespace

SetupPassword::SetupPassword(Setup& owner, LocalInfo& settings)
    : m_owner(owner)
    , m_settings(&settings)
{
    updateRules();
}

void SetupPassword::updateRules()
{
    m_rules = PasswordRules::forProfile(m_settings->get(&LocalRecord::securityProfile));
}

void SetupPassword::updateButtons()
{
    m_owner.host().setChannel(c_password5Channel, m_settings->getPagePass(c_protectedSlot).empty() ? 0 : 1);
}

void SetupPassword::showRuleWarning()
{
    m_owner.host().command(makeShowCommand(c_warningHideAddress, false));
    m_owner.showWarningMessage(c_ruleWarning, 0, true, GfString());
}

GfString SetupPassword::pageOfChannel(uint16_t channel) const
{
    switch (channel) {
    case 77:
        return c_protectedPage;
    case 1210:
        return m_owner.getConnectionNetworksPageName();
    case 1211:
        return m_owner.getConfigurationPageName();
    default:
        return GfString();
    }
}

void SetupPassword::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (state == 0)
        return;
    switch (channel) {
    case 31:
    case 32:
    case 33:
    case 34:
        editPassword(channel - 31);
        break;
    case 35:
        editPassword5();
        break;
    case 36:
        if (m_settings->getPagePass(c_protectedSlot).empty()) {
            editPassword5();
        } else {
            // Under the stricter profiles Password 5 can be changed, never
            // removed.
            if (m_settings->get(&LocalRecord::securityProfile) == 0)
                m_settings->setPagePass(c_protectedSlot, GfString());
            updateButtons();
        }
        break;
    case 77:
    case 1210:
    case 1211:
        enterProtectedPage(channel, pageOfChannel(channel));
        break;
    default:
        break;
    }
}

void SetupPassword::sendInputMask()
{
    if (m_owner.usesInputMasks())
        m_owner.host().command(makeInputMaskCommand(c_entryField) + c_inputMask);
}

void SetupPassword::editPassword(int slot)
{
    static constexpr KeyboardCallback c_callbacks[]
        = { password1Entered, password2Entered, password3Entered, password4Entered };
    GfString popup = m_owner.getPrivateKeyboardPopupName();
    m_owner.resolvePopupName(popup);
    m_owner.host().showKeyboard(popup, m_settings->getPagePass(slot), c_prompts[slot], this, c_callbacks[slot]);
}

void SetupPassword::editPassword5()
{
    sendInputMask();
    m_owner.host().showKeyboard(m_owner.getPrivateKeyboardPopupName(), m_settings->getPagePass(c_protectedSlot),
        "Password 5 (protected)", this, password5Callback);
}

void SetupPassword::realize()
{
    updateButtons();
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const bool calibrates = phal && phal->isTaveloS();
    m_owner.setButtonText(c_calibrateText, calibrates ? "Calibrate" : "");
    m_owner.host().command(makeShowCommand(c_calibrateText, calibrates));
}

void SetupPassword::enterProtectedPage(uint16_t channel, const GfString& page)
{
    const GfString password = m_settings->getPagePass(c_protectedSlot);
    if (password.empty()) {
        if (channel == 77) {
            PHAL* phal = PHALKeeper::getInstance()->phal();
            m_owner.setButtonText(c_calibrateText, phal && phal->isTaveloS() ? "Calibrate" : "");
        }
        m_owner.host().flipToPage(page);
        return;
    }
    const GfString popup
        = allDigits(password) ? m_owner.getPrivateKeypadPopupName() : m_owner.getPrivateKeyboardPopupName();
    sendInputMask();
    KeyboardCallback callback = channel == 77 ? protectedCallback
        : channel == 1210                     ? networksCallback
                                              : configurationCallback;
    m_owner.host().showKeyboard(popup, GfString(), c_pagePrompt, this, callback);
}

int SetupPassword::passwordEntered(int slot, const char* text)
{
    if (slot < 0 || slot >= c_protectedSlot)
        return 0;
    m_settings->setPagePass(slot, text ? text : "");
    return 1;
}

int SetupPassword::password5Entered(const char* text)
{
    const GfString entered = text ? text : "";
    const PasswordRuleSet* rules = m_owner.getPasswordRules();
    if (rules == nullptr || !rules->accepts(entered.c_str(), entered.size())) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "SetupPassword::password5Entered refused by the rules");
        showRuleWarning();
        updateButtons();
        return 0;
    }
    m_settings->setPagePass(c_protectedSlot, entered);
    updateButtons();
    return 1;
}

int SetupPassword::protectedPasswordEntered(const GfString& page, const char* text)
{
    const GfString entered = text ? text : "";
    bool open = entered == m_settings->getPagePass(c_protectedSlot);
    if (!open && m_settings->get(&LocalRecord::securityProfile) == 0) {
        const GfString service = m_settings->get(&LocalRecord::serviceAccessCode);
        open = !service.empty() && entered == service;
    }
    if (open)
        m_owner.host().flipToPage(page);
    return 1;
}

void SetupPassword::password1Entered(void* owner, const char* text)
{
    self(owner)->passwordEntered(0, text);
}

void SetupPassword::password2Entered(void* owner, const char* text)
{
    self(owner)->passwordEntered(1, text);
}

void SetupPassword::password3Entered(void* owner, const char* text)
{
    self(owner)->passwordEntered(2, text);
}

void SetupPassword::password4Entered(void* owner, const char* text)
{
    self(owner)->passwordEntered(3, text);
}

void SetupPassword::password5Callback(void* owner, const char* text)
{
    self(owner)->password5Entered(text);
}

void SetupPassword::protectedCallback(void* owner, const char* text)
{
    self(owner)->protectedPasswordEntered(c_protectedPage, text);
}

void SetupPassword::networksCallback(void* owner, const char* text)
{
    SetupPassword* page = self(owner);
    page->protectedPasswordEntered(page->m_owner.getConnectionNetworksPageName(), text);
}

void SetupPassword::configurationCallback(void* owner, const char* text)
{
    SetupPassword* page = self(owner);
    page->protectedPasswordEntered(page->m_owner.getConfigurationPageName(), text);
}
