// Settings profile records: the names derived from a profile name, the
// comparisons, and the profile element written to the profile file.
#include "resources/Profile.h"

#include "support/TempSysRoot.h"
#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"
#include "xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DerivationRow {
    const char* name;
    std::string profileName;
    std::string directory;
};

// The suite has no name generator, so its cases are merely numbered; this puts the row's name into
// GoogleTest's output.
void PrintTo(const DerivationRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProfileNames : public ::testing::TestWithParam<DerivationRow> { };

// The name is kept as given. The directory is the name in lower case with each illegal character
// turned into an underscore, and the settings file adds ".local.leq": "Living Room" gives
// living_room and living_room.local.leq. An empty name leaves the directory empty and the file
// name as the bare ending.
TEST_P(ProfileNames, DirectoryAndSettingsFileFromTheName)
{
    Profile profile { GfString(GetParam().profileName) };
    EXPECT_EQ(profile.name, GfString(GetParam().profileName));
    EXPECT_EQ(profile.directory, GfString(GetParam().directory));
    EXPECT_EQ(profile.localInfo, GfString(GetParam().directory + ".local.leq"));
}

// "../.." becomes five underscores, so no dot or slash is left to lead to another directory. The
// literals with other bytes are split after \xbc because the c that follows would be read as one
// more hex digit.
INSTANTIATE_TEST_SUITE_P(Rule, ProfileNames,
    ::testing::Values(DerivationRow { "BlankAndCase", "Living Room", "living_room" },
        DerivationRow { "DotAndSlash", "A.B/C", "a_b_c" },
        DerivationRow { "HyphenAndUnderscoreKept", "my-profile_2", "my-profile_2" },
        DerivationRow { "ColonApostropheTabKept", "a:b'c\td", "a:b'c\td" },
        DerivationRow { "ClimbingOutIsDefused", "../..", "_____" },
        DerivationRow {
            "EveryIllegalCharacter", " \"`=[]\\;,/~!@#$%^&*+{}|<>?\n\r().", "_______________________________" },
        DerivationRow { "OtherBytesUnchanged",
            "K\xc3\xbc"
            "che",
            "k\xc3\xbc"
            "che" },
        DerivationRow { "Empty", "", "" }));

TEST(Profile, IllegalCharactersInTheirOrder)
{
    EXPECT_EQ(Profile::illegalCharacters.size(), 31u);
    EXPECT_EQ(Profile::illegalCharacters.front(), ' ');
    EXPECT_EQ(Profile::illegalCharacters.back(), '.');
    // These five must stay out of the set, or a name such as my-profile_2 would get a different
    // directory.
    for (char kept : { '-', '_', ':', '\'', '\t' })
        EXPECT_EQ(Profile::illegalCharacters.find(kept), GfString::npos) << kept;
}

TEST(Profile, SanitizeNameReplacesInOnePass)
{
    // Each character is looked at once, so a replacement that is itself in the set, as in the
    // second call, is not replaced again. Case is left alone here: "Ab" stays "Ab".
    EXPECT_EQ(Profile::sanitizeName("a-b-c", "-", '+'), GfString("a+b+c"));
    EXPECT_EQ(Profile::sanitizeName("a_b", "_", '_'), GfString("a_b"));
    EXPECT_EQ(Profile::sanitizeName("Ab", "", '_'), GfString("Ab"));
}

TEST(Profile, ClashesShowInTheComparisons)
{
    // Equality also compares the name, so these two differ although they share directory and
    // settings file. A clash on disk has to be looked for with sameDirectory or sameLocalInfo.
    const Profile kitchen { GfString("Kitchen") };
    const Profile shouting { GfString("KITCHEN") };
    EXPECT_TRUE(kitchen.sameDirectory(shouting));
    EXPECT_TRUE(kitchen.sameLocalInfo(shouting));
    EXPECT_FALSE(kitchen == shouting);

    // Blank and dot both turn into an underscore, so both names give the directory a_b.
    const Profile blank { GfString("a b") };
    const Profile dot { GfString("a.b") };
    EXPECT_TRUE(blank.sameDirectory(dot));
    EXPECT_FALSE(blank == dot);

    Profile copy = kitchen;
    EXPECT_TRUE(copy == kitchen);
    // A changed settings file alone is enough to break equality, while the directory still
    // matches.
    copy.localInfo = "other.local.leq";
    EXPECT_TRUE(copy.sameDirectory(kitchen));
    EXPECT_FALSE(copy.sameLocalInfo(kitchen));
    EXPECT_FALSE(copy == kitchen);
}

TEST(Profile, FieldsReadFromTheFileAreNotDerivedAgain)
{
    // Values set through setAttribute stand as read: the directory stays lounge, although the name
    // would give living_room. Active returns true but leaves all three fields as they were.
    Profile profile;
    EXPECT_TRUE(profile.setAttribute(Profile::Name, "Living Room", nullptr));
    EXPECT_TRUE(profile.setAttribute(Profile::Directory, "lounge", nullptr));
    EXPECT_TRUE(profile.setAttribute(Profile::LocalInfo, "lounge.local.leq", nullptr));
    EXPECT_TRUE(profile.setAttribute(Profile::Active, "ignored", nullptr));
    EXPECT_EQ(profile.name, GfString("Living Room"));
    EXPECT_EQ(profile.directory, GfString("lounge"));
    EXPECT_EQ(profile.localInfo, GfString("lounge.local.leq"));
}

// Reads a profile file back the way a profile reader does: every end tag
// inside a profile element goes to the record.
class ProfileReader : public XmlParser {
public:
    std::vector<Profile> profiles;

protected:
    // Any root but the profile list is answered with false. For each profile element readRecord
    // passes the children to a fresh Profile, so nothing carries over from the one before, and the
    // profile is kept only when readRecord reports success.
    void parseRoot(XmlToken* token) override
    {
        readRoot(token, "ProfileReader", [this](XmlToken* top, int rootId) {
            if (rootId != XmlRootId::ProfileList)
                return false;
            readList(top, Profile::c_Table, Profile::ProfileList, Profile::Record, [this](XmlToken* item) {
                Profile profile;
                if (readRecord(item, Profile::c_Table, Profile::Record,
                        [&](int id, const char* text, const XmlAttributes* a) { profile.setAttribute(id, text, a); }))
                    profiles.push_back(profile);
            });
            return true;
        });
    }
};

class ProfileFile : public SysRootTest { };

TEST_F(ProfileFile, WrittenElementReadsBack)
{
    const std::string path = sysroot.path("/opt/qel/profile.leq");
    // The list section has to be open before the profiles are written and closed after them, and
    // the writer is closed before the file is read back.
    XmlWriter writer;
    ASSERT_TRUE(writer.open(GfString(path)));
    writer.sectionStart(Profile::c_Table, "profileList");
    writer.writeString(Profile::Active, "Living Room");
    const Profile living { GfString("Living Room") };
    // Characters that XML reserves, to show that the name survives both writing and reading.
    Profile odd { GfString("Tom & <Jerry>") };
    EXPECT_TRUE(living.writeXml(writer));
    EXPECT_TRUE(odd.writeXml(writer));
    writer.sectionEnd(Profile::c_Table, "profileList");
    ASSERT_TRUE(writer.close());

    const std::string text = sysroot.read("/opt/qel/profile.leq");
    // Nested in profileList: two blanks deeper than its elements.
    EXPECT_NE(text.find("      <profile>\n"
                        "        <name>Living Room</name>\n"
                        "        <directory>living_room</directory>\n"
                        "        <localInfo>living_room.local.leq</localInfo>\n"
                        "      </profile>\n"),
        std::string::npos)
        << text;

    ProfileReader reader;
    XmlMemorySource source(text);
    reader.setSource(&source);
    ASSERT_FALSE(reader.parseFile());
    // The active element in the same list is not taken for a profile, so there are two.
    ASSERT_EQ(reader.profiles.size(), 2u);
    EXPECT_TRUE(reader.profiles[0] == living);
    EXPECT_TRUE(reader.profiles[1] == odd);
    // Blank, ampersand, blank and < give four underscores, and the closing > gives the last one.
    EXPECT_EQ(reader.profiles[1].directory, GfString("tom____jerry_"));
}

} // namespace
