#include "program/ProgramSetupPages.h"

#include "setup/SetupPasscode.h"
#include "setup/SetupPassword.h"
#include "setup/SetupSip.h"
#include "setup/SetupTime.h"
#include "setup/SetupWeb.h"
#include "ui/Panel.h"

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& owner)
{
    switch (id) {
    case SetupPageId::Password:
        return std::make_unique<SetupPassword>(owner);
    case SetupPageId::Time:
        return std::make_unique<SetupTime>(owner);
    case SetupPageId::Passcode: {
        Panel* panel = Panel::Instance();
        return std::make_unique<SetupPasscode>(owner, panel ? panel->passcode() : nullptr);
    }
    case SetupPageId::Web:
        return std::make_unique<SetupWeb>(owner);
    case SetupPageId::Sip:
        return std::make_unique<SetupSip>(owner);
    default:
        return nullptr;
    }
}
