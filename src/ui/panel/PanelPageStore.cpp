#include "ui/panel/PanelPageStore.h"

#include "base/Logger.h"
#include "ui/panel/Page.h"
#include "ui/panel/Popup.h"
#include "ui/widgets/Button.h"

PanelPageStore::PanelPageStore() = default;
PanelPageStore::~PanelPageStore() = default;

bool PanelPageStore::addPage(std::unique_ptr<Page> page)
{
    if (!page) {
        return false;
    }
    page->realize();
    Page* entered = page.get();
    m_ownedPages.push_back(std::move(page));
    return m_pages.add(entered->getName(), entered);
}

bool PanelPageStore::addPopup(std::unique_ptr<Popup> popup)
{
    if (!popup) {
        return false;
    }
    popup->realize();
    Popup* entered = popup.get();
    m_ownedPopups.push_back(std::move(popup));
    return m_popups.add(entered->getName(), entered);
}

bool PanelPageStore::addSubpage(uint32_t id, std::unique_ptr<Page> subpage)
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

Page* PanelPageStore::getSubpage(uint32_t id) const
{
    auto found = m_subpages.find(id);
    return found == m_subpages.end() ? nullptr : found->second;
}

Page* PanelPageStore::getSubpageByName(const GfString& name) const
{
    for (const auto& [id, subpage] : m_subpages) {
        if (subpage->getName() == name) {
            return subpage;
        }
    }
    return nullptr;
}

Model* PanelPageStore::findButton(const GfString& pageName, const GfString& buttonName) const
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
