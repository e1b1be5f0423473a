/*
 * Drives the passcode page with channel presses and typed keyboard answers, then checks the user
 * store, the recorded panel output and the passcode file under the test's own root. A press makes
 * the page ask the host for a keyboard, and host.enter hands the answer back, so presses and
 * answers have to follow the order in which the page asks. The fixture owns the store, while the
 * page, owned by the setup object, works on it through a raw pointer. Tests that fill the store
 * directly call updateList or periodicCheck before they look at the rows.
 */
#include "setup/SetupPasscode.h"

#include "SetupPageTest.h"
#include "settings/Passcode.h"
#include "settings/SettingsHost.h"
#include "setup/SetupPassword.h"

#include <sys/stat.h>

namespace {

class CradleHost : public SettingsHost {
public:
    // The comma expression counts the call and then yields true, so an unlock succeeds here.
    bool unlockCradle() override { return ++m_unlocks, true; }
    void sendString(uint16_t port, const GfString& text) override
    {
        // Port and text are joined, so port 1 with "undock-setup" is kept as "1:undock-setup" and
        // one comparison covers both.
        m_strings.push_back(std::to_string(port) + ":" + std::string(text));
    }
    int m_unlocks = 0;
    std::vector<std::string> m_strings;
};

class PasscodePage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        // Set before the store and the pages are made and cleared after they are gone, so the
        // global pointer to cradle is valid for their whole life.
        SettingsHost::set(&cradle);
        store = std::make_unique<Passcode>();
        // The rules that setup hands out come from the password page; without it
        // getPasswordRules() gives nullptr. Hence it is installed although the tests press keys on
        // the passcode page.
        install(SetupPageId::Password, std::make_unique<SetupPassword>(*setup, settings));
        page = &install(SetupPageId::Passcode, std::make_unique<SetupPasscode>(*setup, store.get(), settings));
    }
    void TearDown() override
    {
        // The base teardown destroys setup and with it the page that holds the raw store pointer,
        // so the store may be freed only afterwards.
        SetupPageTest::TearDown();
        store.reset();
        SettingsHost::set(nullptr);
    }
    void addUsers(int count)
    {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            // The list is kept in name order, and the two digits make that order match the
            // numbers: user02 comes before user10.
            std::snprintf(name, sizeof name, "user%02d", i);
            store->addCode(name, "1234", true);
        }
    }
    // The five user texts as the page shows them now.
    Lines rows() const
    {
        // Names are on buttons 380 to 384 and codes on 385 to 389. A row the page has blanked
        // reads "|", while one it has not written yet reads "-|-", so the two cannot be confused.
        Lines shown;
        for (uint32_t row = 0; row < 5; ++row)
            shown.push_back(text(380 + row) + "|" + text(385 + row));
        return shown;
    }
    GfString codeOf(const char* user) const
    {
        GfString code;
        // For an unknown name getUserIndex returns the number of users, which is no valid entry,
        // so ask only for users that are in the store.
        store->getCode(store->getUserIndex(user), code);
        return code;
    }

    CradleHost cradle;
    std::unique_ptr<Passcode> store;
    SetupPasscode* page = nullptr;
};

TEST_F(PasscodePage, ApplyingASecurityProfileClearsTheUserCodes)
{
    addUsers(3);
    // Both channels go to setup and not to the page, so the test covers the way from the setup
    // object to the store.
    setup->checkChannelInput(0, 1133, 1, nullptr);
    setup->checkChannelInput(0, 1136, 1, nullptr);
    EXPECT_EQ(store->getCount(), 0);
}

TEST_F(PasscodePage, ThreeUsersAreNumberedAndDoNotScroll)
{
    addUsers(3);
    page->updateList();
    // The code column shows six stars although the codes have four digits, so it does not give
    // away their length.
    const Lines three = { "1:  user01|******", "2:  user02|******", "3:  user03|******", "|", "|" };
    EXPECT_EQ(rows(), three);
    press(*page, 351);
    EXPECT_EQ(page->topRow(), 0u);
    EXPECT_EQ(rows(), three);
}

