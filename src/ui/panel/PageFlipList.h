// A button's page flips, in the order a press executes them. Commands edit
// the list on the command parser's thread while a press on "EventLoop" may be
// running through it, so the list is copy-on-write: an edit builds a new
// list and swaps it in under a small lock, and a press walks a snapshot that
// keeps its entries alive until it lets go, however the list changes
// meanwhile. Entries are never changed once listed.
#pragma once

#include "ui/panel/PageFlipCommand.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class PageFlipList {
public:
    using Entries = std::vector<std::shared_ptr<const PageFlipCommand>>;

    PageFlipList();

    // What a press executes: the list as it is now.
    std::shared_ptr<const Entries> snapshot() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    void append(std::unique_ptr<PageFlipCommand> command);
    // The first entry that matches; false when none did.
    bool removeFirst(const GfString& name, uint32_t action);
    void clear();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Entries> m_entries;
};
