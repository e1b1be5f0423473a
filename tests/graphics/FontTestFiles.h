// Fonts and 'cmap' tables for the font and text tests: the installed test
// fonts, raw table access through FreeType, builders of small cmap tables,
// and font files whose cmap a test replaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

using Bytes = std::vector<std::uint8_t>;

// Paths of the fonts the tests use (fonts-dejavu-core, fonts-noto-core).
extern const char* const c_latinFont;
extern const char* const c_latinBoldFont;
extern const char* const c_monoFont;
extern const char* const c_arabicFont;
extern const char* const c_hebrewFont;
extern const char* const c_devanagariFont;

Bytes readFile(const std::string& path);
// One sfnt table of a font file through FreeType; empty when absent.
Bytes sfntTable(const std::string& path, const char tag[4]);

struct Segment {
    std::uint16_t start;
    std::uint16_t end;
    std::int16_t delta;
    std::vector<std::uint16_t> glyphs; // empty: the segment maps by delta
};
struct Group {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t glyph;
};
struct Record {
    std::uint16_t platform;
    std::uint16_t encoding;
    Bytes subtable;
};

// A format 4 subtable; a final 0xFFFF segment is the caller's business.
Bytes format4(const std::vector<Segment>& segments);
Bytes format12(const std::vector<Group>& groups);
// A whole cmap table of the records, subtables laid out in record order.
Bytes cmapTable(const std::vector<Record>& records);

// A copy of a font file whose 'cmap' is replaced by the given table,
// written under dir; returns its path.
std::string fontWithCmap(const std::string& fontPath, const Bytes& cmap, const std::string& dir);

} // namespace fonttest
