// "local.leq": reading the file into the record, writing the record back in
// the file's line layout, and keeping the file whole and private.
#include "SettingsTestSupport.h"

#include "settings/LocalKeys.h"
#include "settings/SettingsFile.h"
#include "settings/XmlLocalParser.h"
#include "support/CategoryLogLines.h"
#include "xml/XmlAttributes.h"
#include "xml/XmlMemorySource.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Reads the test data in binary, so that comparing it with a written file is a comparison of
// bytes. A name that cannot be opened gives an empty string and no failure of its own.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(ZEV_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts the lines that begin with the prefix; a line that has it further in does not count. With
// "    <" the elements inside localInfo are counted, while "  <localInfo>" with its two spaces and
// "<root>" are not.
int countLines(const std::string& text, const std::string& prefix)
{
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

// Adds ways to fill a record from a path, from text in memory or from a gzip file to the shared
// settings fixture. The record and the system root are made anew for each test, so an untouched
// setting still has its default.
class LocalFileTest : public SettingsTest {
protected:
    bool load(const std::string& path) { return loadInto(*settings, path); }
    // Takes the record as an argument, so that a test can read a saved file into a second
    // LocalInfo and see what the file alone carries, apart from what the first record still holds
    // in memory.
    static bool loadInto(LocalInfo& record, const std::string& path)
    {
        XmlLocalParser parser(&record);
        return SettingsFile::load(GfString(path), parser);
    }
    // The file's own bytes, read by the panel's reader from memory.
    bool loadText(const std::string& text)
    {
        // The parser writes straight into the fixture's record, so elements applied before a parse
        // error stay there for the test to look at.
        XmlLocalParser parser(settings.get());
        XmlMemorySource source(text);
        // The parser is given the address of a local object, which has to live until parseFile()
        // has returned. Both end with this function.
        parser.setSource(&source);
        // parseFile() is true on failure; the negation makes loadText() true on success, like
        // load().
        return !parser.parseFile();
    }
    // A change and its undoing: dirty, with the record as it was.
    void touch()
    {
        // updateLocalFile() does nothing for a record that is not dirty, so tests that want a file
        // from unchanged values call touch() first.
        uint16_t brightness = settings->get(&LocalRecord::brightness);
        // The value in between must differ from the present one and stay within 0..100, or the
        // setter would have no change to note. 0 goes to 1 and back, 99 to 100 and back, and 100
        // steps down to 99 because 101 is out of range.
        settings->setBrightness(brightness == 100 ? 99 : brightness + 1);
        settings->setBrightness(brightness);
    }
    // The ASSERTs leave only this helper, not the test that called it, which goes on with whatever
    // file is there.
    void writeGzip(const std::string& path, const std::string& text)
    {
        gzFile file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // gzwrite() returns the number of uncompressed bytes it took, hence the comparison with
        // the size of the text and not with that of the file.
        ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
        // Closing flushes the rest of the compressed data and writes the gzip trailer; before it
        // the file is not complete.
        gzclose(file);
    }
};

// The strictest check of the writer: order of elements, indentation, escapes and line ends must
// match the fixture byte for byte.
TEST_F(LocalFileTest, PlainFixtureRoundTripsToTheLineLayout)
{
    std::string original = fixture("local.leq");
    sysroot.write("/opt/qel/local.leq", original);
    ASSERT_TRUE(load(localPath()));
    // Reading good values is no change. A record that came out of the load dirty would be written
    // back without anyone having changed a setting.
    EXPECT_FALSE(settings->isDirty());
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_EQ(localText(), original);
    // Counted apart from the comparison, so that an element dropped from both the writer and the
    // fixture is still noticed.
    EXPECT_EQ(countLines(localText(), "    <"), 145);
    EXPECT_EQ(xmllintErrors(localPath()), "");
}

TEST_F(LocalFileTest, GzipFixtureReadsAsThePlainOne)
{
    std::string original = fixture("local.leq");
    // The compressed data lies under the ordinary name, so the reader has to tell the format from
    // the content, not from an extension.
    writeGzip(localPath(), original);
    ASSERT_TRUE(load(localPath()));
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_EQ(localText(), original) << "written plain, same layout";
}

// The pressure elements are read whenever they are in the file, but written only when the host
// reports pressure calibration.
TEST_F(LocalFileTest, PressureKeysOnlyWithPressureCalibration)
{
    std::string original = fixture("local-pressure.leq");
    sysroot.write("/opt/qel/local.leq", original);
    ASSERT_TRUE(load(localPath()));
    EXPECT_EQ(settings->get(&LocalRecord::pressure), 500);
    // The flag is set after the load and before the save: it is the writing that depends on it.
    host.m_pressure = true;
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_EQ(localText(), original);
    // Three element lines more than the 145 of the plain fixture.
    EXPECT_EQ(countLines(localText(), "    <"), 148);

    // The record still holds the pressure values; with the flag off the same record must give the
    // plain fixture again. The save above cleared the dirty mark, so another touch() is needed to
    // get a second file.
    host.m_pressure = false;
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_EQ(localText(), fixture("local.leq"));
}

// No file is read here, so what is written are the record's own defaults. A changed default shows
// up in this test first.
TEST_F(LocalFileTest, DefaultsAsWritten)
{
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    std::string text = localText();
    // rfind() with position 0 matches only at the start of the text, so this pins the declaration,
    // the nesting and the first element together.
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" ?>\n<root>\n  <localInfo>\n    <pagePass index=\"0\">4711</pagePass>\n", 0),
        0u);
    // The rows carry their indentation and line end, so a value that merely begins with the
    // expected digits does not match: "<volume>50" followed by another digit would fail.
    for (const char* line : { "    <pagePass index=\"4\">4711</pagePass>\n", "    <deviceTrelnet>2</deviceTrelnet>\n",
             "    <masterMode>1</masterMode>\n", "    <volume>50</volume>\n", "    <webPort>5900</webPort>\n",
             "    <firstRun>1</firstRun>\n", "    <keyboard>7</keyboard>\n", "    <country>US</country>\n",
             "    <sipPortNumber>5060</sipPortNumber>\n", "    <chargeLed>100</chargeLed>\n",
             "    <nfcTagReadBeepID>8</nfcTagReadBeepID>\n", "    <smartCardReadBeepID>3</smartCardReadBeepID>\n" })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(text.ends_with("\n  </localInfo>\n</root>\n"));
    EXPECT_EQ(xmllintErrors(localPath()), "");
}

