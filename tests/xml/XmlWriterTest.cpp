#include "XmlTestParser.h"

#include "support/TempSysRoot.h"
#include "xml/XmlWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const XmlTag c_LocalTable[] = { { "localInfo", 1 }, { "name", 2 }, { "volume", 3 }, { "note", 4 }, { "", 0 } };
const XmlTag c_ProfileTable[] = { { "profileList", 1 }, { "profile", 2 }, { "name", 4 }, { "", 0 } };

class XmlWriterTest : public SysRootTest {
protected:
    GfString file(const char* name = "local.leq") const
    {
        return GfString(sysroot.path(std::string("/opt/qel/") + name));
    }
    std::string content(const char* name = "local.leq") const { return sysroot.read(std::string("/opt/qel/") + name); }
    // Files in the folder other than the targets: left-over temporaries.
    int strayFiles() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(sysroot.path("/opt/qel")))
            count += entry.path().filename().string().find(".leq.") != std::string::npos;
        return count;
    }
};

TEST_F(XmlWriterTest, SettingsFileLayout)
{
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    writer.sectionStart(c_LocalTable, "localInfo");
    writer.writeString(2, "a<b");
    writer.writeNumber(3, 4294967295u);
    writer.writeStringWithAttribute(4, "lang=\"en\"", "x&y");
    writer.writeNumberWithAttribute(3, "unit=\"db\"", 7);
    writer.sectionEnd(c_LocalTable, "localInfo");
    writer.writeString(2, "outside");
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(content(),
        "<?xml version=\"1.0\" ?>\n"
        "<root>\n"
        "  <localInfo>\n"
        "    <name>a&lt;b</name>\n"
        "    <volume>4294967295</volume>\n"
        "    <note lang=\"en\">x&amp;y</note>\n"
        "    <volume unit=\"db\">7</volume>\n"
        "  </localInfo>\n"
        "<error>outside</error>\n"
        "</root>\n");
    EXPECT_EQ(strayFiles(), 0);
}

TEST_F(XmlWriterTest, NestedSectionsAndSectionAttributes)
{
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    writer.sectionStart(c_ProfileTable, "profileList");
    writer.sectionStartWithAttribute(c_ProfileTable, "profile", XmlWriter::attribute("id", "a\"b").c_str());
    writer.writeString(4, "p1");
    writer.sectionEnd(c_ProfileTable, "profile");
    writer.sectionEnd(c_ProfileTable, "profileList");
    writer.close();
    EXPECT_EQ(content(),
        "<?xml version=\"1.0\" ?>\n<root>\n"
        "  <profileList>\n"
        "      <profile id=\"a&quot;b\">\n"
        "        <name>p1</name>\n"
        "      </profile>\n"
        "  </profileList>\n"
        "</root>\n");
}

TEST_F(XmlWriterTest, TenthSectionOverflowsUntilTheNextStart)
{
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    for (int i = 0; i < 10; ++i)
        writer.sectionStart(c_LocalTable, "localInfo");
    writer.writeString(2, "lost");
    writer.sectionStart(c_LocalTable, "localInfo");
    writer.writeString(2, "named");
    writer.close();
    std::string text = content();
    EXPECT_NE(text.find("<error>lost</error>"), std::string::npos);
    EXPECT_NE(text.find("<name>named</name>"), std::string::npos);
}

TEST_F(XmlWriterTest, MismatchedEndStillPops)
{
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    writer.sectionStart(c_LocalTable, "localInfo");
    writer.sectionStart(c_ProfileTable, "profile");
    writer.sectionEnd(c_LocalTable, "profile"); // wrong table: logged, popped all the same
    writer.writeString(2, "back in local");
    writer.writeString(9, "unknown id");
    writer.sectionEnd(c_LocalTable, "localInfo");
    writer.sectionEnd(c_LocalTable, "extra"); // underflow: logged, depth stays 0
    writer.writeString(2, "outside");
    writer.close();
    std::string text = content();
    EXPECT_NE(text.find("<name>back in local</name>"), std::string::npos);
    EXPECT_NE(text.find("<error>unknown id</error>"), std::string::npos);
    EXPECT_NE(text.find("\n<error>outside</error>"), std::string::npos);
}

TEST_F(XmlWriterTest, FailedOpenIgnoresEverything)
{
    XmlWriter writer;
    EXPECT_FALSE(writer.open(""));
    EXPECT_FALSE(writer.open(GfString(sysroot.path("/no/such/dir/local.leq"))));
    EXPECT_FALSE(writer.isOpen());
    writer.sectionStart(c_LocalTable, "localInfo");
    writer.writeString(2, "x");
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(sysroot.exists("/no/such/dir/local.leq"));
}

