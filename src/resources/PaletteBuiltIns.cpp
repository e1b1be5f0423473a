/*
 * Builds the built-in colours once, on the first look-up, and answers later names from a hash map.
 * makeTable crosses the families with the shades and then appends white, the greys, black and
 * transparent. paletteBuiltIn keeps that table for good, because the map's keys are views into its
 * strings. Keys are lower case, so a query is lowered in a stack buffer before the search.
 */
#include "resources/PaletteBuiltIns.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

struct NamedColour {
    std::string name; // lower case
    GfRgb colour;
};

struct Family {
    const char* name;
    unsigned char red, green, blue; // base channels: 0xFF, 0x80 or 0
};

constexpr Family c_Families[] = {
    { "Red", 0xFF, 0x00, 0x00 },
    { "Orange", 0xFF, 0x80, 0x00 },
    { "Yellow", 0xFF, 0xFF, 0x00 },
    { "Lime", 0x80, 0xFF, 0x00 },
    { "Green", 0x00, 0xFF, 0x00 },
    { "Mint", 0x00, 0xFF, 0x80 },
    { "Cyan", 0x00, 0xFF, 0xFF },
    { "Aqua", 0x00, 0x80, 0xFF },
    { "Blue", 0x00, 0x00, 0xFF },
    { "Purple", 0x80, 0x00, 0xFF },
    { "Magenta", 0xFF, 0x00, 0xFF },
    { "Pink", 0xFF, 0x00, 0x80 },
};

// The position is the s passed to shade. The empty prefix at s = 2 gives the plain name, so "red"
// has 255 - 64 = 191 and is 0xFFBF0000, not full red.
constexpr const char* c_Shades[] = { "VeryLight", "Light", "", "Medium", "Dark", "VeryDark" };

GfRgb rgb(unsigned alpha, unsigned red, unsigned green, unsigned blue)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// Shade s turns a full channel into 255 - 32s and a half one into 128 - 16s.
unsigned shade(unsigned char base, int s)
{
    // s runs from 0 to 5, so the lowest results are 255 - 160 = 95 and 128 - 80 = 48, and neither
    // subtraction wraps.
    if (base == 0xFF)
        return 255u - 32u * static_cast<unsigned>(s);
    if (base == 0x80)
        return 128u - 16u * static_cast<unsigned>(s);
    return 0;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::vector<NamedColour> makeTable()
{
    std::vector<NamedColour> table;
    for (const Family& family : c_Families) {
        for (int s = 0; s < 6; ++s) {
            table.push_back({ lower(std::string(c_Shades[s]) + family.name),
                rgb(0xFF, shade(family.red, s), shade(family.green, s), shade(family.blue, s)) });
        }
    }
    table.push_back({ "white", 0xFFFFFFFFu });
    for (unsigned n = 1; n <= 14; ++n) {
        // Runs from 255 - 17 = 238 for grey1 down to 255 - 238 = 17 for grey14, so no grey equals
        // white or black.
        unsigned grey = 255u - 17u * n;
        table.push_back({ "grey" + std::to_string(n), rgb(0xFF, grey, grey, grey) });
    }
    table.push_back({ "black", rgb(0xFF, 0, 0, 0) });
    table.push_back({ "transparent", 0 });
    return table;
}

} // namespace

std::optional<GfRgb> paletteBuiltIn(std::string_view name)
{
    // Every state of a page names its colours: one hash look-up of the
    // lower-cased name, made in place, instead of a search of the table
    // with a fresh string.
    static const std::vector<NamedColour> table = makeTable();
    // table must be complete before this runs and must not change afterwards: moving or freeing
    // its strings would leave the keys dangling.
    static const std::unordered_map<std::string_view, GfRgb> byName = [] {
        std::unordered_map<std::string_view, GfRgb> made;
        for (const NamedColour& entry : table)
            made.emplace(entry.name, entry.colour);
        return made;
    }();
    constexpr std::size_t c_longest = 16; // longer than any built-in name
    // A name of exactly 16 characters still fits, as "VeryLightMagenta" does with 9 + 7. A longer
    // one matches no key and would run past the end of key.
    if (name.size() > c_longest)
        return std::nullopt;
    char key[c_longest];
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    auto it = byName.find(std::string_view(key, name.size()));
    if (it == byName.end())
        return std::nullopt;
    return it->second;
}
