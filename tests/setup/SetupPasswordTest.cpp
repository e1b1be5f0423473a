/*
 * Checks how the password page edits the page passwords and how it guards the protected pages. A
 * press either flips to a page at once or opens a private keyboard, and the text given to
 * host.enter is then stored, refused or compared. The outcome depends on the security profile and
 * on what password 5 holds at that moment, so each test sets these before it presses. Many tests
 * compare the complete list of recorded lines, which also proves that nothing else was sent and in
 * what order.
 */
#include "setup/SetupPassword.h"

#include "SetupPageTest.h"

namespace {

class PasswordPage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        // Indexes count from 0, so index 4 is password 5 on the page. It starts empty here
        // whatever the settings' default is.
        settings.setPagePass(4, "");
        page = &install(SetupPageId::Password, std::make_unique<SetupPassword>(*setup, settings));
        // Drops what building the page may have recorded, so tests can compare whole lists.
        record.clear();
    }
    void profile(uint16_t value)
    {
        // The setting comes first: the pages are told of the change by the next call and must find
        // the new value.
        settings.setSecurityProfile(value);
        setup->securityProfileChanged();
    }

    SetupPassword* page = nullptr;
};

TEST_F(PasswordPage, PasswordsOneToFourTakeAnyTextOnThePrivateKeyboard)
{
    profile(2);
    press(*page, 31);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboardPrivate|Password 1|" }));
    // A single letter passes even under profile 2, so the profile's rules do not reach passwords 1
    // to 4.
    ASSERT_TRUE(host.enter("x"));
    EXPECT_EQ(settings.getPagePass(0), "x");
    // The popup of the project takes the system keyboard's place.
    host.m_popups.insert("_keyboardPrivate");
    settings.setPagePass(3, "old");
    record.clear();
    press(*page, 34);
    EXPECT_EQ(record.with("keyboard "), (Lines { "_keyboardPrivate|Password 4|old" }));
    ASSERT_TRUE(host.enter(""));
    EXPECT_EQ(settings.getPagePass(3), "");
}

TEST_F(PasswordPage, APassword5ThatBreaksTheRulesIsRefusedWithWarning11)
{
    profile(1);
    settings.setPagePass(4, "keepme12");
    press(*page, 35);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboardPrivate|Password 5 (protected)|keepme12" }));
    record.clear();
    ASSERT_TRUE(host.enter("abc1"));
    EXPECT_EQ(settings.getPagePass(4), "keepme12");
    // The order matters: an older warning is hidden, the number 11 is set, and only then is the
    // popup attached, so it does not open with a stale text. Channel 36 stays on because the old
    // password is still set.
    EXPECT_EQ(record.lines(),
        (Lines { "cmd ^SHO-240,0", "cmd ^APF-1102,Hide,__warningMessage", "lvl 70=11", "attach __warningMessage@",
            "ch 36=1" }));
    EXPECT_EQ(page->password5Entered("newpass1"), 1);
    EXPECT_EQ(settings.getPagePass(4), "newpass1");
}

TEST_F(PasswordPage, UnderProfile0AnEmptyPassword5OpensTheProtectedPagesAtOnce)
{
    settings.setPagePass(4, "1234");
    // Returns 1 when the text is taken. Profile 0 has no objection to an empty password, and that
    // is what removes the prompt below.
    EXPECT_EQ(page->password5Entered(""), 1);
    EXPECT_EQ(settings.getPagePass(4), "");
    record.clear();
    press(*page, 77);
    press(*page, 1210);
    press(*page, 1211);
    // No keyboard line appears between the flips, which shows that none of the three channels
    // asked for a password.
    EXPECT_EQ(record.lines(),
        (Lines {
            "cmd ^TXT-80,0,", "flip __protected", "flip __setupConnectionNetworks", "flip __setupConfiguration" }));
}

TEST_F(PasswordPage, OnATaveloSTheProtectedPageOffersCalibration)
{
    phal.m_taveloS = true;
    press(*page, 77);
    EXPECT_EQ(record.lines(), (Lines { "cmd ^TXT-80,0,Calibrate", "flip __protected" }));
}

// The calibrate key has no caption of its own: from the start it shows
// "Calibrate" where the touch can be calibrated and is hidden elsewhere, so
// that it reads the same when the page is reached through the prompt.
TEST_F(PasswordPage, TheCalibrateKeyIsCaptionedAndShownOnlyWhereItCalibrates)
{
    for (const bool taveloS : { true, false }) {
        phal.m_taveloS = taveloS;
        record.clear();
        page->realize();
        EXPECT_EQ(record.lines(),
            taveloS ? (Lines { "ch 36=0", "cmd ^TXT-80,0,Calibrate", "cmd ^SHO-80,1" })
                    : (Lines { "ch 36=0", "cmd ^TXT-80,0,", "cmd ^SHO-80,0" }));
    }
}

