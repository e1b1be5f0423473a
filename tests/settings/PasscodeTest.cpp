// The passcode store: its list, "passcode.leq", and the dock and undock
// paths with their strings to the master.
#include "SettingsTestSupport.h"

#include "phal/DockingStation.h"
#include "settings/Passcode.h"
#include "settings/SettingsFile.h"
#include "settings/XmlPasscodeParser.h"
#include "xml/XmlMemorySource.h"

#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>

namespace {

// The store is built after the base set-up and freed before the base tear-down, so it lives only
// while the fixture's sysroot, phal and host are in place.
class PasscodeTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        store = std::make_unique<Passcode>();
    }
    void TearDown() override
    {
        store.reset();
        SettingsTest::TearDown();
    }
    std::string path() const { return sysroot.path("/opt/qel/passcode.leq"); }
    std::string text() const { return sysroot.read("/opt/qel/passcode.leq"); }
    // Parses a document held in memory straight into the given store, without SettingsFile or the
    // sysroot. parseFile() gives zero on success, hence the negation: true here means the text was
    // read.
    bool loadText(Passcode& into, const std::string& document)
    {
        XmlPasscodeParser parser(&into);
        XmlMemorySource source(document);
        parser.setSource(&source);
        return !parser.parseFile();
    }
    // Reads the file on disk through SettingsFile, so a test that calls this covers opening and
    // unpacking as well as parsing.
    bool loadFile(Passcode& into)
    {
        XmlPasscodeParser parser(&into);
        return SettingsFile::load(GfString(path()), parser);
    }
    // Walks the indexes from 0 until the store refuses one, so it also depends on getUser() and
    // getCode() failing past the end. Each entry becomes "user=code" in the store's own order,
    // which lets a test check order and content in one comparison.
    std::vector<std::string> entries(const Passcode& from) const
    {
        std::vector<std::string> out;
        GfString user;
        GfString code;
        for (int i = 0; from.getUser(i, user) && from.getCode(i, code); ++i)
            out.push_back(std::string(user) + "=" + std::string(code));
        return out;
    }
    using Lines = std::vector<std::string>;

    std::unique_ptr<Passcode> store;
};

TEST_F(PasscodeTest, StartsOpenAndClean)
{
    EXPECT_TRUE(store->isEnabled());
    EXPECT_TRUE(store->isReporting());
    // The list-changed flag and the dirty flag are separate: a new store reports a changed list
    // although it has nothing to save.
    EXPECT_TRUE(store->isListChanged());
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(store->getCount(), 0);
    // False means that no file was written. A clean store and a failed save give the same answer,
    // so isDirty() is what tells them apart.
    EXPECT_FALSE(store->updateFile());
    EXPECT_FALSE(std::filesystem::exists(path())) << "no change, no file";
}

TEST_F(PasscodeTest, UsersInLowerCaseOnce)
{
    EXPECT_TRUE(store->addCode("Alice", "1234", true));
    // A second add under the same folded name replaces the code and still succeeds; it does not
    // add an entry.
    EXPECT_TRUE(store->addCode("ALICE", "5678", true));
    EXPECT_EQ(entries(*store), Lines { "alice=5678" });
    EXPECT_EQ(store->getUserIndex("aLiCe"), 0);
    // A caller must compare the index with getCount() before use: with one entry, index 1 means
    // "not found", and getUser() refuses it.
    EXPECT_EQ(store->getUserIndex("bob"), 1) << "absent: the count";
    GfString out;
    EXPECT_FALSE(store->getUser(1, out));
    EXPECT_FALSE(store->getCode(-1, out));
}

