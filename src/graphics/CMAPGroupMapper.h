// The 32-bit group format (12) of a 'cmap' subtable: sorted groups of
// consecutive characters that map to consecutive glyphs.
#pragma once

#include "graphics/CMAPMapper.h"

class CMAPGroupMapper : public CMAPMapper {
public:
    // Null when the group records do not lie inside the table.
    static std::unique_ptr<CMAPGroupMapper> create(Table table, std::size_t subtable);

    std::uint32_t unicodeToGlyph(std::int32_t character) const override;

private:
    CMAPGroupMapper(Table table, std::size_t groups, std::uint32_t count);

    std::uint32_t startChar(std::uint32_t i) const { return read32(m_groups + 12 * std::size_t(i)); }

    std::int32_t m_power;
    std::int32_t m_rangeOffset;
    std::size_t m_groups;
    std::uint32_t m_count;
};
