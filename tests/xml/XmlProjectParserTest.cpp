// The project file reader: what each section hands to its receiver.
#include "PanelRecording.h"

#include "loader/XmlProjectParser.h"
#include "resources/PageFileList.h"
#include "resources/ProjectInfo.h"
#include "resources/VersionInfo.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlMemorySource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xmltest::RecordingPanel;
using xmltest::XmlLogCapture;

namespace {

// Every test starts from empty records, as a panel's first project load.
class XmlProjectParserTest : public ::testing::Test {
protected:
    // The records are singletons shared by the whole test program. Clearing before protects this
    // test from earlier ones, and clearing after keeps its data from the next.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        *ProjectInfo::getInstance() = ProjectInfo();
        *VersionInfo::getInstance() = VersionInfo();
        PageFileList::getInstance()->clear();
        XmlDataPaths::getInstance()->clearSupportFileNames();
    }
    // Wraps the body in a declaration and a root and parses it with the fixture's parser; true
    // means failure. Nothing is cleared here, so a second call in one test acts as a later project
    // loaded over the first.
    bool read(const std::string& body)
    {
        file = "<?xml version=\"1.0\" ?>\n<root>\n" + body + "\n</root>\n";
        // Lives only for this call, which is why each read attaches a new source before parsing.
        XmlMemorySource source(file);
        parser.setSource(&source);
        return parser.parseFile();
    }
    // Flattens the list to name:file strings in its own order, so one comparison checks the names,
    // files, order and count. An entry with no file shows as a name with a bare colon.
    std::vector<std::string> pages() const
    {
        std::vector<std::string> out;
        PageFileList* list = PageFileList::getInstance();
        for (std::size_t i = 0; i < list->count(); ++i)
            out.push_back(std::string(list->getPageName(i)) + ":" + std::string(list->getPageFile(i)));
        return out;
    }

    std::string file;
    RecordingPanel panel;
    // Has to stay below panel: members are built in the order they are declared, and the parser is
    // given the panel's address.
    XmlProjectParser parser { c_FixedOne, c_FixedOne, &panel };
};

TEST_F(XmlProjectParserTest, InformationSectionsFillTheirRecords)
{
    // The unknown element other must neither stop the section nor spoil the record, and the entity
    // in the job name must arrive decoded.
    ASSERT_FALSE(read("<versionInfo><fileVersion>3.2</fileVersion><other>x</other></versionInfo>"
                      "<projectInfo><jobName>Villa &amp; Co</jobName><fileName>v.prj</fileName>"
                      "<dealerId></dealerId></projectInfo>"
                      "<supportFileList><colorFile>pal.xma</colorFile><iconFile>i.xma</iconFile></supportFileList>"));
    EXPECT_EQ(VersionInfo::getInstance()->fileVersion, GfString("3.2"));
    EXPECT_EQ(ProjectInfo::getInstance()->jobName, GfString("Villa & Co"));
    EXPECT_EQ(ProjectInfo::getInstance()->fileName, GfString("v.prj"));
    EXPECT_EQ(XmlDataPaths::getInstance()->getPaletteFileName(), GfString("pal.xma"));
    EXPECT_EQ(XmlDataPaths::getInstance()->getIconFileName(), GfString("i.xma"));
}

TEST_F(XmlProjectParserTest, ALaterProjectKeepsWhatItDoesNotCarry)
{
    ASSERT_FALSE(read("<versionInfo><fileVersion>1.0</fileVersion></versionInfo>"
                      "<projectInfo><jobName>Setup</jobName><dealerId>D1</dealerId></projectInfo>"));
    // The second file has no versionInfo, so the version stays at 1.0. Its dealerId is present but
    // empty, and that counts as a value: it replaces D1 with an empty text.
    ASSERT_FALSE(read("<projectInfo><jobName>User</jobName><dealerId></dealerId></projectInfo>"));
    EXPECT_EQ(VersionInfo::getInstance()->fileVersion, GfString("1.0"));
    EXPECT_EQ(ProjectInfo::getInstance()->jobName, GfString("User"));
    EXPECT_EQ(ProjectInfo::getInstance()->dealerId, GfString(""));
}