// A file edited by hand need not keep the writer's layout. The unknown element is passed over
// without failing the load, and blanks before a number are skipped.
TEST_F(LocalFileTest, AnyOrderIndentationAndReferences)
{
    // &#46; and &#x2E; are the decimal and the hexadecimal reference for a full stop, so masterIp
    // reads as "a.b.c&d".
    ASSERT_TRUE(loadText("<?xml version=\"1.0\"?><root><localInfo>\n"
                         "<volume>33</volume><masterIp>a&#46;b&#x2E;c&amp;d</masterIp>\n"
                         "\t\t<unknownKey>5</unknownKey><brightness/><contrast>  9</contrast>\n"
                         "<pagePass index=\"3\">&lt;&gt;&apos;&quot;</pagePass><volume>34</volume>"
                         "</localInfo></root>"));
    EXPECT_EQ(settings->get(&LocalRecord::volume), 34) << "an element named twice is applied twice";
    EXPECT_EQ(settings->get(&LocalRecord::masterIp), "a.b.c&d");
    EXPECT_EQ(settings->get(&LocalRecord::brightness), 0);
    EXPECT_EQ(settings->get(&LocalRecord::contrast), 9);
    // The four references are resolved before the text reaches slot 3, which then holds the plain
    // characters.
    EXPECT_EQ(settings->getPagePass(3), "<>'\"");
    EXPECT_FALSE(settings->isDirty());
}

