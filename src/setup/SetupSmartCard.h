// The smart-card reader switch of the setup pages (1275, the setting
// "smartCardEnable", carried out by the reader service the page owns) and
// the reader (1279) and card (1276) present now, as the setup event handler
// reports them.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"
#include "setup/SmartCardService.h"

#include <functional>
#include <memory>
#include <mutex>

class LocalInfo;
class Setup;

class SetupSmartCard : public SetupPageManager {
public:
    static constexpr uint16_t c_enableChannel = 1275;
    static constexpr uint16_t c_cardChannel = 1276;
    static constexpr uint16_t c_readerChannel = 1279;

    // Makes the page's reader service (null: none on this panel).
    using ServiceFactory = std::function<std::unique_ptr<SmartCardService>(SetupSmartCard&)>;

    explicit SetupSmartCard(Setup& owner, const ServiceFactory& makeService, LocalInfo& settings);
    // Stops the service first.
    ~SetupSmartCard() override;

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void updateButtons() override { updateScreen(); }

    void updateScreen();
    void showTexts();
    // name and text: null when absent.
    void setReaderStatus(bool present, const char* name);
    void setCardStatus(bool present, const char* text);

private:
    void enableService(bool on);

    Setup& m_owner;
    LocalInfo* m_settings;
    std::mutex m_mutex;
    GfString m_cardText;
    GfString m_readerText;
    std::unique_ptr<SmartCardService> m_service;
};