TEST_F(XmlProjectParserTest, PanelSetupElementsAndInfraredPorts)
{
    ASSERT_FALSE(read("<panelSetup><portCount>8</portCount><powerUpPopup>A</powerUpPopup>"
                      "<powerUpPopup>B</powerUpPopup><oddOne>1</oddOne><ignored><x>2</x></ignored>"
                      "<irPortList><irPortEntry><id>3</id><port>7</port></irPortEntry>"
                      "<irPortEntry><id>2</id></irPortEntry><irPortEntry><port>4</port><id>265</id></irPortEntry>"
                      "</irPortList><buildNumber>B-9</buildNumber></panelSetup>"));
    // Unknown elements are passed on under number 0, and a nested one gives two calls: x with 2,
    // then the enclosing element with an empty payload. A repeated element is handed over each
    // time. An infrared entry is sent as a whole, so port may come before id and a missing port
    // becomes 0. The id 265 arrives as 9, which is 265 - 256, the value left in one byte.
    EXPECT_EQ(panel.calls,
        (std::vector<std::string> { "set 2=8", "set 8=A", "set 8=B", "set 0=1", "set 0=2", "set 0=", "ir 3=7", "ir 2=0",
            "ir 9=4", "set 25=B-9" }));
}

TEST_F(XmlProjectParserTest, EveryPageListFillsTheOneListInFileOrder)
{
    // The type attribute makes no difference, a repeated name is kept as a second entry, and file
    // may come before name. The unknown junk element leaves no entry.
    ASSERT_FALSE(read("<pageList type=\"page\"><pageEntry><name>Main</name><file>main.xml</file></pageEntry>"
                      "<pageEntry><name>Main</name><file>main2.xml</file></pageEntry></pageList>"
                      "<pageList type=\"subpage\"><junk/><pageEntry><file>s.xml</file><name>S</name></pageEntry>"
                      "</pageList>"));
    EXPECT_EQ(pages(), (std::vector<std::string> { "Main:main.xml", "Main:main2.xml", "S:s.xml" }));
}

TEST_F(XmlProjectParserTest, ResourcesAndSubpageSets)
{
    ASSERT_FALSE(read("<resourceList><resource><name>cam</name><protocol>HTTP</protocol><refresh>5</refresh>"
                      "<odd>1</odd></resource></resourceList>"
                      "<subPageSets><subPageSetEntry id=\"3\"><name>Rooms</name><pageID>10</pageID>"
                      "<pageID>11</pageID><other>x</other></subPageSetEntry></subPageSets>"));
    // A resource reaches the panel as one call carrying all its items, with the unknown element
    // under number 0. A subpage set, in contrast, drops its unknown element.
    EXPECT_EQ(panel.calls, (std::vector<std::string> { "resource 1=cam 3=HTTP 10=5 0=1", "group 3 Rooms 10 11" }));
}

TEST_F(XmlProjectParserTest, SetupPagesMarkSubpageIdsWithTheTopBit)
{
    panel.setupPages = true;
    ASSERT_FALSE(read("<subPageSets><subPageSetEntry id=\"3\"><pageID>10</pageID></subPageSetEntry></subPageSets>"));
    // The top bit adds 2147483648, so set 3 becomes 2147483651 and page 10 becomes 2147483658. The
    // two blanks in a row enclose the empty name, as this set has none.
    EXPECT_EQ(panel.calls, (std::vector<std::string> { "group 2147483651  2147483658" }));
}

TEST_F(XmlProjectParserTest, PaletteAndFeatureItemsAreSkippedWhole)
{
    // The skipped items contain tags that mean something elsewhere, such as name and pageEntry. If
    // the reader stepped into them, the page list would gain an entry besides P.
    ASSERT_FALSE(read("<paletteList><palette name=\"a\"><name>x</name><color index=\"1\">#FF</color></palette>"
                      "</paletteList><fwFeatureList><feature><pageEntry>x</pageEntry></feature></fwFeatureList>"
                      "<pageList><pageEntry><name>P</name><file>p.xml</file></pageEntry></pageList>"));
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(pages(), (std::vector<std::string> { "P:p.xml" }));
}

