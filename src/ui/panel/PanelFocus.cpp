#include "ui/panel/PanelFocus.h"

#include "ui/panel/Page.h"
#include "ui/panel/PanelPageControl.h"
#include "ui/panel/Popup.h"
#include "ui/views/PageView.h"
#include "ui/views/View.h"

namespace {

PageView* pageViewOf(const Model* page)
{
    return page != nullptr ? dynamic_cast<PageView*>(page->getView()) : nullptr;
}

} // namespace

Page* PanelFocus::Hooks::pageOf(Model* model)
{
    // Elements inside containers (subpages in viewers) sit below their page.
    for (Model* parent = model != nullptr ? model->getParent() : nullptr; parent != nullptr;
         parent = parent->getParent()) {
        if (auto* page = dynamic_cast<Page*>(parent)) {
            return page;
        }
    }
    return nullptr;
}

bool PanelFocus::Hooks::isModalPopup(Page* page)
{
    // By type, not by name: a page may share its name with a modal popup.
    auto* popup = dynamic_cast<Popup*>(page);
    return popup != nullptr && popup->isModal();
}

Page* PanelFocus::Hooks::currentPage()
{
    return m_pages.currentPage();
}

bool PanelFocus::switchNavFocusToModel(Model* target, int direction, bool fromPageSwitch)
{
    return m_navFocus.switchNavFocusToModel(target, direction, fromPageSwitch);
}

bool PanelFocus::switchNavFocusToPage(Page* page)
{
    return m_navFocus.switchNavFocusToPage(page);
}

void PanelFocus::setInputFocus(PageView* pageView, View* child)
{
    m_inputFocus.setInputFocus(pageView, child);
}

void PanelFocus::releaseInputFocus(PageView* pageView, View* child)
{
    m_inputFocus.releaseInputFocus(pageView, child);
}

void PanelFocus::setElementFocus(Model* page, Model* element)
{
    View* child = element != nullptr ? dynamic_cast<View*>(element->getView()) : nullptr;
    setInputFocus(pageViewOf(page), child);
}

void PanelFocus::releasePageFocus(Model* page)
{
    releaseInputFocus(pageViewOf(page), nullptr);
}

void PanelFocus::releaseElementFocus(Model* page, Model* element)
{
    View* child = element != nullptr ? dynamic_cast<View*>(element->getView()) : nullptr;
    if (child != nullptr)
        releaseInputFocus(pageViewOf(page), child);
}

void PanelFocus::moveOnFlip(Page* to)
{
    // Whatever holds the focus lets go, the page view left or a popup on it:
    // a modal popup leaves with its page without giving the focus back, and
    // keys must not reach a field that is off screen.
    PageView* incoming = pageViewOf(to);
    PageView* holder = m_inputFocus.getHolder();
    if (holder != nullptr && holder != incoming) {
        releaseInputFocus(holder, nullptr);
    }
    setInputFocus(incoming, nullptr);
    switchNavFocusToPage(to);
}

void PanelFocus::sendToFocus(uint32_t channel, uint32_t state, const GfString& text)
{
    m_inputFocus.sendToFocus(channel, state, text);
}

void PanelFocus::sendToFocusKey(KeyboardEvent& key, bool press)
{
    m_inputFocus.sendToFocusKey(key, press);
}

void PanelFocus::sendToFocusColor(int code, uint32_t colour)
{
    m_inputFocus.sendToFocusColor(code, colour);
}

void PanelFocus::sendToFocusLevel(int code, int value)
{
    m_inputFocus.sendToFocusLevel(code, value);
}
