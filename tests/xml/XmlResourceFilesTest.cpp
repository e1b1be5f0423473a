// The resource files of a project and of the system graphics, read from
// fixtures into their registries: draw, icon, table, external-button and
// profile files.
#include "loader/ExternalButtonReceiver.h"
#include "loader/XmlExternalParser.h"
#include "resources/CursorManager.h"
#include "resources/EffectList.h"
#include "resources/IconList.h"
#include "resources/PaletteData.h"
#include "resources/PopEffList.h"
#include "resources/Profile.h"
#include "resources/SliderManager.h"
#include "resources/TableManager.h"
#include "resources/XmlDrawParser.h"
#include "resources/XmlIconParser.h"
#include "resources/XmlPaletteParser.h"
#include "resources/XmlTableParser.h"
#include "settings/ProfileListReceiver.h"
#include "settings/XmlProfileParser.h"
#include "xml/XmlMemorySource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fixture(const char* name)
{
    std::ifstream in(std::string(ZEV_TEST_DATA) + "/resources/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when the read failed.
bool readInto(XmlParser& parser, const std::string& document)
{
    XmlMemorySource source(document);
    parser.setSource(&source);
    return parser.parseFile();
}

GfWideString W(const char* text)
{
    return TableRow::fromBytes(text);
}

TEST(XmlResourceDraw, FillsCursorsAndSlidersAndStopsAtAForeignSection)
{
    CursorManager* cursors = CursorManager::getInstance();
    SliderManager* sliders = SliderManager::getInstance();
    // Other tests of the binary may have read the examples' draw file.
    cursors->clear();
    sliders->clear();
    XmlDrawParser parser;
    readInto(parser, fixture("draw.leq"));

    EXPECT_EQ(cursors->count(), 2u);
    const CursorEntry* arrow = cursors->getCursor("Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->m_baseFile, "arrow");
    EXPECT_EQ(arrow->m_multiColor, 1u);
    ASSERT_NE(cursors->getCursor("Crosshair"), nullptr);
    EXPECT_EQ(cursors->getCursor("Pointers"), nullptr); // a family registers nothing
    EXPECT_EQ(cursors->getCursor("After"), nullptr); // after the fontList section

    EXPECT_EQ(sliders->count(), 2u);
    const SliderEntry* ball = sliders->getSlider("Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->m_baseFile, "ball");
    EXPECT_EQ(ball->m_incRepeat, 3u);
    EXPECT_EQ(ball->m_minSize, 12u);
    EXPECT_EQ(ball->m_fixedSize, 0u);
    EXPECT_EQ(sliders->getSlider("Windows")->m_fixedSize, 1u);

    EXPECT_EQ(EffectList::getInstance()->findByName("Glow"), 1);
    EXPECT_EQ(PopEffList::getInstance()->findByName("Fade"), 1);
    cursors->clear();
    sliders->clear();
    EffectList::getInstance()->clear();
    PopEffList::getInstance()->clear();
}

TEST(XmlResourceIcons, KeepTheFirstFileOfANumber)
{
    IconList* icons = IconList::getInstance();
    XmlIconParser parser;
    EXPECT_FALSE(readInto(parser, fixture("icons.leq")));
    EXPECT_EQ(icons->count(), 2u);
    EXPECT_EQ(icons->getIcon(0), nullptr);
    ASSERT_NE(icons->getIcon(1), nullptr);
    EXPECT_EQ(icons->getIcon(1)->file, "first.png");
    EXPECT_EQ(icons->getIcon(12)->file, "tv.png");
    icons->clear();
}

TEST(XmlResourceTables, FillTheRegistryExactly)
{
    TableManager* manager = TableManager::getInstance();
    XmlTableParser parser;
    EXPECT_TRUE(readInto(parser, fixture("table.leq"))); // the file is cut off in its last table

    EXPECT_EQ(manager->tableCount(), 3u);
    TableEntry* rooms = manager->getTable(1, 10);
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(manager->getTableByName(W("Rooms")), rooms);
    EXPECT_EQ(rooms->columnCount(), 3u);
    EXPECT_EQ(rooms->getColumnType(1), 5u);
    EXPECT_EQ(rooms->firstColumnOfType5(), 1u);
    EXPECT_EQ(rooms->firstColumnOfType3(), 2u);
    ASSERT_EQ(rooms->rowCount(), 3u);
    EXPECT_EQ(rooms->getKey(0), W("Kitchen"));
    EXPECT_EQ(rooms->getCell(0, 1), W("again")); // replaced in place
    EXPECT_TRUE(rooms->getCell(0, 2).empty());
    EXPECT_EQ(rooms->getCellByKey(W("Link"), 2), W("y"));
    EXPECT_EQ(rooms->getCell(2, 1), W("no key"));

    TableEntry* late = manager->getTable(1, 11);
    ASSERT_NE(late, nullptr);
    ASSERT_EQ(late->rowCount(), 1u);
    EXPECT_EQ(late->getCellByKey(W("kept"), 1), W("two"));

    // A negative column count is refused; the table keeps no columns and its
    // rows no cells.
    TableEntry* huge = manager->getTable(1, 12);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->columnCount(), 0u);
    EXPECT_EQ(manager->getTableByName(W("Duplicate")), nullptr);
    EXPECT_EQ(manager->getTableByName(W("No port")), nullptr);
    EXPECT_EQ(manager->getTable(2, 1), nullptr);
    manager->clear();
}

TEST(XmlResourcePalette, ColorsByIndex)
{
    XmlPaletteParser parser;
    EXPECT_FALSE(readInto(parser,
        "<?xml?><root><paletteData><color index=\"3\">#102030</color><note>x</note>"
        "<color index=\"4\">#405060</color></paletteData></root>"));
    PaletteData* palette = PaletteData::getInstance();
    EXPECT_EQ(palette->getColor(3) & 0xFFFFFEu, 0x102030u & 0xFFFFFEu);
    EXPECT_EQ(palette->getColor(4) & 0xFFFFFEu, 0x405060u & 0xFFFFFEu);
}

class RecordingButtons : public ExternalButtonReceiver {
public:
    void addButton(const ExternalButtonRecord& button) override { buttons.push_back(button); }
    std::vector<ExternalButtonRecord> buttons;
};

TEST(XmlResourceExternal, ButtonsWithTheirPagesAndCodes)
{
    RecordingButtons manager;
    XmlExternalParser parser(&manager);
    readInto(parser, fixture("external.leq"));
    ASSERT_EQ(manager.buttons.size(), 3u);
    EXPECT_EQ(manager.buttons[0].pageName, ""); // before the page's name
    EXPECT_TRUE(manager.buttons[0].elements.empty());

    const ExternalButtonRecord& main = manager.buttons[1];
    EXPECT_EQ(main.pageName, "Main");
    std::vector<int> ids;
    for (const XmlElementRecord& element : main.elements)
        ids.push_back(element.id);
    EXPECT_EQ(ids, (std::vector<int> { 15, 24, 0, 36, 95 }));
    EXPECT_EQ(main.elements[4].text, "Flyout text");
    EXPECT_EQ(manager.buttons[2].pageName, "Other");
    ASSERT_EQ(manager.buttons[2].elements.size(), 1u);
    EXPECT_EQ(manager.buttons[2].elements[0].text, "7");
}

TEST(XmlResourceExternal, AForeignSectionEndsTheRead)
{
    RecordingButtons manager;
    XmlExternalParser parser(&manager);
    readInto(parser,
        "<?xml?><root><externalButtons><stray><page><button><ch>1</ch></button></page></stray>"
        "</externalButtons><externalButtons><page><button/></page></externalButtons></root>");
    EXPECT_TRUE(manager.buttons.empty());
}

class RecordingProfiles : public ProfileListReceiver {
public:
    void setParameter(int id, const char* text, const XmlAttributes*) override { parameters.emplace_back(id, text); }
    void addProfile(const Profile& profile, int) override { profiles.push_back(profile); }
    std::vector<std::pair<int, std::string>> parameters;
    std::vector<Profile> profiles;
};

TEST(XmlResourceProfiles, RecordsAndListElements)
{
    RecordingProfiles manager;
    XmlProfileParser parser(&manager);
    // Cut off in the last record, which is not handed on.
    EXPECT_TRUE(readInto(parser,
        "<?xml?><root><profileList><active encrypted=\"1\">0011223344556677</active>"
        "<profile><name>Den</name><directory>den</directory><localInfo>den.local.leq</localInfo></profile>"
        "<profile><name>Evil</name><directory>../../etc</directory><localInfo>/etc/passwd</localInfo></profile>"
        "<profile><name>Cut</name>"));
    ASSERT_EQ(manager.parameters.size(), 1u);
    EXPECT_EQ(
        manager.parameters[0], std::make_pair(static_cast<int>(Profile::Active), std::string("0011223344556677")));
    ASSERT_EQ(manager.profiles.size(), 2u);
    EXPECT_EQ(manager.profiles[0].directory, "den");
    // A directory from the file stays a name inside the profile area.
    EXPECT_EQ(manager.profiles[1].directory.find('/'), GfString::npos);
    EXPECT_NE(manager.profiles[1].directory, "..");
    EXPECT_EQ(manager.profiles[1].localInfo.find('/'), GfString::npos);
}

TEST(XmlResourceProfiles, ActiveWithoutRecords)
{
    RecordingProfiles manager;
    XmlProfileParser parser(&manager);
    EXPECT_FALSE(readInto(parser, "<?xml?><root><profileList><active>Den</active></profileList></root>"));
    ASSERT_EQ(manager.parameters.size(), 1u);
    EXPECT_TRUE(manager.profiles.empty());
}

} // namespace