// A parse error does not roll the record back. Elements are applied one at a time as they end, so
// the record is left with those before the error.
TEST_F(LocalFileTest, BrokenFileKeepsWhatCameBefore)
{
    // The unknown reference stops the parse inside contrast. Volume was complete and is applied;
    // the 7 already read for contrast is thrown away, and brightness is never reached.
    EXPECT_FALSE(loadText("<?xml?><root><localInfo><volume>12</volume><contrast>7&bogus;</contrast>"
                          "<brightness>99</brightness></localInfo></root>"));
    EXPECT_EQ(settings->get(&LocalRecord::volume), 12);
    EXPECT_EQ(settings->get(&LocalRecord::contrast), 0);
    EXPECT_EQ(settings->get(&LocalRecord::brightness), 0);
    // Values taken from a broken file do not mark the record dirty either, so the failed load
    // alone does not cause a save over the file.
    EXPECT_FALSE(settings->isDirty());

    EXPECT_TRUE(loadText("<?xml?><root><passcode><volume>12</volume></passcode></root>"));
    EXPECT_EQ(settings->get(&LocalRecord::volume), 12) << "a wrong section is not read";
}

// One reading rule: the elements to read, how to get the outcome from the record, and the outcome
// as text. Text lets numbers, flags and strings share one table.
struct ReadRow {
    const char* name;
    const char* element; // inside localInfo
    std::function<std::string(const LocalInfo&)> value;
    const char* expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of the bytes of the struct.
void PrintTo(const ReadRow& row, std::ostream* out)
{
    *out << row.name;
}

// Each row runs as a test with a record of its own, so rows cannot influence one another and a
// refused value shows as the default.
class LocalReadRule : public LocalFileTest, public ::testing::WithParamInterface<ReadRow> { };

TEST_P(LocalReadRule, Applies)
{
    const ReadRow& row = GetParam();
    ASSERT_TRUE(loadText(std::string("<?xml?><root><localInfo>") + row.element + "</localInfo></root>"));
    EXPECT_EQ(row.value(*settings), row.expected);
}

// Makes a reader for one member of the record. The lambda keeps the pointer to member by value, so
// it can outlive this call inside the table.
template <class T> std::function<std::string(const LocalInfo&)> field(T LocalRecord::*member)
{
    return [member](const LocalInfo& s) {
        // The branch is chosen at compile time: std::to_string() has no overload for GfString, and
        // the branch not taken is not instantiated. A flag comes out as "0" or "1".
        if constexpr (std::is_same_v<T, GfString>)
            return std::string(s.get(member));
        else
            return std::to_string(s.get(member));
    };
}

// Joins the page passcodes of every slot, so that a row also proves that the other slots were left
// alone. An index of 4 gives "4711|4711|4711|4711|____|".
std::function<std::string(const LocalInfo&)> slots()
{
    return [](const LocalInfo& s) {
        std::string out;
        for (int i = 0; i < LocalInfo::c_PagePassSlots; ++i)
            out += std::string(s.getPagePass(i)) + "|";
        return out;
    };
}

// deviceNumber fills two fields, the stored number and the one in use. In webName the outer blanks
// go, while '#' and the tab become '-'. The unified name loses its comma, quotes and brackets, but
// a user name keeps even its outer blanks. A page passcode without an index goes to slot 0, one
// with an index beyond 4 nowhere.
INSTANTIATE_TEST_SUITE_P(Elements, LocalReadRule,
    ::testing::Values(ReadRow { "DeviceNumberInItsField", "<deviceNumber>65535</deviceNumber>",
                          field(&LocalRecord::deviceNumberInUse), "65535" },
        ReadRow {
            "StoredDeviceNumberToo", "<deviceNumber>65535</deviceNumber>", field(&LocalRecord::deviceNumber), "65535" },
        ReadRow { "BoolNonZeroIsOne", "<headphones>5</headphones>", field(&LocalRecord::headphones), "1" },
        ReadRow { "LettersAreZero", "<volume>abc</volume>", field(&LocalRecord::volume), "0" },
        ReadRow { "LeadingDigitsCount", "<volume>42x</volume>", field(&LocalRecord::volume), "42" },
        ReadRow { "BrightnessTopOfItsRange", "<brightness>100</brightness>", field(&LocalRecord::brightness), "100" },
        ReadRow { "U32Kept", "<lampHours>4000000000</lampHours>", field(&LocalRecord::lampHours), "4000000000" },
        ReadRow {
            "WebNameCleaned", "<webName>  Front #1 Desk\t </webName>", field(&LocalRecord::webName), "Front -1 Desk-" },
        ReadRow { "RqtNameCut",
            "<rqtDeviceName>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            "</rqtDeviceName>",
            [](const LocalInfo& s) { return std::to_string(s.get(&LocalRecord::rqtDeviceName).size()); }, "128" },
        ReadRow { "UnifiedNameStripped", "<deviceUnifiedName>Lobby, &quot;East&quot; [2]</deviceUnifiedName>",
            field(&LocalRecord::deviceUnifiedName), "Lobby East 2" },
        ReadRow { "TextUnchanged", "<sipUserName> a b </sipUserName>", field(&LocalRecord::sipUserName), " a b " },
        ReadRow { "PagePassWithoutIndexIsSlotZero", "<pagePass>11</pagePass>", slots(), "11|4711|4711|4711|4711|" },
        ReadRow {
            "PagePassIndexSevenIgnored", "<pagePass index=\"7\">11</pagePass>", slots(), "4711|4711|4711|4711|4711|" },
        ReadRow { "PagePassSlotFour", "<pagePass index=\"4\">____</pagePass>", slots(), "4711|4711|4711|4711|____|" },
        ReadRow { "DeviceNameIgnored", "<deviceName>x</deviceName><hostName>y</hostName>",
            field(&LocalRecord::rqtDeviceName), "" },
        ReadRow { "SerialNumberIgnored", "<serialNumber>123</serialNumber>", field(&LocalRecord::serialNumber), "" },
        ReadRow { "PanelTimeoutZeroKept", "<panelTimeout>0</panelTimeout>", field(&LocalRecord::panelTimeout), "0" }),
    [](const auto& info) { return std::string(info.param.name); });

// A number beyond what its field holds is refused, with a log line: the
// setting keeps its default (or what an earlier element gave it), and so
// does the file written from the record.
INSTANTIATE_TEST_SUITE_P(BeyondTheField, LocalReadRule,
    ::testing::Values(ReadRow { "WebPort", "<webPort>99999999</webPort>", field(&LocalRecord::webPort), "5900" },
        ReadRow { "Brightness", "<brightness>100000</brightness>", field(&LocalRecord::brightness), "0" },
        ReadRow { "MasterPort", "<masterPort>70000</masterPort>", field(&LocalRecord::masterPort), "0" },
        ReadRow { "JustAbove16Bits", "<volume>65536</volume>", field(&LocalRecord::volume), "50" },
        ReadRow {
            "DeviceNumberInUse", "<deviceNumber>70001</deviceNumber>", field(&LocalRecord::deviceNumberInUse), "0" },
        ReadRow { "StoredDeviceNumber", "<deviceNumber>70001</deviceNumber>", field(&LocalRecord::deviceNumber), "0" },
        ReadRow { "EarlierValueStays", "<masterPort>1319</masterPort><masterPort>131900</masterPort>",
            field(&LocalRecord::masterPort), "1319" },
        // A percentage beyond 0..100, above or below, is refused as well.
        ReadRow { "BrightnessAboveItsRange", "<brightness>250</brightness>", field(&LocalRecord::brightness), "0" },
        ReadRow { "BrightnessAboveItsRangeKeepsTheEarlierValue",
            "<brightness>70</brightness><brightness>250</brightness>", field(&LocalRecord::brightness), "70" },
        ReadRow { "BrightnessBelowItsRangeKeepsTheEarlierValue",
            "<brightness>70</brightness><brightness>-3</brightness>", field(&LocalRecord::brightness), "70" },
        ReadRow { "LampHoursAbove32Bits", "<lampHours>4294967300</lampHours>", field(&LocalRecord::lampHours), "0" },
        ReadRow { "FirstRunFarAbove32Bits", "<firstRun>99999999999999999999999</firstRun>",
            field(&LocalRecord::firstRun), "1" },
        ReadRow {
            "LargestU32Kept", "<nvCacheSize>4294967295</nvCacheSize>", field(&LocalRecord::nvCacheSize), "4294967295" },
        // A flag holds any number: every one but 0 sets it.
        ReadRow {
            "BoolFarAbove32BitsIsOne", "<headphones>4294967296</headphones>", field(&LocalRecord::headphones), "1" }),
    [](const auto& info) { return std::string(info.param.name); });

// A refused number has two effects to check: the log line and the default in the file. The rows
// above look only at the record.
TEST_F(LocalFileTest, ARefusedNumberIsLoggedAndTheDefaultWritten)
{
    // Has to exist before the load, as it collects the lines logged during its lifetime.
    CategoryLogLines log("setup");
    ASSERT_TRUE(loadText("<?xml?><root><localInfo><webPort>99999999</webPort><brightness>100000</brightness>"
                         "</localInfo></root>"));
    // The upper limit comes from the 16-bit field here, but from the percentage rule for
    // brightness below, although that field has 16 bits as well.
    EXPECT_TRUE(log.contains("LocalInfo::setParameter webPort 99999999 refused: outside 0..65535")) << log.text();
    EXPECT_TRUE(log.contains("LocalInfo::setParameter brightness 100000 refused: outside 0..100")) << log.text();
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    const std::string written = localText();
    // The count of one also rules out a second line for the same key.
    EXPECT_EQ(countLines(written, "    <webPort>5900</webPort>"), 1) << written;
    EXPECT_EQ(countLines(written, "    <brightness>0</brightness>"), 1) << written;
}

TEST_F(LocalFileTest, ABrightnessOutsideItsRangeIsLoggedAndTheDefaultWritten)
{
    CategoryLogLines log("setup");
    // Both numbers would fit the field's width or wrap into it; they are refused for the range
    // 0..100. The log shows -3 with its sign, so the check is made before any conversion to
    // unsigned.
    ASSERT_TRUE(loadText("<?xml?><root><localInfo><brightness>250</brightness><brightness>-3</brightness>"
                         "</localInfo></root>"));
    EXPECT_TRUE(log.contains("LocalInfo::setParameter brightness 250 refused: outside 0..100")) << log.text();
    EXPECT_TRUE(log.contains("LocalInfo::setParameter brightness -3 refused: outside 0..100")) << log.text();
    touch();
    ASSERT_TRUE(settings->updateLocalFile());
    const std::string written = localText();
    EXPECT_EQ(countLines(written, "    <brightness>0</brightness>"), 1) << written;
}

// An invalid connection type is mended and not refused: the record moves on to type 2 and becomes
// dirty, so that the next save puts the mended value in the file.
TEST_F(LocalFileTest, InvalidConnectionTypeAdvancesAndMarksDirty)
{
    ASSERT_TRUE(loadText("<?xml?><root><localInfo><masterMode>5</masterMode><deviceTrelnet>0</deviceTrelnet>"
                         "</localInfo></root>"));
    EXPECT_EQ(settings->get(&LocalRecord::deviceTrelnet), 2);
    // masterMode is read before the type is mended. Its default is 1, so the 5 shows that mending
    // the type did not reset the mode.
    EXPECT_EQ(settings->get(&LocalRecord::masterMode), 5) << "mode 5 stays with type 2";
    EXPECT_TRUE(settings->isDirty());
}

TEST_F(LocalFileTest, RequiredPanelTimeout)
{
    // Set before the load, because the rule is applied to the values as they are read. Without the
    // requirement a timeout of 0 is kept, as the PanelTimeoutZeroKept row shows.
    phal.m_timeoutRequired = true;
    ASSERT_TRUE(loadText("<?xml?><root><localInfo><panelTimeout>0</panelTimeout>"
                         "<panelTimeoutDisable>1</panelTimeoutDisable></localInfo></root>"));
    // 0 would mean no timeout, so it is raised to 10, and the switch that turns the timeout off is
    // reset too.
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 10);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeoutDisable), 0);
}

