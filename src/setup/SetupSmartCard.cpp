#include "setup/SetupSmartCard.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

SetupSmartCard::SetupSmartCard(Setup& owner, const ServiceFactory& makeService, LocalInfo& settings)
    : m_owner(owner)
    , m_settings(&settings)
{
    if (makeService)
        m_service = makeService(*this);
}

SetupSmartCard::~SetupSmartCard()
{
    // The service reports back to the page while it stops.
    if (m_service)
        m_service->enable(false);
    m_service.reset();
}

void SetupSmartCard::enableService(bool on)
{
    if (m_service) {
        m_service->enable(on);
        return;
    }
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Diag, "SetupSmartCard::enableService no smart-card service on this panel");
    if (!on) {
        setCardStatus(false, nullptr);
        setReaderStatus(false, nullptr);
    }
}

void SetupSmartCard::realize()
{
    updateScreen();
    showTexts();
    enableService(m_settings->get(&LocalRecord::smartCardEnable) != 0);
}

void SetupSmartCard::updateScreen()
{
    m_owner.host().setChannel(c_enableChannel, m_settings->get(&LocalRecord::smartCardEnable) & 0xFF);
}

void SetupSmartCard::showTexts()
{
    GfString card;
    GfString reader;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        card = m_cardText;
        reader = m_readerText;
    }
    m_owner.setButtonText(c_cardChannel, setupCommandText(card));
    m_owner.setButtonText(c_readerChannel, setupCommandText(reader));
}

void SetupSmartCard::setReaderStatus(bool present, const char* name)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readerText = present && name ? name : "";
    }
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Diag, "SetupSmartCard::setReaderStatus %s",
        present ? "a reader is there" : "no reader: its text cleared");
    showTexts();
    m_owner.host().setChannel(c_readerChannel, present ? 1 : 0);
}

void SetupSmartCard::setCardStatus(bool present, const char* text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cardText = present && text ? text : "";
    }
    showTexts();
    m_owner.host().setChannel(c_cardChannel, present ? 1 : 0);
}

void SetupSmartCard::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    if (channel != c_enableChannel || state == 0)
        return;
    const uint16_t enabled = m_settings->get(&LocalRecord::smartCardEnable);
    const uint16_t next = enabled <= 1 ? static_cast<uint16_t>(1 - enabled) : 0;
    m_settings->setSmartCardEnable(next);
    enableService(next != 0);
    updateScreen();
}