TEST_F(PasscodeTest, EmptyOrUnstorableEntriesRefused)
{
    EXPECT_FALSE(store->addCode("bob", "", true));
    EXPECT_FALSE(store->addCode("", "1234", true));
    EXPECT_FALSE(store->addCode("bo\nb", "1234", true));
    // The literal is split in two because a hex escape takes in every hex digit that follows:
    // written as one piece, the 34 would become part of the escape.
    EXPECT_FALSE(store->addCode("bob",
        "12\x01"
        "34",
        true));
    // The reader takes a tag text of at most 255 characters: "code user=" and
    // two quotes leave 243 for the escaped name.
    EXPECT_FALSE(store->addCode(GfString(244, 'u'), "1", true));
    // Each quote is written as the six characters of &quot;, so 41 of them need 246 places where
    // 243 are free. The limit counts the escaped text, not the name as typed.
    EXPECT_FALSE(store->addCode(GfString(41, '"'), "1", true)) << "escaped it is 246 characters";
    EXPECT_EQ(store->getCount(), 0);
    EXPECT_FALSE(store->isDirty());

    // These two sit at the limit: 10 characters for "code user=", 2 quotes and 243 letters make
    // exactly 255, and 40 quotes escape to 240. Reading the file back shows that whatever
    // addCode() accepts can also be loaded.
    EXPECT_TRUE(store->addCode(GfString(243, 'u'), "1", true));
    EXPECT_TRUE(store->addCode(GfString(40, '"'), "2", true));
    ASSERT_TRUE(store->updateFile());
    Passcode other;
    ASSERT_TRUE(loadFile(other));
    EXPECT_EQ(entries(other), entries(*store));
}

TEST_F(PasscodeTest, AnEmptyCodeUnlocksNothing)
{
    store->addCode("bob", "1234", true);
    EXPECT_FALSE(store->hasCode(""));
    // The store has a user and codes are required, so the shortcut for an empty store cannot open
    // the latch here. An empty text and a null pointer both count as no code.
    Passcode::enterCode(store.get(), "");
    Passcode::enterCode(store.get(), nullptr);
    EXPECT_EQ(host.m_unlocks, 0);
    EXPECT_TRUE(host.m_strings.empty());
}

TEST_F(PasscodeTest, RemoveAndClear)
{
    // A new store starts with this flag set, so it is cleared first; otherwise the next check
    // would hold without removeUser() doing anything.
    store->clearListChanged();
    // The second argument decides whether the call marks the store for saving. The list-changed
    // flag is raised either way, even for a user who is not there.
    store->removeUser("nobody", false);
    EXPECT_TRUE(store->isListChanged());
    EXPECT_FALSE(store->isDirty());
    store->removeUser("nobody", true);
    EXPECT_TRUE(store->isDirty());

    store->addCode("a", "1", false);
    store->addCode("b", "2", false);
    store->removeUser("A", true);
    EXPECT_EQ(entries(*store), Lines { "b=2" });
    store->clear();
    EXPECT_EQ(store->getCount(), 0);
}

TEST_F(PasscodeTest, SharedCodeGoesToTheFirstUserInByteOrder)
{
    // The order of adding is the reverse of the order of names on purpose: "zoe" comes first, yet
    // the shared code is credited to "bob", since the entries are searched in the order of their
    // folded names.
    store->addCode("zoe", "1111", false);
    store->addCode("Bob", "1111", false);
    store->addCode("alice", "2222", false);
    GfString user;
    ASSERT_TRUE(store->getUserForCode("1111", user));
    EXPECT_EQ(user, "bob");
    EXPECT_TRUE(store->hasCode("2222"));
    // A code must match in full; a stored code followed by more digits is not accepted.
    EXPECT_FALSE(store->hasCode("22222"));
    EXPECT_FALSE(store->getUserForCode("3333", user));
}

