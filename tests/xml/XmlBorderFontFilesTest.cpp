// The borders and border styles of the drawing-resource file, and the font
// files, read from fixtures into their registries.
#include "resources/BorderManager.h"
#include "resources/FontList.h"
#include "resources/XmlDrawParser.h"
#include "resources/XmlFontParser.h"
#include "xml/XmlMemorySource.h"

#include "XmlTestParser.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Like readBytes it answers false on success, so the tests expect false before they look at the
// registries.
bool readFixture(XmlParser& parser, const char* name)
{
    return parseFileAt(parser, std::string(ZEV_TEST_DATA) + "/resources/" + name);
}

// True when the read failed.
bool readBytes(XmlParser& parser, const char* document)
{
    // The source is a local of this call, so each read hands the parser a source of its own.
    XmlMemorySource source(document);
    parser.setSource(&source);
    return parser.parseFile();
}

// The border registry is one object shared by the whole test program. Clearing it before each test
// makes the exact counts below hold; clearing it afterwards leaves no entries for other tests.
class XmlBorderFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_borders->clearBorders();
        m_borders->clearBorderStyles();
    }
    void TearDown() override
    {
        m_borders->clearBorders();
        m_borders->clearBorderStyles();
    }
    BorderManager* m_borders = BorderManager::getInstance();
};

TEST_F(XmlBorderFile, FillsBordersAndStylesExactly)
{
    XmlDrawParser parser;
    EXPECT_FALSE(readFixture(parser, "draw.leq"));

    // The four are Bevel Raised, Bevel Inset, Frame 15 and Frame 25; a second record of a name
    // already held adds nothing to the count.
    EXPECT_EQ(m_borders->borderCount(), 4u);
    const BorderEntry* raised = m_borders->getBorder(GfString("Bevel Raised"));
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_baseFile, "bvlRaised"); // the first of the name stays
    EXPECT_EQ(raised->m_multiColor, 1u);
    EXPECT_EQ(raised->m_fillLeft, 0u);

    const BorderEntry* inset = m_borders->getBorder(GfString("Bevel Inset"));
    ASSERT_NE(inset, nullptr);
    EXPECT_EQ(inset->m_baseFile, "bvlInset");
    // Both arrays follow the same member order and are compared by index, so a failure at 8 means
    // the ideal width, expected to be 100. Neighbouring numbers differ, which exposes a value
    // stored in the field beside its own.
    const std::uint32_t values[] = { inset->m_fillLeft, inset->m_fillTop, inset->m_fillRight, inset->m_fillBottom,
        inset->m_textLeft, inset->m_textTop, inset->m_textRight, inset->m_textBottom, inset->m_idealWidth,
        inset->m_idealHeight, inset->m_minWidth, inset->m_minHeight, inset->m_incWidth, inset->m_incHeight };
    const std::uint32_t expected[] = { 2, 3, 4, 5, 6, 7, 8, 9, 100, 40, 10, 11, 1, 2 };
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(values[i], expected[i]) << i;

    // The name held at the record's end is the one registered.
    EXPECT_EQ(m_borders->getBorder(GfString("Renamed")), nullptr);
    // An assertion, not an expectation, because the next line dereferences the entry.
    ASSERT_NE(m_borders->getBorder(GfString("Frame 15")), nullptr);
    EXPECT_EQ(m_borders->getBorder(GfString("Frame 15"))->m_baseFile, "frame");
    const BorderEntry* frame25 = m_borders->getBorder(GfString("Frame 25"));
    ASSERT_NE(frame25, nullptr);
    // XML text can't hold a bare ampersand, so this shows that the stored name is the decoded
    // text.
    EXPECT_EQ(frame25->m_baseFile, "fr&25");
    EXPECT_EQ(frame25->m_fillTop, 0u);
    // Family members are names only.
    EXPECT_EQ(m_borders->getBorder(GfString("Bevels")), nullptr);

    EXPECT_EQ(m_borders->styleCount(), 2u);
    const BorderStyle* bevel = m_borders->getBorderStyle(GfString("Bevel"));
    ASSERT_NE(bevel, nullptr);
    EXPECT_EQ(bevel->m_on, "Bevel Inset");
    EXPECT_EQ(bevel->m_off, "Bevel Raised");
    EXPECT_EQ(bevel->p6Count(), 2u);
    EXPECT_TRUE(bevel->hasP6Equiv(12));
    const BorderStyle* frame = m_borders->getBorderStyle(GfString("Frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_off, "Frame 15");
    // The pointers are compared, not the contents: the lookup by number has to return the very
    // entry that the lookup by name returned.
    EXPECT_EQ(m_borders->getP6Equiv(3), bevel);
    EXPECT_EQ(m_borders->getP6Equiv(4), frame);
    EXPECT_EQ(m_borders->getScaledBorder(512, GfString("Frame 15")), "Frame 25");
}

TEST_F(XmlBorderFile, ARecordCutShortIsNotRegistered)
{
    // The input ends inside the style. The border's end tag was read, so it is registered even
    // though the read as a whole fails; the style's end tag never came, so the style count stays
    // 0.
    XmlDrawParser parser;
    EXPECT_TRUE(readBytes(parser,
        "<?xml?><root><borderData><border><name>Whole</name></border>"
        "<borderStyle><name>Cut</name><on>Whole</on>"));
    EXPECT_NE(m_borders->getBorder(GfString("Whole")), nullptr);
    EXPECT_EQ(m_borders->styleCount(), 0u);
}

// The font list is shared by the whole program and is emptied around each test. The tests also
// read the log, so both categories are enabled before the parser runs and set back to level 2
// afterwards, since the loggers outlive the fixture.
class XmlFontFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Logger::Instance()->Enable("graphic");
        Logger::Instance()->Enable("xml");
        m_fonts->clear();
    }
    void TearDown() override
    {
        m_fonts->clear();
        kvLogSetLevel(kvLogGetLogger("zev.graphic"), 2);
        kvLogSetLevel(kvLogGetLogger("zev.xml"), 2);
    }
    FontList* m_fonts = FontList::getInstance();
    LineCollector m_log;
};

