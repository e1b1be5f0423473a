// Character to glyph mapping straight from a font's 'cmap' table, used in
// place of FreeType's selected map whenever the font has a Microsoft Unicode
// subtable. createUnicodeMapper picks the subtable (full repertoire before
// BMP) and builds the reader of its format: CMAPFormat4Mapper for 16-bit
// segments, CMAPGroupMapper for 32-bit groups.
//
// The table comes from a font file, so it is outside input: every field is
// read big-endian byte by byte through bounded reads, a subtable whose arrays
// would reach beyond the table gives no mapper, and a look-up never reads
// outside the table whatever the offsets inside it say.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CMAPMapper {
public:
    using Table = std::vector<std::uint8_t>;

    virtual std::uint32_t unicodeToGlyph(std::int32_t character) const = 0;
    virtual ~CMAPMapper() = default;
    CMAPMapper(const CMAPMapper&) = delete;
    CMAPMapper& operator=(const CMAPMapper&) = delete;

    // The mapper of the table's Microsoft Unicode subtable in format 4 or 12,
    // or null. The mapper keeps the table.
    static std::unique_ptr<CMAPMapper> createUnicodeMapper(Table table);

    // Index of the highest set bit; 0 for 0 and 1.
    static int highBit(std::uint32_t n);

    // unicodeToGlyph with the first 256 characters (most labels) from a
    // table made when the mapper is.
    std::uint32_t mapCharacter(std::int32_t character) const
    {
        if (character >= 0 && character < static_cast<std::int32_t>(c_lowCount))
            return m_low[static_cast<std::size_t>(character)];
        return unicodeToGlyph(character);
    }

protected:
    explicit CMAPMapper(Table table)
        : m_table(std::move(table))
    {
    }

    // Big-endian reads that answer 0 beyond the table.
    std::uint16_t read16(std::size_t offset) const;
    std::uint32_t read32(std::size_t offset) const;

    Table m_table;

private:
    static constexpr std::size_t c_lowCount = 256;
    void fillLow();

    std::array<std::uint32_t, c_lowCount> m_low {};
};
