/*
 * Exercises a key=value settings store from file to memory and back: parsing, typed and copying
 * getters, refused changes, and saving. The fixture puts a file under a temporary system root,
 * takes the instance for that path, then checks either what the getters answer or what bytes are
 * left on disk. Instances are found again by file name and outlive a test, so content has to be
 * written before the first getInstance for its path. Saving depends on a dirty state: store()
 * writes after an accepted change and otherwise succeeds without touching the file.
 */
#include "kv/CKvProperty.h"
#include "kv/kvRegularFile.h"
#include "support/TempSysRoot.h"

#include <climits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CKvPropertyTest : public SysRootTest {
protected:
    // A file of its own for each test: instances live for the whole process.
    CKvProperty* open(const std::string& content)
    {
        sysroot.write("/tmp/properties.txt", content);
        return CKvProperty::getInstance(file().c_str());
    }
    std::string file() const { return sysroot.path("/tmp/properties.txt"); }
    std::string stored() const { return sysroot.read("/tmp/properties.txt"); }
    // The "<absent>" default tells a missing key from a key with an empty value, which reads as
    // "". Text beyond 127 characters would be cut by the buffer, so long values are checked
    // through getLength instead. Returning std::string copies the text before the buffer goes out
    // of scope.
    static std::string value(CKvProperty* p, const char* key)
    {
        char buffer[128];
        return p->getProperty(key, buffer, "<absent>", sizeof buffer);
    }
};

// One file content with the values expected for the keys a and b. Both must be given in a row,
// since a key the file lacks would read as "<absent>".
struct ParseRow {
    const char* name;
    const char* content;
    const char* a;
    const char* b;
};

class CKvPropertyParse : public CKvPropertyTest, public ::testing::WithParamInterface<ParseRow> { };

TEST_P(CKvPropertyParse, ReadsKeyAndValue)
{
    CKvProperty* p = open(GetParam().content);
    EXPECT_EQ(value(p, "a"), GetParam().a);
    EXPECT_EQ(value(p, "b"), GetParam().b);
}

// The first equals sign splits a line, so "b=x=y" gives b the value "x=y". In NothingTrimmed the
// last line defines the key " b" with its leading blank, which leaves b at "2". The 0xff row
// guards against a reader that keeps a byte in a signed char, where 0xff equals EOF and would end
// the file early.
INSTANTIATE_TEST_SUITE_P(Lines, CKvPropertyParse,
    ::testing::Values(ParseRow { "ValueKeepsLaterEquals", "a=1\nb=x=y\n", "1", "x=y" },
        ParseRow { "CrLfLineEnds", "a=1\r\nb=2\r\n", "1", "2" },
        ParseRow { "LfCrLineEnds", "a=1\n\rb=2\n\r", "1", "2" }, ParseRow { "CrOnlyLineEnds", "a=1\rb=2", "1", "2" },
        ParseRow { "EmptyLineDoesNotEndTheFile", "a=1\n\nb=2\n", "1", "2" },
        ParseRow { "LineWithoutEqualsIsSkipped", "a=1\njunk\nb=2\n", "1", "2" },
        ParseRow { "LaterLineWins", "a=1\na=3\nb=\n", "3", "" },
        ParseRow { "NothingTrimmed", "a= 1 \nb=2\n b=9", " 1 ", "2" },
        ParseRow { "ByteFFIsData", "a=\xff\xfe\nb=2\n", "\xff\xfe", "2" }),
    [](const auto& info) { return std::string(info.param.name); });

// The value is far longer than the buffer in value(), so its length is compared. Reading b
// afterwards shows that the parser went on at the next real line and did not take the tail of the
// long one for a line of its own.
TEST_F(CKvPropertyTest, LongValueIsReadWhole)
{
    std::string longValue(1000, 'x');
    CKvProperty* p = open("a=" + longValue + "\nb=2\n");
    EXPECT_EQ(p->getLength("a", nullptr), 1000u);
    EXPECT_EQ(value(p, "b"), "2");
}

TEST_F(CKvPropertyTest, IntegerValues)
{
    CKvProperty* p = open("n=12abc\nneg=-7\nbig=99999999999\n");
    EXPECT_EQ(p->getProperty("n", 5), 12);
    EXPECT_EQ(p->getProperty("neg", 5), -7);
    // A number too large for 32 bits is held at the maximum instead of wrapping round.
    EXPECT_EQ(p->getProperty("big", 5), INT32_MAX);
    EXPECT_EQ(p->getProperty("absent", 5), 5);
    // A null key gives 0, not the caller's default; the default is for keys that are merely
    // absent.
    EXPECT_EQ(p->getProperty(nullptr, 5), 0);
}

