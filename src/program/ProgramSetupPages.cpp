#include "program/ProgramSetupPages.h"

#include "setup/Setup.h"
#include "setup/SetupNetwork.h"
#include "setup/SetupNotify.h"

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& setup)
{
    switch (id) {
    case SetupPageId::Network:
        return std::make_unique<SetupNetwork>(setup);
    case SetupPageId::Notify:
        // Made after the network page, whose master fields it refreshes.
        return std::make_unique<SetupNotify>(setup, setup.getSetupNetwork());
    default:
        return nullptr;
    }
}
