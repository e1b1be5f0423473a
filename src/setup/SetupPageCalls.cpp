// The calls of the other subsystems that the setup object hands to one of
// its page managers.
#include "base/Logger.h"
#include "setup/Setup.h"
#include "setup/SetupPasscode.h"
#include "setup/SetupPassword.h"
#include "setup/SetupSip.h"
#include "setup/SetupWeb.h"

namespace {

template <class Page> Page* pageOf(Setup& setup, SetupPageId id)
{
    return dynamic_cast<Page*>(setup.getSetupPage(id));
}

} // namespace

const PasswordRuleSet* Setup::getPasswordRules()
{
    SetupPassword* password = pageOf<SetupPassword>(*this, SetupPageId::Password);
    return password ? password->rules() : nullptr;
}

void Setup::showPasswordRuleWarning()
{
    if (SetupPassword* password = pageOf<SetupPassword>(*this, SetupPageId::Password))
        password->showRuleWarning();
    else
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "No password object present");
}

void Setup::setupApiClearUserList()
{
    if (SetupPasscode* passcode = pageOf<SetupPasscode>(*this, SetupPageId::Passcode))
        passcode->clearUsers();
}

void Setup::setupApiReloadSip()
{
    if (SetupSip* sip = pageOf<SetupSip>(*this, SetupPageId::Sip)) {
        sip->loadSettings();
        sip->updateScreen(0, false);
    }
}

void Setup::setupApiSetWebConnections(int count)
{
    if (SetupWeb* web = pageOf<SetupWeb>(*this, SetupPageId::Web))
        web->setCurrentConnect(count);
}

void Setup::securityProfileChanged()
{
    setupApiClearUserList();
    if (SetupPassword* password = pageOf<SetupPassword>(*this, SetupPageId::Password))
        password->updateRules();
}