TEST_F(PasscodePage, TenUsersScrollToSevenToTenAndAnEmptyRow)
{
    addUsers(10);
    page->updateList();
    // Pressed without a release: the key counts as held and the repeat timer does the scrolling.
    // At 250 ms a repeat, 5 seconds are far more than the six steps needed.
    page->checkChannelInput(0, 351, 1, nullptr);
    run(5000);
    page->checkChannelInput(0, 351, 0, nullptr);
    // The list stops with one empty row in view: 10 users less 4 filled rows gives top row 6.
    EXPECT_EQ(page->topRow(), 6u);
    EXPECT_EQ(
        rows(), (Lines { "7:  user07|******", "8:  user08|******", "9:  user09|******", "10:  user10|******", "|" }));
    // However many repeats ran, the key's own feedback goes on once and off once.
    EXPECT_EQ(record.count("ch 351=1"), 1u);
    EXPECT_EQ(record.count("ch 351=0"), 1u);
    record.clear();
    // Code buttons start at 345, so 349 belongs to the fifth row, the empty one. A press there
    // asks for a new user's name, with nothing filled in.
    press(*page, 349);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboard|USER|" }));
    // Up at the top stays there.
    for (int i = 0; i < 8; ++i)
        page->checkRepeatKey(350);
    EXPECT_EQ(page->topRow(), 0u);
}

TEST_F(PasscodePage, ANewUserIsAddedInLowerCaseOnceItsCodeIsTaken)
{
    addUsers(2);
    page->updateList();
    record.clear();
    // Name buttons start at 340, so 342 is the third row, the first empty one after two users.
    press(*page, 342);
    ASSERT_TRUE(host.enter("Alice"));
    // The code is asked for at once, on the private keyboard.
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboard|USER|", "__keyboardPrivate|PASSWORD|" }));
    // The name is held back until its code is accepted; stored earlier, it would leave a user
    // without a code if the second prompt were abandoned.
    EXPECT_EQ(store->getCount(), 2);
    ASSERT_TRUE(host.enter("9876"));
    // "alice" sorts before "user01", so the new user takes index 0 and the others move down.
    EXPECT_EQ(store->getUserIndex("alice"), 0);
    EXPECT_EQ(codeOf("alice"), "9876");
    EXPECT_EQ(rows()[0], "1:  alice|******");
}

TEST_F(PasscodePage, ANewUserWhoseCodeIsAbandonedOrRefusedIsNotAdded)
{
    settings.setSecurityProfile(1);
    setup->securityProfileChanged();
    press(*page, 345);
    ASSERT_TRUE(host.enter("bob"));
    // Under profile 0 a four-digit code is taken; under profile 1 the same kind of code brings
    // warning 11 and the pending name is dropped with it.
    ASSERT_TRUE(host.enter("1234"));
    EXPECT_EQ(store->getCount(), 0);
    EXPECT_EQ(record.count("lvl 70=11"), 1u);
}

TEST_F(PasscodePage, RenamingKeepsTheCodeAndAnEmptyNameDeletes)
{
    store->addCode("carol", "5555", true);
    store->addCode("dave", "6666", true);
    page->updateList();
    press(*page, 340);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboard|USER|carol" }));
    ASSERT_TRUE(host.enter("Erin"));
    EXPECT_EQ(store->getCount(), 2);
    EXPECT_EQ(codeOf("erin"), "5555");
    // An index equal to the count means "not found": dave is 0, erin is 1, so carol gives 2.
    EXPECT_EQ(store->getUserIndex("carol"), 2);
    // dave is first now.
    press(*page, 340);
    ASSERT_TRUE(host.enter(""));
    EXPECT_EQ(store->getCount(), 1);
    EXPECT_EQ(store->getUserIndex("dave"), 1);
}

TEST_F(PasscodePage, ARenameOntoAnotherUserLeavesOneEntryWithTheRenamedCode)
{
    store->addCode("anna", "1111", true);
    store->addCode("ben", "2222", true);
    page->updateList();
    press(*page, 341);
    ASSERT_TRUE(host.enter("ANNA"));
    // "ANNA" is lowered to the existing "anna". The two entries merge, and the code of the renamed
    // user, ben's 2222, replaces 1111.
    EXPECT_EQ(store->getCount(), 1);
    EXPECT_EQ(codeOf("anna"), "2222");
}

TEST_F(PasscodePage, ANameTheStoreRefusesLosesNobody)
{
    store->addCode("anna", "1111", true);
    page->updateList();
    press(*page, 340);
    // The line break makes the store refuse the name. Had the rename removed the old entry before
    // the new one was accepted, anna would be gone here.
    ASSERT_TRUE(host.enter("an\nna"));
    EXPECT_EQ(store->getCount(), 1);
    EXPECT_EQ(codeOf("anna"), "1111");
}