TEST_F(PasscodeTest, FileRoundTrip)
{
    store->setEnable(false);
    store->setReport(true);
    store->addCode("o\"brien", "12&34", true);
    // This name carries markup that would close its own tag and open a second user. Escaping has
    // to keep it one name, both in the file and after reading.
    store->addCode("Eve\"/><code user=\"mallory", "<1>", true);
    store->addCode("plain", "0000", true);
    ASSERT_TRUE(store->updateFile());
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(text(),
        "<?xml version=\"1.0\" ?>\n<root>\n  <passcode>\n    <enable>0</enable>\n    <report>1</report>\n"
        "    <code user=\"eve&quot;/&gt;&lt;code user=&quot;mallory\">&lt;1&gt;</code>\n"
        "    <code user=\"o&quot;brien\">12&amp;34</code>\n"
        "    <code user=\"plain\">0000</code>\n  </passcode>\n</root>\n");
    EXPECT_EQ(xmllintErrors(path()), "");
    struct stat st;
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    // The codes stand in the file as plain text, so only the owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Passcode other;
    ASSERT_TRUE(loadFile(other));
    EXPECT_EQ(entries(other), entries(*store)) << "no name adds entries of its own";
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(other.isReporting());
    EXPECT_FALSE(other.isDirty()) << "reading leaves the store clean";
    EXPECT_TRUE(other.isListChanged());
    // Loading the file into the second store also turned its enable flag off, but without a
    // further call: the single one comes from setEnable() at the top.
    EXPECT_EQ(host.m_locks, 1) << "only the change of the enable flag told the cradle";
}

