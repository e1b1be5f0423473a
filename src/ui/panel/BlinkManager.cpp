#include "ui/panel/BlinkManager.h"

#include "base/Logger.h"
#include "ui/widgets/Button.h"

void BlinkManager::setRate(uint32_t tenths)
{
    const uint32_t ms = tenths * 100;
    setRateMs(ms);
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "BlinkManager Rate=%d mS", static_cast<int>(ms));
}

void BlinkManager::tickStarting()
{
    m_phase.store(m_phase.load() == 0 ? 1 : 0);
}

void BlinkManager::tell(Button& button)
{
    button.setBlinkState(m_phase.load());
}
