// Where the painters find a font of the font list by number (the corner
// label's font). The font list lives above the graphics library, so it
// installs itself here when it is made; without one the label keeps the
// painter's font.
#pragma once

#include <cstdint>
#include <memory>

class GfFont;

class GfPainterFontSource {
public:
    virtual ~GfPainterFontSource() = default;
    // The font of font number, or null.
    virtual std::shared_ptr<GfFont> getFont(std::uint32_t number) const = 0;

    // The installed source, or null. Not owned; an installed source lives as
    // long as the process.
    static void install(const GfPainterFontSource* source);
    static const GfPainterFontSource* installed();
};