// updateLocalFile() returns true only when it has written; a record with nothing to save gives
// false, just like a failed save. Callers that need the difference have to look at isDirty().
TEST_F(LocalFileTest, NotDirtyWritesNothing)
{
    EXPECT_FALSE(settings->updateLocalFile());
    EXPECT_FALSE(sysroot.exists("/opt/qel/local.leq"));

    settings->setVolume(20);
    EXPECT_TRUE(settings->updateLocalFile());
    // With the file gone, a needless second write would show as a new file.
    std::filesystem::remove(localPath());
    EXPECT_FALSE(settings->updateLocalFile()) << "the second save finds nothing to do";
    EXPECT_FALSE(sysroot.exists("/opt/qel/local.leq"));
}

TEST_F(LocalFileTest, SavedPrivateAndWhole)
{
    sysroot.write("/opt/qel/local.leq", "old");
    // Gives the old file wider rights first, so that the 0600 below must come from the save and
    // not from the file it replaces.
    ASSERT_EQ(::chmod(localPath().c_str(), 0644), 0);
    settings->setMasterPassword("c2VjcmV0");
    ASSERT_TRUE(settings->updateLocalFile());
    struct stat st;
    ASSERT_EQ(::stat(localPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Counts regular files directly in the folder, apart from the settings file and product.conf.
    // A temporary file left behind by the save would be counted.
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sysroot.path("/opt/qel")))
        others += entry.is_regular_file() && entry.path().filename() != "local.leq"
            && entry.path().filename() != "product.conf";
    EXPECT_EQ(others, 0) << "no temporary file left";
}