TEST_F(PasscodePage, CodesFollowTheRulesOfTheProfile)
{
    store->addCode("anna", "1111", true);
    page->updateList();
    settings.setSecurityProfile(1);
    // The profile change empties the list.
    setup->securityProfileChanged();
    EXPECT_EQ(store->getCount(), 0);
    // The store takes "1111" even under profile 1: the profile's rules are applied to codes typed
    // on the page, not to addCode.
    store->addCode("anna", "1111", true);
    page->updateList();
    press(*page, 345);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboardPrivate|PASSWORD|" }));
    ASSERT_TRUE(host.enter("4321"));
    EXPECT_EQ(codeOf("anna"), "1111");
    EXPECT_EQ(record.count("lvl 70=11"), 1u);
    settings.setSecurityProfile(0);
    setup->securityProfileChanged();
    store->addCode("anna", "1111", true);
    page->updateList();
    press(*page, 345);
    ASSERT_TRUE(host.enter("4321"));
    EXPECT_EQ(codeOf("anna"), "4321");
}

TEST_F(PasscodePage, TheFileIsWrittenOnlyWhenSavedPrivately)
{
    const std::string file = "/opt/qel/passcode.leq";
    press(*page, 345);
    ASSERT_TRUE(host.enter("frank"));
    ASSERT_TRUE(host.enter("2468"));
    // Channel 352 switches the enable flag, which changes the store but must not write the file;
    // channel 71 does the writing.
    press(*page, 352);
    EXPECT_FALSE(sysroot.exists(file));
    press(*page, 71);
    ASSERT_TRUE(sysroot.exists(file));
    struct stat info { };
    ASSERT_EQ(::stat(sysroot.path(file).c_str(), &info), 0);
    // Only the owner may read or write the file, since it holds the codes.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(sysroot.read(file).find("frank"), std::string::npos);
    // No code on a button text.
    for (const std::string& line : record.with("cmd "))
        EXPECT_EQ(line.find("2468"), std::string::npos) << line;
}

TEST_F(PasscodePage, EnableReportAndTheLatch)
{
    settings.setTableDockLatchEnable(0);
    page->updateList();
    // Level 2 marks the latch button as locked while passcodes are enabled, so the press that
    // follows leaves the setting at 0. Once 352 disables them, the button shows the setting itself
    // and toggles 0, 1, 0, 1.
    EXPECT_EQ(record.with("lvl 448="), (Lines { "2" }));
    press(*page, 448);
    EXPECT_EQ(settings.get(&LocalRecord::tableDockLatchEnable), 0);
    record.clear();
    press(*page, 352);
    EXPECT_FALSE(store->isEnabled());
    EXPECT_EQ(record.with("ch 352="), (Lines { "0" }));
    EXPECT_EQ(record.with("lvl 448="), (Lines { "0" }));
    press(*page, 448);
    press(*page, 448);
    press(*page, 448);
    EXPECT_EQ(record.with("lvl 448="), (Lines { "0", "1", "0", "1" }));
    press(*page, 353);
    EXPECT_FALSE(store->isReporting());
    EXPECT_EQ(record.with("ch 353=").back(), "0");
}

TEST_F(PasscodePage, TheCradleIsReleasedForTheSetupUser)
{
    press(*page, 27);
    EXPECT_EQ(cradle.m_unlocks, 1);
    EXPECT_EQ(cradle.m_strings, (Lines { "1:undock-setup" }));
    EXPECT_EQ(record.with("ch 27="), (Lines { "1", "0" }));
}

TEST_F(PasscodePage, AListChangedElsewhereShowsAtTheNextTick)
{
    page->updateList();
    record.clear();
    // Nothing changed since updateList, so the tick must send nothing at all; otherwise an idle
    // panel would be redrawn at each check.
    page->periodicCheck();
    EXPECT_TRUE(record.lines().empty());
    store->addCode("gina", "1357", true);
    page->periodicCheck();
    EXPECT_EQ(text(380), "1:  gina");
}

TEST_F(PasscodePage, ClearingTheUsersWritesTheFileAtOnce)
{
    store->addCode("hank", "1357", true);
    // No press of 71 follows: clearing has to save by itself, or the removed users would still
    // stand in the file.
    setup->setupApiClearUserList();
    EXPECT_EQ(store->getCount(), 0);
    EXPECT_TRUE(sysroot.exists("/opt/qel/passcode.leq"));
    EXPECT_EQ(sysroot.read("/opt/qel/passcode.leq").find("hank"), std::string::npos);
}

} // namespace
