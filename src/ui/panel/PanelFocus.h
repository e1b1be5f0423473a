// The panel's two focuses: the navigation focus of the models (the keys that
// move between elements) and the text-input focus of one page view at a time.
#pragma once

#include "base/GfString.h"
#include "ui/panel/InputFocus.h"
#include "ui/panel/NavigationFocus.h"

#include <cstdint>

class KeyboardEvent;
class Model;
class Page;
class PageView;
class PanelPageControl;
class View;

class PanelFocus {
public:
    // The current page comes from pages.
    explicit PanelFocus(PanelPageControl& pages)
        : m_hooks(pages)
    {
    }
    PanelFocus(const PanelFocus&) = delete;
    PanelFocus& operator=(const PanelFocus&) = delete;

    // fromPageSwitch lets it leave a modal popup.
    bool switchNavFocusToModel(Model* target, int direction, bool fromPageSwitch);
    bool switchNavFocusToPage(Page* page);
    void setNavFocusPage(Page* page) { m_navFocus.setFocusPage(page); }
    Page* navFocusPage() const { return m_navFocus.focusPage(); }

    // Child null lets the page view pick its first focusable child.
    void setInputFocus(PageView* pageView, View* child);
    void releaseInputFocus(PageView* pageView, View* child);
    PageView* inputFocusHolder() const { return m_inputFocus.getHolder(); }
    // By the models: the page's view, and the element's view on it (none:
    // the page view picks); an element without a view releases nothing.
    void setElementFocus(Model* page, Model* element);
    void releaseElementFocus(Model* page, Model* element);
    void releasePageFocus(Model* page);
    // A flip: the outgoing page's focus holder lets go, the new page view
    // takes the text-input focus and its page the navigation focus.
    void moveOnFlip(Page* to);

    // A release reaches the page view that got the push.
    void sendToFocus(uint32_t channel, uint32_t state, const GfString& text);
    void sendToFocusKey(KeyboardEvent& key, bool press);
    void sendToFocusColor(int code, uint32_t colour);
    void sendToFocusLevel(int code, int value);

private:
    class Hooks final : public NavigationFocusHooks<Page, Model> {
    public:
        explicit Hooks(PanelPageControl& pages)
            : m_pages(pages)
        {
        }
        Page* pageOf(Model* model) override;
        bool isModalPopup(Page* page) override;
        Page* currentPage() override;

    private:
        PanelPageControl& m_pages;
    };

    Hooks m_hooks;
    NavigationFocus<Page, Model> m_navFocus { m_hooks };
    InputFocus<PageView> m_inputFocus;
};