// Renaming a new file over the link would turn it into a regular file and leave the profile behind
// it stale. The save has to find the link's target and write there.
TEST_F(LocalFileTest, SaveWritesThroughTheProfileLink)
{
    std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
    // The target does not exist yet, so the first save goes through a dangling link and creates
    // the file behind it.
    std::string target = sysroot.path("/opt/qel/user/default.local.leq");
    std::filesystem::create_symlink(target, localPath());
    settings->setVolume(21);
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_TRUE(std::filesystem::is_symlink(localPath()));
    EXPECT_NE(sysroot.read("/opt/qel/user/default.local.leq").find("<volume>21</volume>"), std::string::npos);

    // A link relative to its folder as well.
    std::filesystem::remove(localPath());
    // A relative target counts from the folder of the link, /opt/qel, and not from the working
    // directory of the process.
    std::filesystem::create_symlink("user/default.local.leq", localPath());
    settings->setVolume(22);
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_TRUE(std::filesystem::is_symlink(localPath()));
    EXPECT_NE(sysroot.read("/opt/qel/user/default.local.leq").find("<volume>22</volume>"), std::string::npos);
}

// A link written on the panel names the panel's own path: under a system root
// the save stays inside the root.
TEST_F(LocalFileTest, SaveFollowsAnAbsoluteLinkInsideTheSystemRoot)
{
    std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
    // The target lacks the system root's prefix, so the operating system would follow it to the
    // machine's own /opt/qel. The save must read the link itself and put the root in front.
    std::filesystem::create_symlink("/opt/qel/user/default.local.leq", localPath());
    settings->setVolume(23);
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_TRUE(std::filesystem::is_symlink(localPath()));
    EXPECT_NE(sysroot.read("/opt/qel/user/default.local.leq").find("<volume>23</volume>"), std::string::npos);
}

