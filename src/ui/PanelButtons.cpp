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

bool Panel::addSubpage(uint32_t id, std::unique_ptr<Page> subpage)
{
    if (!subpage) {
        return false;
    }
    subpage->realize();
    Page* entered = subpage.get();
    // A replaced subpage stays with the panel: its elements are registered.
    m_ownedPages.push_back(std::move(subpage));
    m_subpages[id] = entered;
    return true;
}

Page* Panel::getSubpage(uint32_t id) const
{
    auto found = m_subpages.find(id);
    return found == m_subpages.end() ? nullptr : found->second;
}

Page* Panel::getSubpageByName(const GfString& name) const
{
    for (const auto& [id, subpage] : m_subpages) {
        if (subpage->getName() == name) {
            return subpage;
        }
    }
    return nullptr;
}

Model* Panel::findButton(const GfString& pageName, const GfString& buttonName)
{
    Logger* log = Logger::Instance();
    if (pageName.empty() || buttonName.empty()) {
        log->Log(LogCat::Page, LogLevel::Warn, "Page %s/%s not valid", pageName.c_str(), buttonName.c_str());
        return nullptr;
    }
    Page* page = getPage(pageName);
    if (page == nullptr) {
        if ((page = getPopup(pageName)) != nullptr) {
            log->Log(LogCat::Page, LogLevel::Diag, "Found popup: %s", pageName.c_str());
        } else if ((page = getSubpageByName(pageName)) != nullptr) {
            log->Log(LogCat::Page, LogLevel::Diag, "Found subpage: %s", pageName.c_str());
        } else {
            log->Log(LogCat::Page, LogLevel::Warn, "Page %s not found", pageName.c_str());
            return nullptr;
        }
    }
    if (page->getName() == buttonName) {
        log->Log(LogCat::Page, LogLevel::Diag, "found matching pagename!");
        return page;
    }
    for (Model* child : page->getButtons()) {
        auto* button = dynamic_cast<Button*>(child);
        if (button == nullptr || button->getName() != buttonName) {
            continue;
        }
        const GfRect at = button->getRect();
        log->Log(LogCat::Page, LogLevel::Diag, "Found %s:%s @ loc (%d:%d) size %d:%d, ", pageName.c_str(),
            buttonName.c_str(), at.left, at.top, at.width(), at.height());
        return button;
    }
    return nullptr;
}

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
