#include "ui/panel/MarqueeManager.h"

#include "base/Logger.h"
#include "ui/widgets/Button.h"

void MarqueeManager::init()
{
    setRateMs(c_rateMs);
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "MarqueeManager Rate=%d mS", static_cast<int>(c_rateMs));
}

void MarqueeManager::tell(Button& button)
{
    button.marqueeStep();
}
