// Where glyph effects find their definitions. The effect registry lives above
// the graphics library (it is filled from project files), so it installs
// itself here when it is made; without one, glyphs get no effects.
#pragma once

#include "graphics/GfEffectDef.h"

#include <cstdint>

class GfEffectSource {
public:
    virtual ~GfEffectSource() = default;
    // The definition of effect number (with the registry's fallback); false
    // when there is none.
    virtual bool getEffectDef(std::uint32_t number, GfEffectDef& def) const = 0;

    // The installed source, or null. Not owned; an installed source lives as
    // long as the process.
    static void install(const GfEffectSource* source);
    static const GfEffectSource* installed();
};