TEST_F(CKvPropertyTest, CopyingGetterBoundsAndDefaults)
{
    CKvProperty* p = open("k=abcdef\n");
    char buffer[16];
    // The size counts the terminator: 4 leaves room for "abc" and the zero byte.
    EXPECT_STREQ(p->getProperty("k", buffer, "d", 4), "abc");
    // Size 0 means no limit, so the caller must provide room for the whole value, here seven
    // bytes.
    EXPECT_STREQ(p->getProperty("k", buffer, "d", 0), "abcdef");
    EXPECT_STREQ(p->getProperty("none", buffer, "dflt", 16), "dflt");
    EXPECT_EQ(p->getLength("k", "xy"), 6u);
    EXPECT_EQ(p->getLength("none", "xy"), 2u);
    EXPECT_EQ(p->getLength(nullptr, "xy"), 0u);
    buffer[0] = 'z';
    // With a null key the buffer comes back untouched, without even the default; the 'z' set
    // before the call proves it.
    EXPECT_EQ(p->getProperty(nullptr, buffer, "d", 16), buffer);
    EXPECT_EQ(buffer[0], 'z');
}

TEST_F(CKvPropertyTest, StoreWritesTheSortedMapOnlyWhenChanged)
{
    CKvProperty* p = open("b=2\na=1\n");
    EXPECT_TRUE(p->store());
    // The file has b before a, while a store writes in key order, so a needless rewrite would show
    // as swapped lines.
    EXPECT_EQ(stored(), "b=2\na=1\n") << "unchanged map must not be rewritten";
    p->setProperty("c", "x=y");
    p->setProperty("a", 10);
    EXPECT_TRUE(p->store());
    EXPECT_EQ(stored(), "a=10\nb=2\nc=x=y\n");
    // The successful store left the map clean. With the file deleted, another store must report
    // success and yet not create the file again.
    std::filesystem::remove(file());
    EXPECT_TRUE(p->store());
    EXPECT_FALSE(sysroot.exists("/tmp/properties.txt"));
}

// A store rewrites the whole file from the map. If parsing stopped at the empty line, b would be
// missing from the map and the next store would erase it from disk. The empty line itself is not
// kept.
TEST_F(CKvPropertyTest, EntriesAfterAnEmptyLineSurviveAStore)
{
    CKvProperty* p = open("a=1\n\nb=2\n");
    p->setProperty("c", "3");
    ASSERT_TRUE(p->store());
    EXPECT_EQ(stored(), "a=1\nb=2\nc=3\n");
}

TEST_F(CKvPropertyTest, RoundTrip)
{
    const KvPropMap pairs = { { "name", "Panel 7" }, { "empty", "" }, { "eq", "a=b=c" }, { "latin", "\xe9t\xe9" } };
    CKvProperty* p = open("");
    for (const auto& [key, text] : pairs)
        p->setProperty(key.c_str(), text.c_str());
    ASSERT_TRUE(p->store());
    // Reading the file again makes the comparison below use what was saved, not what setProperty
    // left in memory.
    ASSERT_TRUE(p->load());
    for (const auto& [key, text] : pairs)
        EXPECT_EQ(value(p, key.c_str()), text) << key;
    EXPECT_EQ(stored(), "empty=\neq=a=b=c\nlatin=\xe9t\xe9\nname=Panel 7\n");
}

// A key with an equals sign would split in the wrong place: "k=x" set to "1" would read back as k
// with "x=1". A line break in a key or value would start another line. Such pairs and null
// arguments are dropped without an error, so callers learn of it only by reading the key again.
TEST_F(CKvPropertyTest, PairsThatWouldNotReadBackAreRefused)
{
    CKvProperty* p = open("a=1\n");
    p->setProperty("k=x", "1");
    p->setProperty("k", "line\nbreak");
    p->setProperty("k\r", "1");
    p->setProperty(nullptr, "1");
    p->setProperty("k", nullptr);
    EXPECT_EQ(value(p, "k"), "<absent>");
    EXPECT_EQ(value(p, "k=x"), "<absent>");
    EXPECT_TRUE(p->store());
    EXPECT_EQ(stored(), "a=1\n") << "refused changes must not make the map dirty";
}

// Loading another file replaces the map, so pending changes are saved first, and to the instance's
// own file rather than the one being loaded. Afterwards only the other file's keys are present.
TEST_F(CKvPropertyTest, LoadOfAnotherFileStoresUnsavedChangesToTheOwnFile)
{
    sysroot.write("/tmp/other.txt", "o=1\n");
    CKvProperty* p = open("a=1\n");
    p->setProperty("a", "2");
    EXPECT_TRUE(p->load(sysroot.path("/tmp/other.txt").c_str()));
    EXPECT_EQ(sysroot.read("/tmp/other.txt"), "o=1\n");
    EXPECT_EQ(stored(), "a=2\n");
    EXPECT_EQ(value(p, "o"), "1");
    EXPECT_EQ(value(p, "a"), "<absent>");
}

// No file is written beforehand, hence getInstance directly instead of open(). load() reports the
// failure, but the instance still takes changes and its store creates the file.
TEST_F(CKvPropertyTest, MissingFileGivesAnEmptyUsableMap)
{
    CKvProperty* p = CKvProperty::getInstance(file().c_str());
    EXPECT_EQ(value(p, "a"), "<absent>");
    EXPECT_FALSE(p->load());
    p->setProperty("a", "1");
    EXPECT_TRUE(p->store());
    EXPECT_EQ(stored(), "a=1\n");
}

