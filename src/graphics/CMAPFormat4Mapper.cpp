#include "graphics/CMAPFormat4Mapper.h"

namespace {

constexpr std::size_t c_segCountX2 = 6;
constexpr std::size_t c_entrySelector = 10;
constexpr std::size_t c_rangeShift = 12;
constexpr std::size_t c_endCodes = 14;
// Some fonts end their table with a segment whose range offset is 0xFFFF;
// it maps nothing.
constexpr std::uint16_t c_brokenRangeOffset = 0xFFFF;

std::uint16_t peek16(const std::vector<std::uint8_t>& table, std::size_t at)
{
    return at + 2 <= table.size() ? static_cast<std::uint16_t>(table[at] << 8 | table[at + 1]) : 0;
}

} // namespace

std::unique_ptr<CMAPFormat4Mapper> CMAPFormat4Mapper::create(Table table, std::size_t subtable)
{
    std::uint16_t segments = peek16(table, subtable + c_segCountX2) / 2;
    // End codes, the pad, start codes, deltas and range offsets.
    std::size_t arraysEnd = subtable + c_endCodes + 2 + 8 * std::size_t(segments);
    if (segments == 0 || arraysEnd > table.size())
        return nullptr;
    return std::unique_ptr<CMAPFormat4Mapper>(new CMAPFormat4Mapper(std::move(table), subtable, segments));
}

CMAPFormat4Mapper::CMAPFormat4Mapper(Table table, std::size_t subtable, std::uint16_t segments)
    : CMAPMapper(std::move(table))
    , m_entrySelector(read16(subtable + c_entrySelector))
    , m_rangeShift(read16(subtable + c_rangeShift) / 2)
    , m_endCodes(subtable + c_endCodes)
    , m_startCodes(m_endCodes + 2 * std::size_t(segments) + 2)
    , m_idDeltas(m_startCodes + 2 * std::size_t(segments))
    , m_idRangeOffsets(m_idDeltas + 2 * std::size_t(segments))
{
    // The search header is redundant with the segment count; when the font's
    // disagrees, the search would leave the arrays, so it is derived instead.
    if (m_entrySelector > 15 || (1u << m_entrySelector) + m_rangeShift != segments) {
        m_entrySelector = static_cast<std::uint16_t>(highBit(segments));
        m_rangeShift = static_cast<std::uint16_t>(segments - (1u << m_entrySelector));
    }
}

std::uint32_t CMAPFormat4Mapper::unicodeToGlyph(std::int32_t character) const
{
    if (character < 0 || character >= 0x10000)
        return 0;
    auto c = static_cast<std::uint32_t>(character);
    unsigned probe = 1u << m_entrySelector;
    unsigned index = startCode(m_rangeShift) <= c ? m_rangeShift : 0;
    while (probe > 1) {
        probe /= 2;
        if (startCode(index + probe) <= c)
            index += probe;
    }
    std::uint16_t start = startCode(index);
    if (c < start || c > endCode(index))
        return 0;
    std::uint16_t delta = read16(m_idDeltas + 2 * index);
    std::size_t rangeOffsetAt = m_idRangeOffsets + 2 * index;
    std::uint16_t rangeOffset = read16(rangeOffsetAt);
    if (rangeOffset == 0)
        return (c + delta) & 0xFFFF;
    if (rangeOffset == c_brokenRangeOffset)
        return 0;
    // The glyph id array lies after the range offsets; read16 answers 0 for
    // an address beyond the table. A 0 there is the missing glyph and stays 0.
    std::uint16_t glyph = read16(rangeOffsetAt + rangeOffset + 2 * std::size_t(c - start));
    return glyph ? (glyph + delta) & 0xFFFF : 0;
}
