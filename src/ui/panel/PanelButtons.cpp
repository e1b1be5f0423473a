#include "ui/panel/Panel.h"

#include "base/CHeap.h"
#include "base/Logger.h"
#include "base/nVariant.h"
#include "event/AddressDispatcher.h"
#include "event/LevelDispatcher.h"
#include "ui/panel/Page.h"
#include "ui/panel/Popup.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

namespace {

// The level value that tells the setup page how low memory is.
constexpr uint8_t c_lowMemoryLevelValue = 6;

} // namespace

bool Panel::heapLowMemory()
{
    return CHeap::Instance()->IsLowMemory();
}

void Panel::showLowMemoryPopup(const GfString& popup, uint16_t level)
{
    if (!m_lowMemory || !m_lowMemory()) {
        return;
    }
    flip("__setup", true, true);
    showPopup(popup, "__setup", true);
    nVariant value;
    value.setUByte(c_lowMemoryLevelValue);
    LevelDispatcher::getInstance()->sendLevel(0, level, &value, nullptr);
}
