// The smart-card page joined to the smart-card readers: the page's switch
// goes to the SmartCardManager this object owns, and what the manager tells
// its owner (no reader, no card, when switched off) comes back to the page.
// The readers' own reports reach the page as events, through the setup event
// handler.
#pragma once

#include "setup/SmartCardService.h"
#include "smartcard/SmartCardStatusInterface.h"

#include <memory>

class SetupSmartCard;
class SmartCardManager;

class ProgramSmartCardService : public SmartCardService, public SmartCardStatusInterface {
public:
    explicit ProgramSmartCardService(SetupSmartCard& page);
    // The manager goes first: stopping it reports to the page.
    ~ProgramSmartCardService() override;
    ProgramSmartCardService(const ProgramSmartCardService&) = delete;
    ProgramSmartCardService& operator=(const ProgramSmartCardService&) = delete;

    // The page's factory.
    static std::unique_ptr<SmartCardService> make(SetupSmartCard& page);

    // SmartCardService
    void enable(bool on) override;

    // SmartCardStatusInterface
    void setReaderStatus(bool present, const char* name) override;
    void setCardStatus(bool present, const char* data) override;

private:
    SetupSmartCard& m_page;
    std::unique_ptr<SmartCardManager> m_manager;
};
