// The built-in colour names of the palette: twelve hue families in six shades,
// white, fourteen greys, black and transparent.
#pragma once

#include "resources/PaletteData.h"

#include <optional>
#include <string_view>

// The built-in colour of a name, matched without regard to case.
std::optional<GfRgb> paletteBuiltIn(std::string_view name);
