// The 16-bit segment format of a 'cmap' subtable: segments of characters
// found by binary search over the start codes, each mapped by a delta or
// through the glyph id array.
#pragma once

#include "graphics/CMAPMapper.h"

class CMAPFormat4Mapper : public CMAPMapper {
public:
    // Null when the subtable's four arrays do not lie inside the table.
    static std::unique_ptr<CMAPFormat4Mapper> create(Table table, std::size_t subtable);

    std::uint32_t unicodeToGlyph(std::int32_t character) const override;

private:
    CMAPFormat4Mapper(Table table, std::size_t subtable, std::uint16_t segments);

    std::uint16_t startCode(unsigned i) const { return read16(m_startCodes + 2 * i); }
    std::uint16_t endCode(unsigned i) const { return read16(m_endCodes + 2 * i); }

    std::uint16_t m_entrySelector;
    std::uint16_t m_rangeShift; // in segments
    std::size_t m_endCodes;
    std::size_t m_startCodes;
    std::size_t m_idDeltas;
    std::size_t m_idRangeOffsets;
};
