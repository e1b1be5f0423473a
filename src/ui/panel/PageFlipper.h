// The page on screen and the way back: flipToPage makes a named page current
// (an empty name goes back to the most recent previous page), keeps the
// previous-page list, and has its hooks switch the views, report the page to
// the master and refresh what the new page shows.
//
// A flip away from the page on screen first ends what runs full-screen on
// it (the picture viewer), which goes back by itself to the page it was
// started from; the flip then goes on from there, so the way back skips the
// ended show.
//
// Flips come from the event loop, the command parser, the control link and
// the setup pages at once. One flip lock, taken first (before the pages'
// popup mutexes and the drawing lock that the view switch takes), makes each
// flip one step, so the current page, the list and the page on screen always
// agree. It is recursive: a hook may flip again. The current page itself is
// an atomic word, read without the lock (views ask for it while drawing).
#pragma once

#include "base/GfString.h"
#include "base/Logger.h"
#include "ui/panel/PageRegistry.h"
#include "ui/panel/PreviousPageList.h"

#include <atomic>
#include <mutex>

// What a flip does around the bookkeeping; the panel implements it.
template <class PageT> class PageFlipHooks {
public:
    virtual ~PageFlipHooks() = default;

    // The page on screen is about to be left: a picture viewer running on
    // it stops, and may flip back itself (the lock is recursive).
    virtual void leavingPage() { }
    // Before anything changes (the idle countdown, queued image loads).
    virtual void flipStarting(const GfString& name) { (void)name; }
    // The views: from is null on the first flip. Runs with the flip lock.
    virtual void switchPages(PageT* from, PageT* to) = 0;
    // The "pageTrack" setting.
    virtual bool pageTrack() { return false; }
    // One string to the master on port 1.
    virtual void sendString(const GfString& text) = 0;
    // After the flip (video windows, media fills), with the flip lock.
    virtual void flipped(PageT* to) { (void)to; }
};

template <class PageT> class PageFlipper {
public:
    // Neither is owned.
    PageFlipper(const PageRegistry<PageT>& pages, PageFlipHooks<PageT>& hooks)
        : m_pages(pages)
        , m_hooks(hooks)
    {
    }

    bool flipToPage(const GfString& name, bool pushPrevious, bool sendTracking)
    {
        std::lock_guard lock(m_flipLock);
        if (m_flipsLocked.load()) {
            return false;
        }
        PageT* to = nullptr;
        if (name.empty()) {
            // A viewer that ends goes back by itself: that is the whole
            // flip, and the page before it stays on the list.
            PageT* shown = m_current.load();
            m_hooks.leavingPage();
            if (m_current.load() != shown) {
                return true;
            }
            to = getPrevious();
            pushPrevious = false;
        } else {
            to = m_pages.get(name);
        }
        Logger* log = Logger::Instance();
        if (to == nullptr) {
            log->Log(LogCat::Page, LogLevel::Warn, "Panel::flipToPage Invalid page name: %s", name.c_str());
            return false;
        }
        if (to == m_current.load()) {
            return true;
        }
        if (!name.empty()) {
            m_hooks.leavingPage();
            // The viewer's way back may have reached the page asked for.
            if (to == m_current.load()) {
                return true;
            }
        }
        m_hooks.flipStarting(to->getName());
        PageT* from = m_current.load();
        if (pushPrevious) {
            m_previous.push(from);
        }
        if (from != nullptr) {
            log->Log(LogCat::Page, LogLevel::Diag, "Panel::flipToPage to=[%s] from=[%s]", to->getName().c_str(),
                from->getName().c_str());
        } else {
            log->Log(LogCat::Page, LogLevel::Diag, "Panel::flipToPage to=[%s] from=[NULL]", to->getName().c_str());
        }
        m_current.store(to);
        m_hooks.switchPages(from, to);
        if (sendTracking) {
            sendPageTrackingString();
        }
        m_hooks.flipped(to);
        return true;
    }

    // The previous page, taken off the list; null when there is none.
    PageT* getPrevious()
    {
        PageT* page = m_previous.pop();
        if (page != nullptr) {
            Logger::Instance()->Log(
                LogCat::Page, LogLevel::Diag, "Panel::getPrevious  name=[%s]", page->getName().c_str());
        }
        return page;
    }

    bool pushPrevious(PageT* page) { return m_previous.push(page); }
    void clearPrevious() { m_previous.clear(); }

    // The most recent user page, dropping the system pages in front of it.
    PageT* unwindPreviousPageToUserPage()
    {
        Logger* log = Logger::Instance();
        if (m_previous.empty()) {
            log->Log(LogCat::Page, LogLevel::Diag, "Panel::unwindPreviousPageToUserPage previousList is empty.");
            return nullptr;
        }
        int skipped = 0;
        PageT* page = m_previous.unwindToUserPage([](PageT* p) { return isSystemName(p->getName()); }, skipped);
        if (page != nullptr) {
            log->Log(LogCat::Page, LogLevel::Diag, "Panel::unwindPreviousPageToUserPage name=[%s] Skipped %d pages.",
                page->getName().c_str(), skipped);
        }
        return page;
    }

    // "PAGE-" and the name, when page tracking is on and the current page
    // is a user page.
    void sendPageTrackingString()
    {
        PageT* page = m_current.load();
        if (page == nullptr || !m_hooks.pageTrack() || !isUserName(page->getName())) {
            return;
        }
        m_hooks.sendString(GfString("PAGE-") + page->getName());
    }

    bool isCurrentPage(const GfString& name) const
    {
        PageT* page = m_current.load();
        return page != nullptr && page->getName() == name;
    }

    PageT* currentPage() const { return m_current.load(); }
    void setFlipsLocked(bool locked) { m_flipsLocked.store(locked); }
    bool flipsLocked() const { return m_flipsLocked.load(); }
    const PreviousPageList<PageT>& previousList() const { return m_previous; }

    static bool isSystemName(const GfString& name) { return name.rfind("__", 0) == 0; }
    static bool isUserName(const GfString& name) { return name.empty() || name[0] != '_'; }

private:
    const PageRegistry<PageT>& m_pages;
    PageFlipHooks<PageT>& m_hooks;
    std::recursive_mutex m_flipLock;
    std::atomic<PageT*> m_current { nullptr };
    std::atomic<bool> m_flipsLocked { false };
    PreviousPageList<PageT> m_previous;
};
