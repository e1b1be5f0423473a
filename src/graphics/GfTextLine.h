// One laid-out line of a paragraph: its visual runs in visual order, each of
// one direction and one script, with glyph ids and pen positions measured
// from the line's start (x to the right, y upwards; one more position than
// glyphs, the run's end).
#pragma once

#include <cstdint>
#include <vector>

struct GfTextRun {
    bool rightToLeft = false;
    std::int32_t charStart = 0; // logical range in the paragraph
    std::int32_t charLimit = 0;
    std::vector<std::uint32_t> glyphs; // in visual order
    std::vector<std::int32_t> clusters; // paragraph character of each glyph
    std::vector<float> positions; // x, y of each glyph, then of the run's end

    std::int32_t getGlyphCount() const { return static_cast<std::int32_t>(glyphs.size()); }
    float x(std::int32_t glyph) const { return positions[2 * std::size_t(glyph)]; }
    float y(std::int32_t glyph) const { return positions[2 * std::size_t(glyph) + 1]; }
};

struct GfTextLine {
    std::vector<GfTextRun> runs;
    std::int32_t charStart = 0;
    std::int32_t charLimit = 0;
    float width = 0.0f; // the last run's end

    // The width as the layout reports it: truncated to whole pixels.
    std::int32_t getWidth() const { return static_cast<std::int32_t>(width); }
};