TEST_F(LocalFileTest, FailedSaveStaysDirty)
{
    // With the folder gone there is nowhere to write, which makes the save fail whatever the
    // user's rights.
    std::filesystem::remove_all(sysroot.path("/opt/qel"));
    settings->setVolume(23);
    EXPECT_FALSE(settings->updateLocalFile());
    // The dirty mark may be cleared only after a successful write; otherwise the retry below would
    // find nothing to do and the change would be lost.
    EXPECT_TRUE(settings->isDirty());
    std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
    // No setter is called between the two saves: the mark left by the first one is enough.
    EXPECT_TRUE(settings->updateLocalFile());
    EXPECT_FALSE(settings->isDirty());
}

// The second argument tells a temporary number from a lasting one. A temporary number changes what
// getDeviceNumber() returns, while the file keeps the last lasting one.
TEST_F(LocalFileTest, TemporaryDeviceNumberIsNotStored)
{
    settings->setDeviceNumber(10002, false);
    settings->setDeviceNumber(333, true);
    EXPECT_EQ(settings->getDeviceNumber(), 333);
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_NE(localText().find("<deviceNumber>10002</deviceNumber>"), std::string::npos);
    EXPECT_EQ(settings->getDeviceNumber(), 333);

    // A lasting number given while a temporary one is in use is stored all the same.
    settings->setDeviceNumber(444, false);
    ASSERT_TRUE(settings->updateLocalFile());
    EXPECT_NE(localText().find("<deviceNumber>444</deviceNumber>"), std::string::npos);
}

