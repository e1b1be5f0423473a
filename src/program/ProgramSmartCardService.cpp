#include "program/ProgramSmartCardService.h"

#include "base/Logger.h"
#include "setup/SetupSmartCard.h"
#include "smartcard/SmartCardManager.h"

ProgramSmartCardService::ProgramSmartCardService(SetupSmartCard& page)
    : m_page(page)
    , m_manager(std::make_unique<SmartCardManager>(this))
{
}

ProgramSmartCardService::~ProgramSmartCardService()
{
    m_manager.reset();
}

std::unique_ptr<SmartCardService> ProgramSmartCardService::make(SetupSmartCard& page)
{
    return std::make_unique<ProgramSmartCardService>(page);
}

void ProgramSmartCardService::enable(bool on)
{
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Info, "ProgramSmartCardService::enable smart-card readers %s", on ? "on" : "off");
    m_manager->enable(on);
}

void ProgramSmartCardService::setReaderStatus(bool present, const char* name)
{
    m_page.setReaderStatus(present, name);
}

void ProgramSmartCardService::setCardStatus(bool present, const char* data)
{
    m_page.setCardStatus(present, data);
}