TEST_F(XmlFontFile, FillsTheFontListExactly)
{
    XmlFontParser parser;
    EXPECT_EQ(parser.systemFlag(), 0);
    // Has to be set before the read: the entries take the parser's flag while they are added, and
    // each one checked below carries it as m_system 1.
    parser.setSystemFlag(1);
    EXPECT_FALSE(readFixture(parser, "fnt.leq"));

    // Slots are indexed by font number from 0, so a highest number of 7 makes 8 slots, including
    // those no font fills, such as 2.
    EXPECT_EQ(m_fonts->slotCount(), 8u);
    EXPECT_EQ(m_fonts->highestNumber(), 7u);
    struct Expected {
        std::uint32_t number;
        const char* file;
        const char* name;
        std::int32_t size;
        std::int32_t faceIndex;
    };
    // Number 3 occurs twice in the file: the entry holds again.ttf, and the one duplicate line in
    // the log names mono.ttf.
    const Expected fonts[] = {
        { 0, "nonumber.ttf", "Zero", 9, 0 },
        { 1, "sans.ttf", "Sans", 12, 0 },
        { 3, "again.ttf", "Again", 30, 0 },
        { 5, "serif.ttc", "Serif & Co", 20, 1 },
        { 7, "late.ttf", "Late", 14, 0 },
    };
    for (const Expected& font : fonts) {
        const FontEntry* entry = m_fonts->getFontEntry(font.number);
        ASSERT_NE(entry, nullptr) << font.number;
        EXPECT_EQ(entry->m_number, font.number);
        EXPECT_EQ(entry->m_file, font.file);
        EXPECT_EQ(entry->m_name, font.name);
        EXPECT_EQ(entry->m_size, font.size) << font.number;
        EXPECT_EQ(entry->m_faceIndex, font.faceIndex) << font.number;
        EXPECT_EQ(entry->m_system, 1u);
        EXPECT_EQ(entry->m_font, nullptr); // realize comes later
    }
    // Empty slots answer with font 1.
    EXPECT_EQ(m_fonts->getFontEntry(2)->m_number, 1u);
    // Number 9 lies past the last slot, 7, and gets the same answer as an empty slot within the
    // list.
    EXPECT_EQ(m_fonts->getFontEntry(9)->m_number, 1u);
    EXPECT_EQ(m_log.with("FontList::addFont Duplicate index=3 mono.ttf").size(), 1u);
    // A tag the root does not know is logged once and does not fail the read, which returned false
    // above.
    EXPECT_EQ(m_log.with("XmlFontParser::parseRoot Start Error tag=iconList").size(), 1u);
}

TEST_F(XmlFontFile, ProjectFontsCarryFlagZero)
{
    // The flag is left at its initial 0, which the entry must then carry.
    XmlFontParser parser;
    EXPECT_FALSE(
        readBytes(parser, "<?xml?><root><fontList><font number=\"2\"><file>p.ttf</file></font></fontList></root>"));
    ASSERT_NE(m_fonts->getFontEntry(2), nullptr);
    EXPECT_EQ(m_fonts->getFontEntry(2)->m_system, 0u);
    EXPECT_TRUE(m_log.with("XmlFontParser::parseRoot").empty());
}

} // namespace