TEST_F(XmlWriterTest, UnfinishedFileNeverReplacesTheOldOne)
{
    sysroot.write("/opt/qel/local.leq", "previous");
    {
        XmlWriter writer;
        ASSERT_TRUE(writer.open(file()));
        writer.sectionStart(c_LocalTable, "localInfo");
        writer.writeString(2, "half");
        EXPECT_EQ(content(), "previous"); // nothing visible before close
    }
    EXPECT_EQ(content(), "previous");
    EXPECT_EQ(strayFiles(), 0);
}

TEST_F(XmlWriterTest, ReplacedFileKeepsItsPermissions)
{
    sysroot.write("/opt/qel/passcode.leq", "old");
    ASSERT_EQ(chmod(file("passcode.leq").c_str(), 0600), 0);
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file("passcode.leq")));
    ASSERT_TRUE(writer.close());
    struct stat st;
    ASSERT_EQ(stat(file("passcode.leq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(writer.open(file("new.leq"), 0640));
    ASSERT_TRUE(writer.close());
    ASSERT_EQ(stat(file("new.leq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The root's settings file links to the active profile's: the new content
// goes where the link leads, the link stays, and the file keeps its mode.
TEST_F(XmlWriterTest, ALinkedFileIsWrittenWhereTheLinkLeads)
{
    sysroot.write("/opt/qel/user/default.local.leq", "old");
    ASSERT_EQ(chmod(sysroot.path("/opt/qel/user/default.local.leq").c_str(), 0600), 0);
    std::filesystem::create_symlink("user/default.local.leq", file().c_str());
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    writer.sectionStart(c_LocalTable, "localInfo");
    writer.writeNumber(3, 21);
    writer.sectionEnd(c_LocalTable, "localInfo");
    ASSERT_TRUE(writer.close());
    EXPECT_TRUE(std::filesystem::is_symlink(file().c_str()));
    EXPECT_NE(sysroot.read("/opt/qel/user/default.local.leq").find("<volume>21</volume>"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(sysroot.path("/opt/qel/user/default.local.leq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(XmlWriterEscape, EveryMarkupCharacter)
{
    GfString out = "pre:";
    XmlWriter::escape(std::string_view("&<>'\"x\0y", 8), out);
    EXPECT_EQ(out, "pre:&amp;&lt;&gt;&apos;&quot;xy");
    EXPECT_EQ(XmlWriter::attribute("n", "a<\"b\""), "n=\"a&lt;&quot;b&quot;\"");
}

// ---- what the writer writes, the reader reads back --------------------------

class XmlRoundTrip : public XmlWriterTest {
protected:
    std::vector<std::string> readBack()
    {
        RecordingParser parser;
        EXPECT_FALSE(parseFileAt(parser, std::string(file())));
        return parser.seen;
    }
    // xmllint accepts the file as well-formed XML.
    void expectLintClean()
    {
        if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xmllint missing (tools/install-deps installs libxml2-utils)";
        std::string command = "xmllint --noout '" + std::string(file()) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << content();
    }
};

TEST_F(XmlRoundTrip, TextsComeBackAsWritten)
{
    const std::string texts[] = { "plain", "a<b>c&d'e\"f", "&amp; stays literal", "  spaces  kept ", "line\nbreak",
        "\xC3\xA4\xE2\x82\xAC", "" };
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    writer.sectionStart(c_LocalTable, "localInfo");
    for (const std::string& text : texts)
        writer.writeString(4, text);
    writer.writeNumber(3, 12345);
    writer.writeStringWithAttribute(2, XmlWriter::attribute("encrypted", "0").c_str(), "x");
    writer.sectionEnd(c_LocalTable, "localInfo");
    ASSERT_TRUE(writer.close());

    std::vector<std::string> expected = { "S localInfo" };
    for (const std::string& text : texts)
        expected.insert(expected.end(), { "S note", "E note '" + text + "'" });
    expected.insert(expected.end(),
        { "S volume", "E volume '12345'", "S name @encrypted=0", "E name 'x'", "E localInfo '\n  '", "E root '\n'" });
    EXPECT_EQ(readBack(), expected);
    expectLintClean();
}

TEST_F(XmlRoundTrip, OverlongTextIsCutToWhatTheReaderTakes)
{
    XmlWriter writer;
    ASSERT_TRUE(writer.open(file()));
    writer.sectionStart(c_LocalTable, "localInfo");
    writer.writeString(4, std::string(16382, 'x') + "&&&");
    writer.writeString(2, "after");
    writer.sectionEnd(c_LocalTable, "localInfo");
    ASSERT_TRUE(writer.close());
    std::vector<std::string> seen = readBack();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[2], "E note '" + std::string(16382, 'x') + "'");
    EXPECT_EQ(seen[4], "E name 'after'");
    expectLintClean();
}

} // namespace
