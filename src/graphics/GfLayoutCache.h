// The laid-out lines of the texts a font drew last, so that a label drawn
// again with the same text and wrap width skips the bidi analysis, the
// shaping and the line breaking. Lines depend only on the face and size, the
// text and the width: the font forgets them when it changes face or size.
//
// Thread-safe. Lines leave as shared references that stay valid when the
// cache evicts them; the least recently used entry makes room, and long
// texts (editors, data tables) are never kept.
#pragma once

#include "base/GfString.h"
#include "graphics/GfTextLine.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class GfLayoutCache {
public:
    using Lines = std::shared_ptr<const std::vector<GfTextLine>>;
    static constexpr std::size_t c_entries = 64;
    static constexpr std::size_t c_maxChars = 256;

    // The lines of text at width, or null.
    Lines find(const GfWideString& text, std::int32_t width);
    // Counts the clears: lines laid out before a clear (another size) are
    // not kept after it.
    std::uint64_t generation();
    // Keeps lines laid out while generation was the cache's.
    void insert(const GfWideString& text, std::int32_t width, Lines lines, std::uint64_t generation);
    void clear();
    std::size_t size();

private:
    struct Entry {
        std::size_t hash;
        std::int32_t width;
        std::uint64_t used;
        GfWideString text;
        Lines lines;
    };
    static std::size_t hashOf(const GfWideString& text);

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::uint64_t m_clock = 0;
    std::uint64_t m_generation = 0;
};
