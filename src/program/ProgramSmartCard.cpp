#include "program/ProgramSmartCard.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "smartcard/SmartCardManager.h"

ProgramSmartCard::ProgramSmartCard() = default;

ProgramSmartCard::~ProgramSmartCard() = default;

void ProgramSmartCard::start()
{
    const bool on = LocalInfo::getInstance()->get(&LocalRecord::smartCardEnable) != 0;
    Logger::Instance()->Log(
        LogCat::Misc, LogLevel::Info, "ProgramSmartCard::start smart-card readers %s", on ? "on" : "off");
    if (!on)
        return;
    m_manager = std::make_unique<SmartCardManager>(nullptr);
    m_manager->enable(true);
}

void ProgramSmartCard::stop()
{
    m_manager.reset();
}
