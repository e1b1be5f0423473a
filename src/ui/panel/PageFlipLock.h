// What a page flip holds while it switches the current page: the popup
// mutexes of the page left and of the page entered, always in address
// order, then the drawing lock. Showing and hiding popups take a page's
// popup mutex before the drawing lock too, so a flip racing popup commands
// (and a leaving page hiding its modal popups from inside the flip) never
// waits in the opposite order. Either page may be null or both the same.
#pragma once

#include "ui/views/DrawingLock.h"

#include <optional>

class Page;

class PageFlipLock {
public:
    PageFlipLock(Page* leaving, Page* entering);
    ~PageFlipLock();
    PageFlipLock(const PageFlipLock&) = delete;
    PageFlipLock& operator=(const PageFlipLock&) = delete;

private:
    Page* m_first = nullptr;
    Page* m_second = nullptr;
    std::optional<DrawingLock> m_drawing;
};
