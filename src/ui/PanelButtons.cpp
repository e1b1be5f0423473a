#include "ui/Panel.h"

#include "base/CHeap.h"
#include "base/Logger.h"
#include "base/nVariant.h"
#include "event/AddressDispatcher.h"
#include "event/LevelDispatcher.h"
#include "ui/Button.h"
#include "ui/Page.h"
#include "ui/Popup.h"
#include "ui/State.h"

namespace {

// The level value that tells the setup page how low memory is.
constexpr uint8_t c_lowMemoryLevelValue = 6;

} // namespace

void Panel::getButtonText(GfString& text, uint16_t address, int state)
{
    auto* model = dynamic_cast<Model*>(AddressDispatcher::getInstance()->getElement(0, address, true));
    if (model == nullptr) {
        return;
    }
    GfWideString wide;
    {
        ModelLock lock(*model);
        State* found = model->getState(state);
        if (found == nullptr) {
            return;
        }
        wide = found->getText();
    }
    GfString out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        if (c >= 0 && c <= 255) {
            out.push_back(static_cast<char>(c));
        }
    }
    text = std::move(out);
}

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
