#include "program/ProgramSetupPages.h"

#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "setup/Setup.h"
#include "setup/SetupNetwork.h"
#include "setup/SetupNotify.h"

std::unique_ptr<SetupPageManager> makeProgramSetupPage(SetupPageId id, Setup& setup)
{
    switch (id) {
    case SetupPageId::Network: {
        // Wi-Fi security settings only where the platform has Wi-Fi (not on
        // the i.MX boards).
        PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
        std::unique_ptr<WirelessSecurity> security;
        if (phal && phal->supportsWireless())
            security = std::make_unique<WirelessSecurity>(&setup.getHost(), setup.getLocalInfo());
        return std::make_unique<SetupNetwork>(setup, nullptr, std::move(security));
    }
    case SetupPageId::Notify:
        // Made after the network page, whose master fields it refreshes.
        return std::make_unique<SetupNotify>(setup, setup.getSetupNetwork());
    default:
        return nullptr;
    }
}
