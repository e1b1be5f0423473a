#include "audio/PanelPosition.h"

#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "ui/Panel.h"

namespace PanelPosition {

bool isLowered()
{
    PHAL* phal = PHALKeeper::getInstance()->m_pPhal;
    if (phal == nullptr || !phal->hasPositionSensor())
        return false;
    return !Panel::Instance()->input().isFlippedUp();
}

} // namespace PanelPosition