TEST_F(PasscodeTest, GzipFileReads)
{
    std::string document = "<?xml version=\"1.0\" ?>\n<root>\n  <passcode>\n    <report>0</report>\n"
                           "    <code user=\"Ann\">42</code>\n  </passcode>\n</root>\n";
    gzFile file = gzopen(path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    gzwrite(file, document.data(), static_cast<unsigned>(document.size()));
    // Closing flushes the compressed data, so it has to happen before the load.
    gzclose(file);
    ASSERT_TRUE(loadFile(*store));
    EXPECT_EQ(entries(*store), Lines { "ann=42" });
    EXPECT_FALSE(store->isReporting());
}

TEST_F(PasscodeTest, ReadingRules)
{
    // Entries with an empty user, no user or an empty code are dropped, and an unknown element is
    // passed over. A known reference is decoded, so "a&amp;b&x;" becomes "a&b&x;", while an
    // unknown one and a bare ampersand stay as written. A report value of 9 leaves reporting on.
    ASSERT_TRUE(loadText(*store,
        "<?xml?><root><passcode><enable>0</enable><code user=\"Bob\">1</code><code user=\"bob\">2</code>"
        "<code user=\"\">3</code><code>4</code><code user=\"ann\"></code><code user=\"a&amp;b&x;\">5</code>"
        "<code user=\"old&b\">6</code><other>7</other><report>9</report></passcode></root>"));
    EXPECT_EQ(entries(*store), (Lines { "a&b&x;=5", "bob=2", "old&b=6" })) << "the later duplicate wins";
    EXPECT_FALSE(store->isEnabled());
    EXPECT_TRUE(store->isReporting());
    EXPECT_FALSE(store->isDirty());
    // The document turned the enable flag off, yet reading a value is not a change by the user and
    // tells the cradle nothing.
    EXPECT_EQ(host.m_locks, 0);

    Passcode other;
    EXPECT_TRUE(loadText(other, "<?xml?><root><localInfo><code user=\"x\">1</code></localInfo></root>"));
    EXPECT_EQ(other.getCount(), 0) << "a wrong section is not read";
}

TEST_F(PasscodeTest, FlagsChangeOnlyOnADifferentValue)
{
    store->setEnable(true);
    store->setReport(true);
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(host.m_locks, 0);
    store->setReport(false);
    EXPECT_TRUE(store->isDirty());
}

TEST_F(PasscodeTest, FailedSaveStaysDirty)
{
    store->addCode("a", "1", true);
    // With the directory gone the save must fail. The store stays dirty, so a later updateFile()
    // tries again without needing another change.
    std::filesystem::remove_all(sysroot.path("/opt/qel"));
    EXPECT_FALSE(store->updateFile());
    EXPECT_TRUE(store->isDirty());
    std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
    EXPECT_TRUE(store->updateFile());
    EXPECT_FALSE(store->isDirty());
}

TEST_F(PasscodeTest, UndockFromSetupAsksNothing)
{
    store->addCode("a", "1", false);
    // Despite its name the call opens the latch here. True stands for an undock from setup, which
    // skips the code even though a user is stored and codes are required.
    store->setDocked(true);
    EXPECT_EQ(host.m_unlocks, 1);
    EXPECT_EQ(host.m_strings, Lines { "1:undock-setup" });
    EXPECT_TRUE(host.m_keyboards.empty());
}

TEST_F(PasscodeTest, UndockWithoutUsersOpensAtOnce)
{
    store->setDocked(false);
    EXPECT_EQ(host.m_unlocks, 1);
    EXPECT_EQ(host.m_strings, Lines { "1:undock-none" });

    store->addCode("a", "1", false);
    // Now a user exists, so only the switched-off enable flag can be the reason that no code is
    // asked.
    store->setEnable(false);
    store->setDocked(false);
    EXPECT_EQ(host.m_unlocks, 2) << "codes not required";
}

TEST_F(PasscodeTest, ReportOffSendsNothing)
{
    store->setReport(false);
    store->sendDock();
    store->setDocked(false);
    EXPECT_EQ(host.m_unlocks, 1);
    EXPECT_TRUE(host.m_strings.empty());
    // What happened while reporting was off is not kept for later: after switching on, only the
    // new dock is sent, and neither the earlier dock nor the undock follows.
    store->setReport(true);
    store->sendDock();
    EXPECT_EQ(host.m_strings, Lines { "1:dock" });
}

TEST_F(PasscodeTest, CodeEntryOnKeypadOrKeyboard)
{
    store->addCode("ann", "1234", false);
    store->addCode("bob", "0000", false);
    store->setDocked(false);
    // Both stored codes consist of digits, so the keypad is enough. The "12ab" added below makes
    // the next request use the full keyboard, for one code with letters means that digits alone
    // can no longer enter every code.
    EXPECT_EQ(host.m_keyboards, Lines { "__keypadPrivate||Password" });
    // The callback gets the store back as a bare pointer, so the store has to outlive an open
    // keyboard.
    EXPECT_EQ(host.m_owner, store.get());
    EXPECT_EQ(host.m_abort, nullptr);
    EXPECT_EQ(host.m_unlocks, 0) << "the latch waits for the code";

    host.m_done(host.m_owner, "9999");
    EXPECT_EQ(host.m_unlocks, 0) << "a wrong code does nothing";
    EXPECT_TRUE(host.m_strings.empty());
    // The entry does not say who is undocking; the name in the string is looked up from the code,
    // here "0000" for bob.
    host.m_done(host.m_owner, "0000");
    EXPECT_EQ(host.m_unlocks, 1);
    EXPECT_EQ(host.m_strings, Lines { "1:undock-bob" });

    store->addCode("cy", "12ab", false);
    store->setDocked(false);
    EXPECT_EQ(host.m_keyboards.back(), "__keyboardPrivate||Password");
}

class Station : public DockingStation {
public:
    const char* getInterfaceName() override { return "dock0"; }
};

TEST_F(PasscodeTest, DockingStationTakesTheLatch)
{
    Station station;
    phal.m_dockingStation = &station;
    // A store of its own is made once the station is in place; the fixture's was built before
    // that.
    Passcode docked;
    EXPECT_TRUE(docked.hasDockingStation());
    docked.setEnable(false);
    EXPECT_EQ(host.m_stationEnable, std::vector<bool> { false });
    EXPECT_EQ(host.m_locks, 0);
    // With a station the latch is not opened directly. The store raises an event instead, and the
    // enable flag went to the station rather than to the lock call.
    docked.setDocked(true);
    EXPECT_EQ(host.m_events, std::vector<Event::EventType> { Event::Dock });
    EXPECT_EQ(host.m_unlocks, 0);
    // The station lives on this function's stack, so the pointer to it is cleared before the base
    // tear-down runs.
    phal.m_dockingStation = nullptr;
}

TEST_F(PasscodeTest, DecodesReferencesInNames)
{
    // Decoding works in place, so the text has to be a writable array. &#65; gives A and &#x42;
    // gives B. A reference to character zero stays as text, because decoded it would end the
    // string early; malformed, unknown and unfinished references stay too.
    char text[] = "a&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#0;&#xZZ;&nope;&";
    XmlPasscodeParser::decodeEntities(text);
    EXPECT_STREQ(text, "a<>&'\"AB&#0;&#xZZ;&nope;&");
}

} // namespace
