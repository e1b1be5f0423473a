#include "program/ProgramSetupPages.h"

#include "setup/SetupAudio.h"
#include "setup/SetupBluetooth.h"
#include "setup/SetupCache.h"
#include "setup/SetupDiagnostics.h"
#include "setup/SetupEventHandler.h"

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& owner)
{
    switch (id) {
    case SetupPageId::Audio:
        return std::make_unique<SetupAudio>(owner);
    case SetupPageId::Cache:
        return std::make_unique<SetupCache>(owner);
    // No Bluetooth manager is installed yet: the page shows no adapter.
    case SetupPageId::Bluetooth:
        return std::make_unique<SetupBluetooth>(owner);
    case SetupPageId::Diagnostics:
        return std::make_unique<SetupDiagnostics>(owner);
    case SetupPageId::EventHandler:
        return std::make_unique<SetupEventHandler>(owner);
    default:
        return nullptr;
    }
}
