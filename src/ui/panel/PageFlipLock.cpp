/*
 * Takes the popup mutexes of up to two pages in address order, then the drawing lock, and gives
 * them back in reverse.
 */
#include "ui/panel/PageFlipLock.h"

#include "ui/panel/Page.h"

#include <functional>

PageFlipLock::PageFlipLock(Page* leaving, Page* entering)
{
    if (leaving == entering)
        entering = nullptr;
    // A null leaving page is swapped as well, so m_first is null only when both pages are.
    // std::less gives unrelated pointers a total order, which a plain < does not promise.
    if (!leaving || (entering && std::less<Page*>()(entering, leaving)))
        std::swap(leaving, entering);
    m_first = leaving;
    m_second = entering;
    if (m_first)
        m_first->takePopupMutex();
    if (m_second)
        m_second->takePopupMutex();
    m_drawing.emplace();
}

PageFlipLock::~PageFlipLock()
{
    m_drawing.reset();
    if (m_second)
        m_second->givePopupMutex();
    if (m_first)
        m_first->givePopupMutex();
}
