/*
 * Turns colour texts into GfRgb values and keeps the numbered entries. getColorByName chooses the
 * reading by the first character: "#" for hexadecimal, a digit for a palette index, anything else
 * for a built-in name. setAttribute uses the same method for a palette file's texts, so an entry
 * whose text is an index copies what that slot holds at that moment, and the order of the elements
 * matters.
 */
#include "resources/PaletteData.h"

#include "base/Logger.h"
#include "resources/PaletteBuiltIns.h"
#include "xml/XmlParser.h"

#include <algorithm>
#include <cstdio>

namespace {

// Masking this bit off lowers an odd blue by one: white 0xFFFFFFFF is handed out as 0xFFFFFFFE.
constexpr GfRgb c_MarkBit = 1;

int hexValue(char c)
{
    return XmlParser::hexDigit(static_cast<unsigned char>(c));
}

// "#RRGGBB" or "#RRGGBBAA". A character that is not a hex digit counts as 0
// (and is logged), and so does every character past the end of a short text.
GfRgb parseHexColour(std::string_view text)
{
    // The bound check lets channel read past a short text: "#12" gives red 0x12, with green and
    // blue 0.
    auto digit = [&](std::size_t i) {
        int value = i < text.size() ? hexValue(text[i]) : -1;
        return value < 0 ? 0u : static_cast<unsigned>(value);
    };
    auto channel = [&](std::size_t i) { return digit(i) << 4 | digit(i + 1); };
    // Alpha needs two valid digits, otherwise the colour is opaque: "#FF000080" gives 0x80FF0000,
    // but "#FF00008" gives 0xFFFF0000.
    bool alpha = text.size() > 8 && hexValue(text[7]) >= 0 && hexValue(text[8]) >= 0;
    for (std::size_t i = 1; i < 9 && i < text.size(); ++i) {
        if (hexValue(text[i]) < 0) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Error,
                "PaletteData::getColorByName colour [%.*s] has no hexadecimal digit at offset %d; it counts as 0",
                static_cast<int>(std::min<std::size_t>(text.size(), 16)), text.data(), static_cast<int>(i));
            // One line per text is enough, however many digits are bad.
            break;
        }
    }
    return (alpha ? channel(7) : 0xFFu) << 24 | channel(1) << 16 | channel(3) << 8 | channel(5);
}

} // namespace

PaletteData* PaletteData::getInstance()
{
    static PaletteData* instance = new PaletteData; // never destroyed: readers outlive every owner
    return instance;
}

PaletteData::PaletteData()
{
    for (auto& colour : m_colors)
        colour.store(0, std::memory_order_relaxed);
}

PaletteData::~PaletteData() = default;

GfRgb PaletteData::getColor(unsigned index) const
{
    if (index >= c_Size)
        return 0;
    return m_colors[index].load(std::memory_order_relaxed) & ~c_MarkBit;
}

GfRgb PaletteData::getColorByName(std::string_view text) const
{
    if (text.empty())
        return 0;
    if (text[0] == '#')
        return parseHexColour(text) & ~c_MarkBit;
    if (text[0] >= '0' && text[0] <= '9') {
        unsigned index = 0;
        // Only the leading digits count, so "12abc" reads entry 12.
        for (char c : text) {
            if (c < '0' || c > '9')
                break;
            index = index * 10 + static_cast<unsigned>(c - '0');
            // Tested after each digit: index is below 256 before the next multiplication, so it
            // cannot pass 2559 and a long run of digits cannot overflow.
            if (index >= c_Size)
                return 0;
        }
        return getColor(index);
    }
    return paletteBuiltIn(text).value_or(0) & ~c_MarkBit;
}

bool PaletteData::setAttribute(int id, const char* text, const XmlAttributes* attributes)
{
    if (id != c_ColorId)
        return true;
    std::uint32_t index = XmlParser::toUnsigned(XmlParser::getAttribute(attributes, "index"));
    // A null text stores 0, and an index of 256 or more is dropped without a log line.
    if (index < c_Size)
        m_colors[index].store(getColorByName(text ? text : ""), std::memory_order_relaxed);
    return true;
}

GfString PaletteData::getColorString(GfRgb colour)
{
    unsigned alpha = (colour & c_MarkBit) ? 0xFF : colour >> 24;
    // Room for "#", eight digits and the terminating null; each value fits one byte, so nothing is
    // cut off.
    char text[10];
    std::snprintf(
        text, sizeof text, "#%02X%02X%02X%02X", colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF, alpha);
    return text;
}
