#include "ui/panel/PageFlipList.h"

namespace {

// Every empty list shares one: most buttons never get a page flip, and a
// large project makes tens of thousands of buttons.
const std::shared_ptr<const PageFlipList::Entries>& noEntries()
{
    static const auto empty = std::make_shared<const PageFlipList::Entries>();
    return empty;
}

} // namespace

PageFlipList::PageFlipList()
    : m_entries(noEntries())
{
}

std::shared_ptr<const PageFlipList::Entries> PageFlipList::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::size_t PageFlipList::size() const
{
    return snapshot()->size();
}

void PageFlipList::append(std::unique_ptr<PageFlipCommand> command)
{
    std::shared_ptr<const PageFlipCommand> entry(std::move(command));
    std::lock_guard lock(m_mutex);
    auto next = std::make_shared<Entries>(*m_entries);
    next->push_back(std::move(entry));
    m_entries = std::move(next);
}

bool PageFlipList::removeFirst(const GfString& name, uint32_t action)
{
    // The match may ask the setup pages to translate a name: it runs on a
    // snapshot with no lock held, and the edit is made only when no other
    // edit came in between (else it looks again).
    for (;;) {
        const std::shared_ptr<const Entries> seen = snapshot();
        std::size_t found = seen->size();
        for (std::size_t i = 0; i < seen->size() && found == seen->size(); ++i)
            if ((*seen)[i]->matches(name, action))
                found = i;
        if (found == seen->size())
            return false;
        auto next = std::make_shared<Entries>(*seen);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(found));
        std::shared_ptr<const Entries> old;
        std::lock_guard lock(m_mutex);
        if (m_entries != seen)
            continue;
        // The old list (and the entry, unless a press holds it) goes after
        // the lock is released.
        old = std::move(m_entries);
        m_entries = std::move(next);
        return true;
    }
}

void PageFlipList::clear()
{
    std::shared_ptr<const Entries> old;
    std::lock_guard lock(m_mutex);
    old = std::move(m_entries);
    m_entries = noEntries();
}
