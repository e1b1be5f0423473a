/*
 * Keeps two tables, one of whole texts and one of single paragraphs, each searched from front to
 * back and both under one lock, one use clock and one generation counter. A caller must read
 * generation before it lays lines out and hand that number back on insert; if a clear came in
 * between, the numbers differ and the lines are dropped. A hit or an insert stamps the entry with
 * the next clock value, and in a full table the smallest stamp is the entry replaced.
 */
#include "graphics/GfLayoutCache.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

// Keeps entry, in place of the least recently used one when entries is full.
template <typename Entry> void keep(std::vector<Entry>& entries, Entry entry, std::size_t capacity)
{
    // Capacity must be above zero: otherwise an empty vector would get past this test and
    // min_element would return end, which is then written through.
    if (entries.size() < capacity) {
        entries.push_back(std::move(entry));
        return;
    }
    auto oldest = std::min_element(
        entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    *oldest = std::move(entry);
}

} // namespace

std::size_t GfLayoutCache::hashOf(const GfWideString& text)
{
    return std::hash<std::wstring_view>()(std::wstring_view(text.data(), text.size()));
}

GfLayoutCache::Lines GfLayoutCache::find(const GfWideString& text, std::int32_t width)
{
    if (text.size() > c_maxChars)
        return nullptr;
    const std::size_t hash = hashOf(text);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& entry : m_entries) {
        // Different texts can share a hash, so the hash only rejects cheaply and the text itself,
        // the costliest comparison, comes last.
        if (entry.hash == hash && entry.width == width && entry.text == text) {
            entry.used = ++m_clock;
            return entry.lines;
        }
    }
    return nullptr;
}

std::uint64_t GfLayoutCache::generation()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void GfLayoutCache::insert(const GfWideString& text, std::int32_t width, Lines lines, std::uint64_t generation)
{
    if (!lines || text.size() > c_maxChars)
        return;
    // The hash and the copy of the text are made before the lock is taken, so other threads wait
    // only for the table update.
    Entry entry { hashOf(text), width, 0, text, std::move(lines) };
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested under the lock that also covers the store, so no clear can fall between the two.
    if (generation != m_generation)
        return;
    entry.used = ++m_clock;
    keep(m_entries, std::move(entry), c_entries);
}

GfLayoutCache::Paragraph GfLayoutCache::findParagraph(std::u16string_view chars, std::uint8_t level, std::int32_t width)
{
    if (chars.size() > c_maxChars)
        return {};
    const std::size_t hash = std::hash<std::u16string_view>()(chars);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (ParagraphEntry& entry : m_paragraphEntries) {
        // The key is the level the caller asked with; the level the text resolved to is part of
        // the result and may differ.
        if (entry.hash == hash && entry.width == width && entry.levelIn == level && entry.chars == chars) {
            entry.used = ++m_clock;
            return entry.paragraph;
        }
    }
    return {};
}

void GfLayoutCache::insertParagraph(
    std::u16string_view chars, std::uint8_t level, std::int32_t width, Paragraph paragraph, std::uint64_t generation)
{
    if (!paragraph.lines || chars.size() > c_maxChars)
        return;
    ParagraphEntry entry { std::hash<std::u16string_view>()(chars), width, level, 0, std::u16string(chars),
        std::move(paragraph) };
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation)
        return;
    entry.used = ++m_clock;
    keep(m_paragraphEntries, std::move(entry), c_paragraphs);
}

void GfLayoutCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_paragraphEntries.clear();
    ++m_generation;
}

std::size_t GfLayoutCache::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
