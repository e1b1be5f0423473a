/*
 * Checks how colour texts become 32-bit values with alpha in the top byte, then red, green and
 * blue. The parameterised test looks up hex texts, palette indexes and colour names in a palette
 * where only entry 12 is set. The other tests cover reads by index, the way back to text, and a
 * palette filled from XML. There PaletteFile passes elements to PaletteData::setAttribute in file
 * order, so an entry can refer to an earlier one.
 */
#include "resources/PaletteData.h"

#include "support/CategoryLogLines.h"
#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct ColourRow {
    const char* name;
    std::string text;
    GfRgb colour;
    bool logged = false; // a character that is no hex digit among the colour's
};

// GoogleTest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const ColourRow& row, std::ostream* out)
{
    *out << row.name;
}

class PaletteColourText : public ::testing::TestWithParam<ColourRow> {
protected:
    // Entry 12 is stored as 0x44112232: alpha 44 moves to the front and blue 33 loses its lowest
    // bit. The rows "12" and "12abc" read it back; 13 stays unset.
    PaletteColourText()
    {
        XmlAttributes index;
        std::strcpy(index.name, "index");
        std::strcpy(index.value, "12");
        palette.setAttribute(PaletteData::c_ColorId, "#11223344", &index);
    }
    PaletteData palette;
};

TEST_P(PaletteColourText, Names)
{
    // The collector must exist before the lookup to catch its log line. The line is checked both
    // ways: present for a bad hex digit, absent for the other rows.
    CategoryLogLines log("graphic");
    EXPECT_EQ(palette.getColorByName(GetParam().text), GetParam().colour)
        << std::hex << palette.getColorByName(GetParam().text);
    EXPECT_EQ(log.contains("PaletteData::getColorByName colour ["), GetParam().logged) << log.text();
}

// In "#FG8040" the G counts as 0, so red is F0. In "#F" the missing digits count as 0 too. Alpha
// needs two valid digits, otherwise it is FF: "#1234567" drops its lone 7, and "#FF80408G" stays
// opaque. Indexes that are too large give 0 and do not wrap round.
INSTANTIATE_TEST_SUITE_P(Texts, PaletteColourText,
    ::testing::Values(ColourRow { "RedGreenBlue", "#FF8040", 0xFFFF8040 },
        ColourRow { "WithAlpha", "#FF804080", 0x80FF8040 }, ColourRow { "MarkBitCleared", "#10203F", 0xFF10203E },
        ColourRow { "LowerCaseHex", "#ff8040", 0xFFFF8040 },
        ColourRow { "NonHexCountsAsZero", "#FG8040", 0xFFF08040, true },
        ColourRow { "AlphaNeedsTwoHexDigits", "#FF80408G", 0xFFFF8040, true },
        ColourRow { "ShortTextStopsAtItsEnd", "#F", 0xFFF00000 }, ColourRow { "LoneNumberSign", "#", 0xFF000000 },
        ColourRow { "SevenDigits", "#1234567", 0xFF123456 }, ColourRow { "PaletteIndex", "12", 0x44112232 },
        ColourRow { "IndexThenLetters", "12abc", 0x44112232 }, ColourRow { "UnsetIndex", "13", 0 },
        ColourRow { "IndexAbove255", "300", 0 }, ColourRow { "HugeIndex", "99999999999999999999", 0 },
        ColourRow { "Red", "red", 0xFFBF0000 }, ColourRow { "RedUpperCase", "RED", 0xFFBF0000 },
        ColourRow { "RedMixedCase", "Red", 0xFFBF0000 }, ColourRow { "Orange", "Orange", 0xFFBF6000 },
        ColourRow { "VeryDarkMint", "VeryDarkMint", 0xFF005F30 },
        ColourRow { "VeryLightPurple", "verylightpurple", 0xFF8000FE },
        ColourRow { "MediumAqua", "MediumAqua", 0xFF00509E }, ColourRow { "White", "White", 0xFFFFFFFE },
        ColourRow { "Grey1", "Grey1", 0xFFEEEEEE }, ColourRow { "Grey7", "grey7", 0xFF888888 },
        ColourRow { "Grey14", "Grey14", 0xFF111110 }, ColourRow { "Black", "black", 0xFF000000 },
        ColourRow { "Transparent", "transparent", 0 }, ColourRow { "UnknownName", "Mauve", 0 },
        ColourRow { "LongText", std::string(100, 'r'), 0 }, ColourRow { "Empty", "", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaletteData, IndexesAndStrings)
{
    PaletteData palette;
    EXPECT_EQ(palette.getColor(0), 0u);
    EXPECT_EQ(palette.getColor(256), 0u);
    // The text carries alpha last, so 80 moves from the front to the end. With the lowest bit of
    // blue set, as in 0x80FF8041, alpha is written as FF whatever the top byte holds.
    EXPECT_EQ(PaletteData::getColorString(0x80FF8040), "#FF804080");
    EXPECT_EQ(PaletteData::getColorString(0x80FF8041), "#FF8041FF");
    EXPECT_EQ(PaletteData::getColorString(0), "#00000000");
    EXPECT_EQ(PaletteData::getInstance(), PaletteData::getInstance());
}

// A palette file's elements reach the palette the way the palette reader
// hands them on: every end tag with the attribute of its start tag.
class PaletteFile : public XmlParser {
public:
    explicit PaletteFile(PaletteData& palette)
        : m_palette(palette)
    {
    }

protected:
    // Start tags are skipped, because the element's text is taken from the token at its end tag.
    // The loop ends at the end of paletteData or on a parse error. Names outside the table are
    // passed on as well, and the palette ignores their ids.
    void parseRoot(XmlToken* token) override
    {
        static const XmlTag table[] = { { "paletteData", 1 }, { "color", 2 }, { "", 0 } };
        for (getTag(token); !error(); getTag(token)) {
            if (token->kind != XmlToken::End)
                continue;
            int id = lookupTag(table, token->name);
            if (id == 1)
                return;
            m_palette.setAttribute(id, token->payload, &token->attributes);
        }
    }

private:
    PaletteData& m_palette;
};

TEST(PaletteData, FileEntries)
{
    PaletteData palette;
    PaletteFile reader(palette);
    // Entry 1 has to come before entry 2, which copies the colour entry 1 holds at that moment.
    const std::string file = "<?xml version=\"1.0\" ?>\n<root><paletteData>\n"
                             "<color index=\"1\">#102030</color>\n"
                             "<color index=\"2\">1</color>\n" // another entry, copied now
                             "<color index=\"256\">#FFFFFF</color>\n" // ignored
                             "<color>Blue</color>\n" // no index: entry 0
                             "<other index=\"3\">#FFFFFF</other>\n" // other ids ignored
                             "</paletteData></root>";
    XmlMemorySource source(file);
    reader.setSource(&source);
    EXPECT_FALSE(reader.parseFile());
    EXPECT_EQ(palette.getColor(1), 0xFF102030u);
    EXPECT_EQ(palette.getColor(2), 0xFF102030u);
    EXPECT_EQ(palette.getColor(0), 0xFF0000BEu);
    EXPECT_EQ(palette.getColor(3), 0u);
    // Entry 255 is still empty, so index 256 was dropped and not clamped to the last entry.
    EXPECT_EQ(palette.getColor(255), 0u);
}

} // namespace
