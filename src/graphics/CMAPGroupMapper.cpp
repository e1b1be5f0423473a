/*
 * Maps a character by binary search over the group starts, then adds its distance from the start
 * to the group's first glyph. create checks that the group records fit before it builds the
 * object, so the search stays inside them. A character in no group gives glyph 0.
 */
#include "graphics/CMAPGroupMapper.h"

namespace {

constexpr std::size_t c_groupCount = 12;
constexpr std::size_t c_groups = 16;
constexpr std::size_t c_groupSize = 12;

} // namespace

std::unique_ptr<CMAPGroupMapper> CMAPGroupMapper::create(Table table, std::size_t subtable)
{
    if (subtable + c_groups > table.size())
        return nullptr;
    std::size_t at = subtable + c_groupCount;
    std::uint32_t count = std::uint32_t(table[at]) << 24 | std::uint32_t(table[at + 1]) << 16
        | std::uint32_t(table[at + 2]) << 8 | table[at + 3];
    // Dividing the room left avoids the overflow that count * 12 could cause; the size check above
    // keeps the subtraction from wrapping.
    if (count > (table.size() - subtable - c_groups) / c_groupSize)
        return nullptr;
    return std::unique_ptr<CMAPGroupMapper>(new CMAPGroupMapper(std::move(table), subtable + c_groups, count));
}

CMAPGroupMapper::CMAPGroupMapper(Table table, std::size_t groups, std::uint32_t count)
    : CMAPMapper(std::move(table))
    , m_power(1 << highBit(count))
    , m_rangeOffset(static_cast<std::int32_t>(count) - m_power)
    , m_groups(groups)
    , m_count(count)
{
}

std::uint32_t CMAPGroupMapper::unicodeToGlyph(std::int32_t character) const
{
    // Character codes and group bounds compare unsigned: a group start with
    // bit 31 set is no negative number below every character.
    if (m_count == 0 || character < 0)
        return 0;
    auto c = static_cast<std::uint32_t>(character);
    // The search spans m_power groups, starting at 0 or at m_rangeOffset. With 5 groups m_power is
    // 4 and m_rangeOffset 1, so probes 2 and 1 reach at most index 4.
    std::uint32_t index = startChar(static_cast<std::uint32_t>(m_rangeOffset)) <= c ? m_rangeOffset : 0;
    for (std::int32_t probe = m_power; probe > 1;) {
        probe /= 2;
        if (startChar(index + probe) <= c)
            index += probe;
    }
    std::size_t group = m_groups + c_groupSize * std::size_t(index);
    std::uint32_t start = read32(group);
    if (c < start || c > read32(group + 4))
        return 0;
    std::uint32_t first = read32(group + 8);
    std::uint32_t offset = c - start;
    return first > 0xFFFFFFFFu - offset ? 0 : first + offset;
}
