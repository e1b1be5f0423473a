// Fonts and 'cmap' tables for the font and text tests: the installed test
// fonts, raw table access through FreeType, builders of small cmap tables,
// and font files whose cmap a test replaces.
#pragma once

#include "graphics/GfEffectSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GfFont;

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
std::string fontWithCmap(const std::string& fontPath, const Bytes& cmap, const std::string& dir,
    const std::string& name = "patched-cmap.ttf");

// While it lives, the installed effect source: effect number is a square
// pixel map of size x size (row by row), anchored in its middle.
class ScopedTestEffect : public GfEffectSource {
public:
    ScopedTestEffect(std::uint32_t number, std::int32_t size, Bytes map, bool cutout = false);
    ~ScopedTestEffect() override;
    ScopedTestEffect(const ScopedTestEffect&) = delete;
    ScopedTestEffect& operator=(const ScopedTestEffect&) = delete;
    bool getEffectDef(std::uint32_t number, GfEffectDef& def) const override;

private:
    std::uint32_t m_number;
    GfEffectDef m_def;
    const GfEffectSource* m_previous;
};

// A copy of a test font with another cmap, opened at size 16 as font number.
std::unique_ptr<GfFont> fontWithCmap(
    const Bytes& cmap, const std::string& dir, const std::string& name, std::int32_t number);

// A font of the test fonts opened and sized.
std::shared_ptr<GfFont> openFont(const char* path, std::int32_t size, std::int32_t number = 1);

// Runs a program (argv[0] a path) with no input to its end within a
// deadline and returns what it wrote to standard output; the exit code goes
// to status (-1 when it had to be killed or did not start).
std::string runTool(const std::vector<std::string>& argv, int& status, int timeoutMs = 20000);

} // namespace fonttest
