// The pages, popups and subpages of the project, owned and kept by name (or
// id): each is realized when it comes in. A page under a name taken already
// stays owned (its elements are registered) but is not entered.
#pragma once

#include "base/GfString.h"
#include "ui/panel/PageRegistry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Model;
class Page;
class Popup;

class PanelPageStore {
public:
    PanelPageStore();
    ~PanelPageStore();
    PanelPageStore(const PanelPageStore&) = delete;
    PanelPageStore& operator=(const PanelPageStore&) = delete;

    bool addPage(std::unique_ptr<Page> page);
    bool addPopup(std::unique_ptr<Popup> popup);
    Page* getPage(const GfString& name) const { return m_pages.get(name); }
    bool isPage(const GfString& name) const { return getPage(name) != nullptr; }
    Popup* getPopup(const GfString& name) const { return m_popups.get(name); }
    bool isPopup(const GfString& name) const { return getPopup(name) != nullptr; }
    // "__name" becomes "_name" when the project has that one.
    void resolvePageName(GfString& name) const { m_pages.resolveName(name); }
    void resolvePopupName(GfString& name) const { m_popups.resolveName(name); }
    PageRegistry<Page>& pages() { return m_pages; }
    const PageRegistry<Popup>& popups() const { return m_popups; }

    // Subpages by id; a later one replaces the entry.
    bool addSubpage(uint32_t id, std::unique_ptr<Page> subpage);
    Page* getSubpage(uint32_t id) const;
    // The first in id order of that name.
    Page* getSubpageByName(const GfString& name) const;

    // A button by page (or popup, or subpage) and button name; a page
    // named as the button is itself the answer.
    Model* findButton(const GfString& pageName, const GfString& buttonName) const;

private:
    std::vector<std::unique_ptr<Page>> m_ownedPages;
    std::vector<std::unique_ptr<Popup>> m_ownedPopups;
    PageRegistry<Page> m_pages;
    PageRegistry<Popup> m_popups;
    std::map<uint32_t, Page*> m_subpages;
};
