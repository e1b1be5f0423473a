// The project's colour palette: 256 numbered colours from the project's
// palette file, and 89 built-in colour names. Every colour text of a project
// file or a panel command (a palette index, a built-in name, or "#" with
// hexadecimal red, green, blue and optional alpha pairs) becomes a GfRgb here.
//
// Bit 0 of blue is the drawing code's per-pixel mark; no colour leaves the
// palette with it set.
//
// No lock: the palette is written while a project or the setup pages load and
// read by the drawing, command and event threads afterwards. Each entry is one
// 32-bit word, read and written whole.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <atomic>
#include <cstdint>
#include <string_view>

// A colour 0xAARRGGBB, as the drawing code keeps it.
using GfRgb = std::uint32_t;

class PaletteData {
public:
    static constexpr int c_Size = 256;
    static constexpr int c_ColorId = 2; // the `color` element of a palette file

    // The process-wide palette, made on first use by the loading thread.
    static PaletteData* getInstance();

    PaletteData();
    virtual ~PaletteData();
    PaletteData(const PaletteData&) = delete;
    PaletteData& operator=(const PaletteData&) = delete;

    // The entry at index; 0 above 255.
    GfRgb getColor(unsigned index) const;
    // The colour a text names; 0 for an empty or unknown text.
    GfRgb getColorByName(std::string_view text) const;
    // The receiver of a palette file's elements: a `color` element stores its
    // text's colour at its `index` attribute. Returns true.
    bool setAttribute(int id, const char* text, const XmlAttributes* attributes);
    // "#" and eight upper-case hex digits: red, green, blue, alpha; a colour
    // with bit 0 set shows alpha FF.
    static GfString getColorString(GfRgb colour);

private:
    std::atomic<GfRgb> m_colors[c_Size];
};