// A property file is a settings file: a FIFO or a device in its place is
// refused at once (it would block the reader, or fill its memory), and so is
// a file larger than any settings file.
TEST_F(CKvPropertyTest, OnlyARegularFileOfASettingsFilesSizeIsRead)
{
    // Makes sure the directory exists, because mkfifo and symlink do not create parent
    // directories.
    sysroot.write("/tmp/.keep", "");
    const std::string fifo = sysroot.path("/tmp/fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = sysroot.path("/tmp/zero.txt");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0); // only read
    // Four bytes plus the limit gives a file just over the allowed size.
    sysroot.write("/tmp/large.txt", "a=1\n" + std::string(c_kvSettingsFileLimit, 'x'));
    for (const std::string& path : { fifo, zero, sysroot.path("/tmp/large.txt") }) {
        // The old entry shows that a refused load also empties the map, so no earlier settings
        // pass for the file's content.
        KvPropMap map { { "stale", "entry" } };
        EXPECT_FALSE(CKvProperty::loadFile(path.c_str(), map)) << path;
        EXPECT_TRUE(map.empty()) << path;
    }
    KvPropMap map;
    sysroot.write("/tmp/small.txt", "a=1\r\nb=2");
    EXPECT_TRUE(CKvProperty::loadFile(sysroot.path("/tmp/small.txt").c_str(), map));
    EXPECT_EQ(map, (KvPropMap { { "a", "1" }, { "b", "2" } }));
}

// The directory "sub" is missing at first, so the store fails. The change must stay marked as
// unsaved, or the second store would return true without writing. No temporary file may remain
// after the success.
TEST_F(CKvPropertyTest, FailedStoreKeepsTheChanges)
{
    std::filesystem::create_directories(sysroot.path("/tmp/dir"));
    CKvProperty* p = CKvProperty::getInstance(sysroot.path("/tmp/dir/sub/p.txt").c_str());
    p->setProperty("a", "1");
    EXPECT_FALSE(p->store());
    std::filesystem::create_directories(sysroot.path("/tmp/dir/sub"));
    EXPECT_TRUE(p->store());
    EXPECT_EQ(sysroot.read("/tmp/dir/sub/p.txt"), "a=1\n");
    EXPECT_FALSE(sysroot.exists("/tmp/dir/sub/p.txt.tmp"));
}

// Replacing the link's own path with a new file would turn the link into a plain file and leave
// the real settings stale. The store must therefore write to the target, and the target must keep
// its 0600 mode.
TEST_F(CKvPropertyTest, AStoreGoesWhereALinkLeadsAndKeepsTheMode)
{
    sysroot.write("/tmp/kept/properties.txt", "a=0\n");
    ASSERT_EQ(::chmod(sysroot.path("/tmp/kept/properties.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink("kept/properties.txt", file());
    CKvProperty* p = CKvProperty::getInstance(file().c_str());
    p->setProperty("a", "1");
    ASSERT_TRUE(p->store());
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(sysroot.read("/tmp/kept/properties.txt"), "a=1\n");
    struct stat st;
    ASSERT_EQ(::stat(sysroot.path("/tmp/kept/properties.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CKvPropertyTest, OneInstancePerFileName)
{
    CKvProperty* p = open("a=1\n");
    EXPECT_EQ(CKvProperty::getInstance(file().c_str()), p);
    EXPECT_NE(CKvProperty::getInstance(sysroot.path("/tmp/second.txt").c_str()), p);
}

TEST_F(CKvPropertyTest, DefaultInstanceReadsPropertiesTxtInTheWorkingDirectory)
{
    std::string previous = std::filesystem::current_path();
    sysroot.write("/tmp/properties.txt", "w=1\n");
    ASSERT_EQ(chdir(sysroot.path("/tmp").c_str()), 0);
    CKvProperty* p = CKvProperty::getInstance();
    EXPECT_EQ(p->fileName(), "properties.txt");
    EXPECT_EQ(CKvProperty::getInstance(nullptr), p);
    // The working directory is restored before the value is read, so "w" must already have been
    // loaded during getInstance; the relative name no longer leads to this file.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(value(p, "w"), "1");
}

bool loadFixed(const char*, KvPropMap& map)
{
    map = { { "x", "from loader" } };
    return true;
}

std::string g_storedBy;

bool storeRecording(const char* path, const KvPropMap& map)
{
    g_storedBy = std::string(path) + ":" + std::to_string(map.size());
    return true;
}

// Custom functions take the place of file access in both directions, so no file appears at the
// path. The recorded count of 2 is x from the loader plus y set here.
TEST_F(CKvPropertyTest, OwnLoadAndStoreFunctions)
{
    CKvProperty* p = CKvProperty::getInstance(file().c_str(), &loadFixed, &storeRecording);
    EXPECT_EQ(value(p, "x"), "from loader");
    p->setProperty("y", "2");
    EXPECT_TRUE(p->store());
    EXPECT_EQ(g_storedBy, file() + ":2");
    EXPECT_FALSE(sysroot.exists("/tmp/properties.txt"));
}

} // namespace
