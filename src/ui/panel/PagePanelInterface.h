// What pages, popups and page-flip commands need of the panel: page flips,
// the name-based popup operations, the current page, the focus of text
// input, the popup report mode and the event queue. The Panel implements it
// and installs it once at start-up (set); without one, flips and popup
// operations by name do nothing, there is no current page, the report mode
// is 0, the settings decide the notify strings and there are no services.
//
// Lock order of pages and popups (every path keeps it, so no two threads
// wait for each other):
//   1. the popup mutexes of pages, one page at a time, or for a page flip
//      the two pages' mutexes in address order (PageFlipLock);
//   2. the graphics engine's drawing lock (GfGraphic's paint mutex);
//   3. a page mutex (the list of shown popups), briefly;
//   4. a popup view's image mutex, a model mutex.
// The panel's operations below are called with no page mutex held, but may
// be called with a popup mutex and the drawing lock held (setInputFocus,
// releaseInputFocus, currentPage, popupReportMode): those must take no popup
// mutex themselves. The others take the popup mutexes as their pages do.
#pragma once

#include "base/GfString.h"
#include "ui/panel/PanelServices.h"

#include <cstdint>

class Event;
class Page;
class Popup;
class View;

class PagePanelInterface {
public:
    virtual ~PagePanelInterface() = default;

    // The installed panel, or a default one; never null.
    static PagePanelInterface* get();
    // Not owned; null restores the default.
    static void set(PagePanelInterface* panel);

    // An empty name flips to the most recent previous page.
    virtual void flipToPage(const GfString& name, bool pushPrevious, bool sendTracking, const GfString& effectName,
        uint32_t direction, uint32_t time, bool force)
    {
        (void)name, (void)pushPrevious, (void)sendTracking, (void)effectName, (void)direction, (void)time, (void)force;
    }
    // An empty page is the current page.
    virtual void attachPopup(const GfString& popup, const GfString& page, bool notify)
    {
        (void)popup, (void)page, (void)notify;
    }
    virtual void detachPopup(const GfString& popup, const GfString& page, bool notify)
    {
        (void)popup, (void)page, (void)notify;
    }
    virtual void togglePopup(const GfString& popup, const GfString& page, bool notify)
    {
        (void)popup, (void)page, (void)notify;
    }
    // On every page.
    virtual void closePopupGroup(const GfString& group, bool notify) { (void)group, (void)notify; }
    // An empty page name clears every page.
    virtual void clearAllPopups(const GfString& page, bool notify) { (void)page, (void)notify; }
    // Hides the popup on whatever page shows it, with its group.
    virtual void detachPopupAnywhere(const GfString& popup, bool notify) { (void)popup, (void)notify; }

    virtual Page* currentPage() { return nullptr; }
    // The application's services as the panel was handed them.
    virtual const PanelServices& services() const;
    // "^PUN": 0 no popup reports, 1 user popups and "_" ones, 2 all.
    virtual int popupReportMode() { return 0; }
    // The "pageTrack" setting: notify strings are sent when it is non-zero.
    virtual bool pageTrack();
    // The text-input focus of the popup's view on its page.
    virtual void setInputFocus(Popup* popup) { (void)popup; }
    virtual void releaseInputFocus(Popup* popup) { (void)popup; }
    // To the application's event queue, which takes ownership.
    virtual void postEvent(Event* event);
    // While set (a flip is switching the tree), page and popup views draw
    // nothing.
    virtual bool flipsLocked() { return false; }
    // The page or popup view put on screen last; the states read it when
    // their media start.
    virtual void setLastOnScreenView(View* view) { (void)view; }
};
