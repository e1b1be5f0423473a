/*
 * Picks a subtable from the table's encoding records and moves the table into the reader of its
 * format. Once the reader is built, fillLow runs its look-up for the low characters, so that
 * mapCharacter can answer them from an array. During selection an offset of 0 counts as no
 * subtable.
 */
#include "graphics/CMAPMapper.h"

#include "graphics/CMAPFormat4Mapper.h"
#include "graphics/CMAPGroupMapper.h"

namespace {

constexpr std::uint16_t c_platformMicrosoft = 3;
constexpr std::uint16_t c_encodingUnicodeBmp = 1;
constexpr std::uint16_t c_encodingUnicodeFull = 10;
constexpr std::size_t c_recordsOffset = 4;
constexpr std::size_t c_recordSize = 8;

} // namespace

std::uint16_t CMAPMapper::read16(std::size_t offset) const
{
    // Subtracting after the first test cannot wrap, whereas offset + 2 could for an offset near
    // the top of size_t.
    if (offset > m_table.size() || m_table.size() - offset < 2)
        return 0;
    return static_cast<std::uint16_t>(m_table[offset] << 8 | m_table[offset + 1]);
}

std::uint32_t CMAPMapper::read32(std::size_t offset) const
{
    if (offset > m_table.size() || m_table.size() - offset < 4)
        return 0;
    return std::uint32_t(m_table[offset]) << 24 | std::uint32_t(m_table[offset + 1]) << 16
        | std::uint32_t(m_table[offset + 2]) << 8 | m_table[offset + 3];
}

int CMAPMapper::highBit(std::uint32_t n)
{
    int bit = 0;
    // For 300, step 8 shifts n down to 1 and adds 8; the smaller steps then find nothing, so the
    // result is 8.
    for (int step = 16; step > 0; step /= 2) {
        if (n >= (std::uint32_t(1) << step)) {
            n >>= step;
            bit += step;
        }
    }
    return bit;
}

std::unique_ptr<CMAPMapper> CMAPMapper::createUnicodeMapper(Table table)
{
    auto peek16 = [&](std::size_t at) -> std::uint32_t {
        return at + 2 <= table.size() ? std::uint32_t(table[at] << 8 | table[at + 1]) : 0;
    };
    auto peek32 = [&](std::size_t at) -> std::uint32_t { return peek16(at) << 16 | peek16(at + 2); };

    std::size_t records = peek16(2);
    // Trims the claimed count to the records that fit: 20 bytes hold (20 - 4) / 8 = 2. std::min
    // keeps a table under 4 bytes from wrapping the subtraction.
    if (records > (table.size() - std::min(table.size(), c_recordsOffset)) / c_recordSize)
        records = (table.size() - std::min(table.size(), c_recordsOffset)) / c_recordSize;
    std::uint32_t bmp = 0;
    std::uint32_t full = 0;
    for (std::size_t i = 0; i < records; ++i) {
        std::size_t record = c_recordsOffset + i * c_recordSize;
        if (peek16(record) != c_platformMicrosoft)
            continue;
        std::uint32_t encoding = peek16(record + 2);
        if (encoding == c_encodingUnicodeBmp)
            bmp = peek32(record + 4);
        else if (encoding == c_encodingUnicodeFull)
            full = peek32(record + 4);
    }
    std::size_t subtable = full ? full : bmp;
    if (subtable == 0 || subtable + 2 > table.size())
        return nullptr;
    std::unique_ptr<CMAPMapper> mapper;
    // peek16 reads table by reference, so the format must be fetched before a case moves the table
    // away.
    switch (peek16(subtable)) {
    case 4:
        mapper = CMAPFormat4Mapper::create(std::move(table), subtable);
        break;
    case 12:
        mapper = CMAPGroupMapper::create(std::move(table), subtable);
        break;
    default:
        break;
    }
    // fillLow calls the virtual unicodeToGlyph, so it has to wait until the derived object is
    // complete; the base constructor could not run it.
    if (mapper)
        mapper->fillLow();
    return mapper;
}

void CMAPMapper::fillLow()
{
    for (std::size_t c = 0; c < c_lowCount; ++c)
        m_low[c] = unicodeToGlyph(static_cast<std::int32_t>(c));
}
