// Where the user came from: the pages left by flips, most recent first, each
// at most once. Flips run on the event loop, the command parser, the control
// link and the setup pages at once, so every operation is one step under the
// list's own lock; nothing is called out while it is held (the system-page
// test of unwindToUserPage is a plain predicate on the page's name).
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <vector>

template <class PageT> class PreviousPageList {
public:
    // Puts page at the front, removing it from wherever it stood; false for
    // a null page.
    bool push(PageT* page)
    {
        if (page == nullptr) {
            return false;
        }
        std::lock_guard lock(m_mutex);
        m_pages.remove(page);
        m_pages.push_front(page);
        return true;
    }

    // Takes the front page off; null when the list is empty.
    PageT* pop()
    {
        std::lock_guard lock(m_mutex);
        if (m_pages.empty()) {
            return nullptr;
        }
        PageT* page = m_pages.front();
        m_pages.pop_front();
        return page;
    }

    // Drops the system pages at the front (isSystem(page) true) and returns
    // the first other page, which stays listed; null when none is left.
    // skipped counts the pages dropped.
    template <class IsSystem> PageT* unwindToUserPage(IsSystem isSystem, int& skipped)
    {
        std::lock_guard lock(m_mutex);
        skipped = 0;
        while (!m_pages.empty() && isSystem(m_pages.front())) {
            m_pages.pop_front();
            ++skipped;
        }
        return m_pages.empty() ? nullptr : m_pages.front();
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_pages.clear();
    }

    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_pages.empty();
    }

    // The list as it is now, front first.
    std::vector<PageT*> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return { m_pages.begin(), m_pages.end() };
    }

private:
    mutable std::mutex m_mutex;
    std::list<PageT*> m_pages;
};