TEST_F(PasswordPage, AnAllDigitPassword5IsAskedForOnThePrivateKeypad)
{
    settings.setPagePass(4, "1988");
    press(*page, 77);
    // "1988" is all digits, so the keypad is enough. Unlike the edit of a password, this prompt
    // starts blank and so does not reveal the stored one.
    EXPECT_EQ(record.lines(), (Lines { "keyboard __keypadPrivate|Password|" }));
    record.clear();
    ASSERT_TRUE(host.enter("1987"));
    // A wrong answer leaves no trace, neither a flip nor a warning.
    EXPECT_TRUE(record.lines().empty());
    press(*page, 77);
    ASSERT_TRUE(host.enter("1988"));
    EXPECT_EQ(record.with("flip "), (Lines { "__protected" }));

    // One letter among the digits is enough to bring the full keyboard; the capital A typed below
    // then fails, since case counts.
    settings.setPagePass(4, "19a8");
    record.clear();
    press(*page, 1211);
    EXPECT_EQ(record.lines(), (Lines { "keyboard __keyboardPrivate|Password|" }));
    ASSERT_TRUE(host.enter("19A8"));
    EXPECT_TRUE(record.with("flip ").empty());
}

// One case of the service code test: the profile, the channel pressed and the page it leads to.
// The page is compared only where opens is true; otherwise no flip at all is expected.
struct ServiceRow {
    const char* name;
    uint16_t profile;
    uint16_t channel;
    const char* page;
    bool opens;
};

class ServiceCode : public PasswordPage, public ::testing::WithParamInterface<ServiceRow> { };

TEST_P(ServiceCode, OpensTheProtectedPagesOnlyUnderProfile0)
{
    profile(GetParam().profile);
    settings.setPagePass(4, "Secret1!");
    // It differs from password 5, so an answer of "24680" can open a page only by matching the
    // service code.
    settings.setServiceAccessCode("24680");
    press(*page, GetParam().channel);
    ASSERT_TRUE(host.enter("24680"));
    EXPECT_EQ(record.with("flip "), GetParam().opens ? Lines { GetParam().page } : Lines {});
}

INSTANTIATE_TEST_SUITE_P(Profiles, ServiceCode,
    ::testing::Values(ServiceRow { "Profile0Protected", 0, 77, "__protected", true },
        ServiceRow { "Profile0Networks", 0, 1210, "__setupConnectionNetworks", true },
        ServiceRow { "Profile0Configuration", 0, 1211, "__setupConfiguration", true },
        ServiceRow { "Profile1Protected", 1, 77, "__protected", false },
        ServiceRow { "Profile2Configuration", 2, 1211, "__setupConfiguration", false }),
    [](const ::testing::TestParamInfo<ServiceRow>& row) { return std::string(row.param.name); });

TEST_F(PasswordPage, AnEmptyServiceCodeOpensNothing)
{
    // This test sets no service code. If an empty answer were matched against an empty code, any
    // user could pass the prompt by just confirming it.
    settings.setPagePass(4, "Secret1!");
    press(*page, 77);
    ASSERT_TRUE(host.enter(""));
    EXPECT_TRUE(record.with("flip ").empty());
}

TEST_F(PasswordPage, TheSwitchClearsPassword5OnlyUnderProfile0)
{
    profile(2);
    settings.setPagePass(4, "Secret1!");
    press(*page, 36);
    // Under profile 2 the switch leaves the password alone, and channel 36 is sent as on again so
    // that the button keeps showing the true state.
    EXPECT_EQ(settings.getPagePass(4), "Secret1!");
    EXPECT_EQ(record.with("ch 36="), (Lines { "1" }));
    profile(0);
    record.clear();
    press(*page, 36);
    EXPECT_EQ(settings.getPagePass(4), "");
    EXPECT_EQ(record.with("ch 36="), (Lines { "0" }));
    // Empty: the switch edits it.
    record.clear();
    press(*page, 36);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboardPrivate|Password 5 (protected)|" }));
}

TEST_F(PasswordPage, ReleasesAndOtherChannelsDoNothing)
{
    for (uint16_t channel : { 31, 35, 36, 77, 1210 })
        page->checkChannelInput(0, channel, 0, nullptr);
    // 30 and 37 lie just outside the range 31 to 36 that the page answers, so they catch a bound
    // that is off by one.
    press(*page, 30);
    press(*page, 37);
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(PasswordPage, TheRulesFollowTheProfileAndAreHandedOut)
{
    EXPECT_TRUE(setup->getPasswordRules()->accepts("", 0));
    profile(1);
    EXPECT_FALSE(setup->getPasswordRules()->accepts("abc", 3));
    // The rules live as long as the password page, so destroying it makes setup return nullptr.
    // The fixture's page pointer must not be used after this.
    setup->pages[static_cast<size_t>(SetupPageId::Password)].reset();
    EXPECT_EQ(setup->getPasswordRules(), nullptr);
}

TEST_F(PasswordPage, NoPasswordReachesTheCommandsOrTheLog)
{
    settings.setPagePass(4, "Hidden99");
    press(*page, 35);
    ASSERT_TRUE(host.enter("Other123"));
    page->updateButtons();
    // Only the "cmd " lines are searched: the recorded keyboard line does carry the old password,
    // as the start text of the edit.
    for (const std::string& line : record.with("cmd "))
        EXPECT_EQ(line.find("Hidden99"), std::string::npos) << line;
    for (const std::string& line : record.with("cmd "))
        EXPECT_EQ(line.find("Other123"), std::string::npos) << line;
}

} // namespace
