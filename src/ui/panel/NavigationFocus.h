// The navigation focus: one model at a time holds it and the navigation keys
// move it between neighbours. This decides where it lands when pages and
// popups change, falls back to a page's default model when the target
// cannot take it, and keeps it inside a shown modal popup unless a page
// switch moves it. The focus page (the page or popup whose model got the
// focus last) is set from the model's focus event through setFocusPage.
//
// Runs on the event loop, the command parser and the control link; the focus
// page is one atomic word, and the models guard their own focus flags.
#pragma once

#include "base/Logger.h"

#include <atomic>

// What the focus needs of the pages: the page or popup a model belongs to,
// whether a page is a modal popup, and the page on screen.
template <class PageT, class ModelT> class NavigationFocusHooks {
public:
    virtual ~NavigationFocusHooks() = default;
    virtual PageT* pageOf(ModelT* model) = 0;
    virtual bool isModalPopup(PageT* page) = 0;
    virtual PageT* currentPage() = 0;
};

template <class PageT, class ModelT> class NavigationFocus {
public:
    explicit NavigationFocus(NavigationFocusHooks<PageT, ModelT>& hooks)
        : m_hooks(hooks)
    {
    }

    bool switchNavFocusToModel(ModelT* target, int direction, bool fromPageSwitch)
    {
        Logger* log = Logger::Instance();
        PageT* focusPage = m_focusPage.load();
        ModelT* source = focusPage != nullptr ? focusPage->getCurrentNavFocusModel() : nullptr;
        if (target == nullptr) {
            return false;
        }
        bool usable = true;
        if (!target->hasNavNeighbors()) {
            log->Log(LogCat::Misc, LogLevel::Diag,
                "Panel::switchNavFocusToModel: wouldn't be able to navigate away from target model");
            usable = false;
        }
        if (!target->isEnabled()) {
            log->Log(LogCat::Misc, LogLevel::Diag, "Panel::switchNavFocusToModel: target model is disabled");
            usable = false;
        }
        if (!target->canTakeNavFocus()) {
            if (target->hasNavFocus()) {
                target->lostNavFocus(false);
            }
            log->Log(
                LogCat::Misc, LogLevel::Diag, "Panel::switchNavFocusToModel: target model refuses to accept focus");
            usable = false;
        }
        if (!usable) {
            PageT* parent = m_hooks.pageOf(target);
            target = parent != nullptr ? parent->getDefaultNavFocusModel() : nullptr;
        }
        if (!fromPageSwitch && source != nullptr && target != nullptr) {
            PageT* from = m_hooks.pageOf(source);
            if (from != m_hooks.pageOf(target) && from != nullptr && m_hooks.isModalPopup(from)) {
                log->Log(LogCat::Misc, LogLevel::Diag,
                    "Panel::switchNavFocusToModel: focus cannot leave modal popup; return");
                return false;
            }
        }
        if (target == nullptr) {
            log->Log(LogCat::Misc, LogLevel::Diag,
                "Panel::switchNavFocusToModel: couldn't find a valid destination: giving up");
            return false;
        }
        if (source != nullptr) {
            if (source == target) {
                log->Log(LogCat::Misc, LogLevel::Diag,
                    "Panel::switchNavFocusToModel: src and destination are the same; return");
                return false;
            }
            PageT* from = m_hooks.pageOf(source);
            PageT* to = m_hooks.pageOf(target);
            log->Log(LogCat::Misc, LogLevel::Diag,
                "Panel::switchNavFocusToModel: src parent name=%s dest parent name=%s",
                from ? from->getName().c_str() : "", to ? to->getName().c_str() : "");
            (void)direction;
            source->lostNavFocus(false);
        }
        target->gotNavFocus();
        return true;
    }

    bool switchNavFocusToPage(PageT* page)
    {
        Logger* log = Logger::Instance();
        if (page == nullptr) {
            return false;
        }
        log->Log(LogCat::Misc, LogLevel::Diag, "Panel::switchNavFocusToPage: [%s] (0x%lX)", page->getName().c_str(),
            reinterpret_cast<unsigned long>(page));
        PageT* expected = nullptr;
        m_focusPage.compare_exchange_strong(expected, m_hooks.currentPage());
        if (PageT* popup = page->getFocusablePopup()) {
            log->Log(LogCat::Misc, LogLevel::Diag,
                "Panel::switchNavFocusToPage: found a popup on page that can accept nav focus so using popup "
                "[%s] (0x%lX)",
                popup->getName().c_str(), reinterpret_cast<unsigned long>(popup));
            page = popup;
        } else {
            log->Log(LogCat::Misc, LogLevel::Diag,
                "Panel::switchNavFocusToPage: no popups on page that can accept nav focus so using page");
        }
        if (m_hooks.isModalPopup(page)) {
            page->resetNavFocus();
        }
        ModelT* model = page->getCurrentNavFocusModel();
        if (model == nullptr) {
            log->Log(LogCat::Misc, LogLevel::Diag, "Panel::switchNavFocusToPage: page cannot accept nav focus; return");
            return false;
        }
        if (!model->isEnabled()) {
            page->resetNavFocus();
            model = page->getCurrentNavFocusModel();
            if (model == nullptr) {
                return false;
            }
        }
        return switchNavFocusToModel(model, 1, true);
    }

    // The model's focus event: it got the focus on this page or popup.
    void setFocusPage(PageT* page) { m_focusPage.store(page); }
    PageT* focusPage() const { return m_focusPage.load(); }

private:
    NavigationFocusHooks<PageT, ModelT>& m_hooks;
    std::atomic<PageT*> m_focusPage { nullptr };
};
