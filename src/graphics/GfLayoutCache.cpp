#include "graphics/GfLayoutCache.h"

#include <algorithm>
#include <functional>
#include <string_view>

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
    Entry entry { hashOf(text), width, 0, text, std::move(lines) };
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation)
        return;
    entry.used = ++m_clock;
    if (m_entries.size() < c_entries) {
        m_entries.push_back(std::move(entry));
        return;
    }
    auto oldest = std::min_element(
        m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    *oldest = std::move(entry);
}

void GfLayoutCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    ++m_generation;
}

std::size_t GfLayoutCache::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