TEST_F(XmlProjectParserTest, ASectionOfAnotherFileKindEndsTheRead)
{
    // Created before the read so that it is in place when the message is logged.
    XmlLogCapture log;
    // Stopping at fontList is not reported as a failure. The page before it stays, the panelSetup
    // after it is not reached, and the log line is the one sign of the early end.
    ASSERT_FALSE(read("<pageList><pageEntry><name>P</name><file>p.xml</file></pageEntry></pageList>"
                      "<fontList></fontList><panelSetup><portCount>8</portCount></panelSetup>"));
    EXPECT_EQ(pages(), (std::vector<std::string> { "P:p.xml" }));
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(log.with("XmlProjectParser::parseRoot Start Error tag=fontList").size(), 1u);
}

TEST_F(XmlProjectParserTest, ABrokenRecordIsNotHandedOn)
{
    // The unknown entity breaks the second entry after the first was complete, so A stays in the
    // list while the half-read B is left out.
    EXPECT_TRUE(read("<pageList><pageEntry><name>A</name><file>a.xml</file></pageEntry>"
                     "<pageEntry><name>B&bad;</name></pageEntry></pageList>"));
    EXPECT_EQ(pages(), (std::vector<std::string> { "A:a.xml" }));
    // The set and the infrared entry below already have their values but lack their own end tags.
    // The values alone must not trigger a call to the panel.
    EXPECT_TRUE(read("<subPageSets><subPageSetEntry id=\"1\"><pageID>4</pageID>"));
    EXPECT_TRUE(read("<panelSetup><irPortList><irPortEntry><id>1</id><port>4</port>"));
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(XmlProjectParserTest, FileNamesThatLeaveTheProjectDirectoryAreRefused)
{
    XmlLogCapture log;
    // One name climbs out with several steps, one is absolute and one climbs a single step; a
    // plain subdirectory such as pages/b.xml is allowed.
    ASSERT_FALSE(read("<supportFileList><colorFile>../../../etc/pal</colorFile><iconFile>/etc/i</iconFile>"
                      "</supportFileList><pageList><pageEntry><name>A</name><file>../a.xml</file></pageEntry>"
                      "<pageEntry><name>B</name><file>pages/b.xml</file></pageEntry></pageList>"));
    EXPECT_EQ(XmlDataPaths::getInstance()->getPaletteFileName(), GfString(""));
    EXPECT_EQ(XmlDataPaths::getInstance()->getIconFileName(), GfString(""));
    // Refusing a file name is no parse error and does not drop the entry: A stays in the list with
    // an empty file, and the next entry is read normally.
    EXPECT_EQ(pages(), (std::vector<std::string> { "A:", "B:pages/b.xml" }));
    EXPECT_EQ(log.with("File Error").size(), 3u);
}

TEST_F(XmlProjectParserTest, WithoutAPanelItsElementsAreDropped)
{
    // A second parser is needed because the fixture's own one is tied to a panel. The text is
    // therefore put together here instead of through read().
    XmlProjectParser alone(c_FixedOne, c_FixedOne, nullptr);
    file = "<?xml version=\"1.0\" ?><root><panelSetup><portCount>1</portCount><irPortEntry><id>1</id>"
           "</irPortEntry></panelSetup><subPageSets><subPageSetEntry id=\"1\"></subPageSetEntry></subPageSets>"
           "<resourceList><resource><name>x</name></resource></resourceList></root>";
    XmlMemorySource source(file);
    alone.setSource(&source);
    // The sections that would call the panel must be read through to their ends without one, and
    // the file still counts as good.
    EXPECT_FALSE(alone.parseFile());
}

} // namespace
