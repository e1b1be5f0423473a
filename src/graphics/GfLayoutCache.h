// The laid-out lines of the texts a font drew last, so that a label drawn
// again with the same text and wrap width skips the bidi analysis, the
// shaping and the line breaking. Lines depend only on the face and size, the
// text and the width: the font forgets them when it changes face or size.
//
// Long texts (editors, data tables) are not kept whole: their paragraphs
// are, each by its characters, the paragraph level it was laid out from and
// the width, so that a keystroke lays out again only the paragraph it
// changed.
//
// Thread-safe. Lines leave as shared references that stay valid when the
// cache evicts them; the least recently used entry makes room.
#pragma once

#include "base/GfString.h"
#include "graphics/GfTextLine.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

    static constexpr std::size_t c_paragraphs = 128;
    // A paragraph's lines and the paragraph level its text resolved to.
    struct Paragraph {
        Lines lines;
        std::uint8_t level = 0;
    };
    // The paragraph of chars laid out from level at width; no lines on a miss.
    Paragraph findParagraph(std::u16string_view chars, std::uint8_t level, std::int32_t width);
    void insertParagraph(std::u16string_view chars, std::uint8_t level, std::int32_t width, Paragraph paragraph,
        std::uint64_t generation);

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
    struct ParagraphEntry {
        std::size_t hash;
        std::int32_t width;
        std::uint8_t levelIn;
        std::uint64_t used;
        std::u16string chars;
        Paragraph paragraph;
    };
    static std::size_t hashOf(const GfWideString& text);

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::vector<ParagraphEntry> m_paragraphEntries;
    std::uint64_t m_clock = 0;
    std::uint64_t m_generation = 0;
};
