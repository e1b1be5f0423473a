// File names that a project file gives relative to its own directory (page
// files, the palette and icon files). The loader joins them to that
// directory, so a name that is absolute or climbs out with ".." would make a
// project file read files elsewhere on the panel: such names are refused.
#pragma once

#include <string_view>

// True for an empty name and for a name that stays below its directory.
bool xmlIsRelativeFileName(std::string_view name);