// The cache page's size keys round a size that is not a multiple of their
// step; the rounded size is what the next start reads.
TEST_F(LocalFileTest, ACacheSizeRoundedByTheSizeKeysSurvivesTheNextStart)
{
    ASSERT_TRUE(loadText("<?xml?><root><localInfo><nvCacheSize>37</nvCacheSize></localInfo></root>"));
    ASSERT_EQ(settings->get(&LocalRecord::nvCacheSize), 37u);
    // Makes sure that the save below is due to the key press and not to the load of an odd size.
    ASSERT_FALSE(settings->isDirty());
    // 37 goes down to 35, the next multiple of 5, and not to 32.
    settings->decNvCacheSize(5);
    ASSERT_TRUE(settings->updateLocalFile());
    // A fresh record plays the next start: its cache size can only come from the file.
    LocalInfo next;
    ASSERT_TRUE(loadInto(next, localPath()));
    EXPECT_EQ(next.get(&LocalRecord::nvCacheSize), 35u);
}

TEST_F(LocalFileTest, EscapedTextsReadBackUnchanged)
{
    // Written without escapes, this text would close masterIp early and bring in a volume of 99.
    // The check that the volume is still 50 looks for just that.
    const GfString tricky = "a<b & c>\"d'</masterIp><volume>99</volume>";
    settings->setMasterIp(tricky);
    settings->setPagePass(1, "x\"y<z&");
    settings->setFirstRun(0x12345); // saves at once
    EXPECT_FALSE(settings->isDirty());
    // 0x12345 cut to its low 16 bits is 0x2345, which is 9029.
    EXPECT_NE(localText().find("    <firstRun>9029</firstRun>\n"), std::string::npos) << "low 16 bits";
    EXPECT_EQ(xmllintErrors(localPath()), "");

    LocalInfo other;
    ASSERT_TRUE(loadInto(other, localPath()));
    EXPECT_EQ(other.get(&LocalRecord::masterIp), tricky);
    EXPECT_EQ(other.get(&LocalRecord::volume), 50);
    EXPECT_EQ(other.getPagePass(1), "x\"y<z&");
}

// The 154 ids take 155 rows because hostName and deviceName share id 10. A new key must raise both
// numbers.
TEST_F(LocalFileTest, KeyTableCoversEveryIdOnce)
{
    EXPECT_EQ(LocalKeys::rows().size(), 155u);
    for (int id = 1; id <= 154; ++id)
        ASSERT_NE(LocalKeys::byId(id), nullptr) << id;
    EXPECT_EQ(XmlParser::lookupTag(LocalKeys::tagTable(), "hostName"), 10);
    EXPECT_EQ(XmlParser::lookupTag(LocalKeys::tagTable(), "deviceName"), 10);
    EXPECT_EQ(XmlParser::lookupTag(LocalKeys::tagTable(), "smartCardReadBeepID"), 154);
    // 0 is the answer for an unknown tag, which is why ids start at 1.
    EXPECT_EQ(XmlParser::lookupTag(LocalKeys::tagTable(), "nothing"), 0);
}

} // namespace
