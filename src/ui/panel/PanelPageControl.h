// What the panel's parts ask of its pages beyond the store: the page on
// screen, flips, and the popups shown on a page by name. The Panel
// implements it over its store and page flipper and hands it to the parts
// that need it when it makes them, so that no part holds the whole panel.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class Page;

class PanelPageControl {
public:
    virtual Page* currentPage() = 0;
    // An empty name flips to the most recent previous page.
    virtual void flipToPage(const GfString& name, bool pushPrevious, bool sendTracking, const GfString& effectName,
        uint32_t direction, uint32_t time, bool force)
        = 0;
    // An empty page is the current page; an empty popup name asks for any
    // shown popup. Each is true when it showed, hid or found the popup.
    virtual bool showPopup(const GfString& popup, const GfString& page, bool notify) = 0;
    virtual bool hidePopup(const GfString& popup, const GfString& page, bool notify) = 0;
    virtual bool hasPopup(const GfString& popup, const GfString& page) = 0;

protected:
    ~PanelPageControl() = default;
};
