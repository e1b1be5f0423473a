/*
 * Tests the web control page by pressing its channels and entering text, then comparing the stored
 * settings, the displayed texts, the channel feedback and the server states sent over the link. A
 * subclass of the page lets a test decide which networks exist, and a router on the link's port
 * plays the master and keeps the states it receives. The password page is installed as well, for
 * the tests that change the security profile through the setup instead of the web page.
 */
#include "setup/SetupWeb.h"

#include "SetupPageTest.h"
#include "event/CommunicationDispatcher.h"
#include "event/Router.h"
#include "setup/SetupPassword.h"

#include <cstdio>

namespace {

// Replaces the two network queries with plain fields. They are read at each call, so a test can
// change them before realize() or updateScreen(). The default is a wired network only.
class NetworkWeb : public SetupWeb {
public:
    using SetupWeb::SetupWeb;
    bool m_wired = true;
    bool m_wireless = false;

protected:
    bool hasWiredNetwork() override { return m_wired; }
    bool hasWirelessNetwork() override { return m_wireless; }
};

class WebLink : public Router {
public:
    int miscCommunication(int request, void* data, const char*) override
    {
        // Keeps only server state requests that carry data. The value is copied out at once, so
        // nothing here depends on how long the sender's data lives.
        if (request == CommunicationDispatcher::SetRfbServerState && data)
            m_states.push_back(*static_cast<const int*>(data));
        return 0;
    }
    std::vector<int> m_states;
};

// The base SetUp() has to run first, because the pages are built from its setup and settings. The
// router is registered before the web page exists, so no report of the page can be missed.
class WebPage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        link.registerRouter(&master, CommunicationDispatcher::c_linkPort);
        install(SetupPageId::Password, std::make_unique<SetupPassword>(*setup, settings));
        page = &install(SetupPageId::Web, std::make_unique<NetworkWeb>(*setup, settings, link));
    }
    void TearDown() override
    {
        // The pages go down while the link still has its router. The router is then removed from
        // the same port, before both members are destroyed.
        SetupPageTest::TearDown();
        link.unregisterRouter(&master, CommunicationDispatcher::c_linkPort);
    }

    CommunicationDispatcher link;
    WebLink master;
    // Not owned: install() took the page over and returned a reference to it.
    NetworkWeb* page = nullptr;
};

// The state list must hold exactly one 0, so switching the server off is reported once. The direct
// setWebEnable(1) before it is not reported.
TEST_F(WebPage, ASecureProfileReportsTheServerOffToTheMaster)
{
    settings.setWebEnable(1);
    setup->checkChannelInput(0, 1134, 1, nullptr);
    setup->checkChannelInput(0, 1136, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::webEnable), 0);
    EXPECT_EQ(master.m_states, (std::vector<int> { 0 }));
    EXPECT_EQ(record.with("ch 330="), (Lines { "0" }));
}

// One decrease brings a fresh setting to index 0. Each pass compares the text and then steps up,
// so the step of the last pass happens at index 9 and must leave it there. Holding 337 then goes
// all the way down and stops at 0, with feedback only for the press and the release.
TEST_F(WebPage, TheTimeoutStepsThroughItsTableAndStopsAtTheEnds)
{
    const char* shown[] = { "Off", "3 m", "5 m", "10 m", "15 m", "30 m", "1 h", "2 h", "3 h", "4 h" };
    settings.decWebMaxTimeout();
    for (int index = 0; index <= 9; ++index) {
        page->updateScreen();
        EXPECT_EQ(text(267), shown[index]) << index;
        page->checkRepeatKey(336);
    }
    EXPECT_EQ(settings.get(&LocalRecord::webMaxTimeout), 9);
    page->checkChannelInput(0, 337, 1, nullptr);
    run(5000);
    page->checkChannelInput(0, 337, 0, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::webMaxTimeout), 0);
    EXPECT_EQ(text(267), "Off");
    EXPECT_EQ(record.with("ch 337="), (Lines { "1", "0" }));
}

TEST_F(WebPage, TheMaximumConnectionsCycle)
{
    // Starting at 4, the highest count, makes the first press show the wrap to 1.
    while (settings.get(&LocalRecord::webMaxConnect) != 4)
        settings.cycleWebMaxConnect();
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        press(*page, 338);
        seen.push_back(settings.get(&LocalRecord::webMaxConnect));
    }
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3, 4, 1 }));
    EXPECT_EQ(text(264), "1");
    EXPECT_EQ(record.count("ch 338=1"), 5u);
    EXPECT_EQ(record.count("ch 338=0"), 0u);
}

struct PortRow {
    const char* name;
    const char* entered;
    int stored;
};

class WebPort : public WebPage, public ::testing::WithParamInterface<PortRow> { };

// An entry that is refused leaves 5900 in place and the text shows it again. The server state is
// reported once in each row, for a refused entry as well.
TEST_P(WebPort, IsTakenBelow65536)
{
    settings.setWebPort(5900);
    press(*page, 332);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keypad|Web Port Number|5900" }));
    ASSERT_TRUE(host.enter(GetParam().entered));
    EXPECT_EQ(settings.get(&LocalRecord::webPort), GetParam().stored);
    EXPECT_EQ(text(262), std::to_string(GetParam().stored));
    EXPECT_EQ(master.m_states.size(), 1u);
}

// 65535 is the highest port taken. The twenty-digit number must be refused and not wrap into
// range, -1 is refused too, and an empty entry stores 0.
INSTANTIATE_TEST_SUITE_P(Entries, WebPort,
    ::testing::Values(PortRow { "Eighty", "80", 80 }, PortRow { "Highest", "65535", 65535 },
        PortRow { "TooHigh", "65536", 5900 }, PortRow { "Huge", "99999999999999999999", 5900 },
        PortRow { "Empty", "", 0 }, PortRow { "Negative", "-1", 5900 }),
    [](const ::testing::TestParamInfo<PortRow>& row) { return std::string(row.param.name); });

// Blanks and tabs are cut at both ends. The expected name goes through cleanWebName(), so the test
// does not depend on how that function treats the inner space. An entry of white space alone
// stores an empty name.
TEST_F(WebPage, TheNameIsTrimmed)
{
    press(*page, 334);
    ASSERT_TRUE(host.enter("  panel one \t"));
    EXPECT_EQ(settings.get(&LocalRecord::webName), LocalInfo::cleanWebName("panel one"));
    press(*page, 334);
    ASSERT_TRUE(host.enter(" \t\r\n "));
    EXPECT_EQ(settings.get(&LocalRecord::webName), "");
}

// The display does not give the length away: five characters show as six stars. Under security
// profile 2 "view2" is refused with 0, the old password stays, and level 70 is sent as 11. The
// closing loop checks that no panel command contains the stored password.
TEST_F(WebPage, ThePasswordShowsOnlyAsStarsAndFollowsTheRules)
{
    page->updateScreen();
    EXPECT_EQ(text(261), "(None)");
    press(*page, 331);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboardPrivate|Web Password|" }));
    ASSERT_TRUE(host.enter("view1"));
    EXPECT_EQ(settings.get(&LocalRecord::webPassword), "view1");
    EXPECT_EQ(text(261), "******");
    settings.setSecurityProfile(2);
    setup->securityProfileChanged();
    EXPECT_EQ(page->passwordEntered("view2"), 0);
    EXPECT_EQ(settings.get(&LocalRecord::webPassword), "view1");
    EXPECT_EQ(record.count("lvl 70=11"), 1u);
    for (const std::string& line : record.with("cmd "))
        EXPECT_EQ(line.find("view1"), std::string::npos) << line;
}

// The page and the setup's API feed the same count, so repeating 1 through the API sends nothing.
// The channel is on while the count is above zero.
TEST_F(WebPage, TheViewerCountShowsOnChange)
{
    page->setCurrentConnect(1);
    EXPECT_EQ(text(263), "1");
    EXPECT_EQ(record.with("ch 333="), (Lines { "1" }));
    record.clear();
    setup->setupApiSetWebConnections(1);
    EXPECT_TRUE(record.lines().empty());
    setup->setupApiSetWebConnections(0);
    EXPECT_EQ(record.with("ch 333="), (Lines { "0" }));
}

TEST_F(WebPage, EnableTogglesAndIsReported)
{
    settings.setWebEnable(0);
    press(*page, 330);
    EXPECT_EQ(settings.get(&LocalRecord::webEnable), 1);
    press(*page, 330);
    EXPECT_EQ(settings.get(&LocalRecord::webEnable), 0);
    EXPECT_EQ(master.m_states, (std::vector<int> { 1, 0 }));
    EXPECT_EQ(record.with("ch 330="), (Lines { "1", "0" }));
}

// Channel 1135 leads to the same result as 1134 in the first test: control off, one report, and
// off as the last feedback.
TEST_F(WebPage, ASecureProfileSwitchesWebControlOffAndReportsIt)
{
    settings.setWebEnable(1);
    setup->checkChannelInput(0, 1135, 1, nullptr);
    setup->checkChannelInput(0, 1136, 1, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::webEnable), 0);
    EXPECT_EQ(master.m_states, (std::vector<int> { 0 }));
    EXPECT_EQ(record.with("ch 330=").back(), "0");
}

struct TypeRow {
    const char* name;
    bool wired;
    bool wireless;
    uint16_t stored;
    // The type expected after realize().
    uint16_t after;
    bool selectable;
    bool saved;
};

class WebType : public WebPage, public ::testing::WithParamInterface<TypeRow> { };

// Looks at what realize() does with a stored type that the present networks may not support: the
// type, whether the user can choose, and whether a correction reaches the file.
TEST_P(WebType, IsChosenByTheNetworksThere)
{
    const TypeRow& row = GetParam();
    page->m_wired = row.wired;
    page->m_wireless = row.wireless;
    settings.setWebType(row.stored);
    settings.updateLocalFile();
    ASSERT_FALSE(settings.isDirty());
    // With the settings clean and their file deleted, the file can only be back at the end if
    // realize() saved it.
    std::remove(sysroot.path("/opt/qel/local.leq").c_str());
    page->realize();
    EXPECT_EQ(settings.get(&LocalRecord::webType), row.after);
    EXPECT_EQ(page->isTypeSelectable(), row.selectable);
    EXPECT_EQ(record.count(std::string("cmd ^ENA-266,") + (row.selectable ? "1" : "0")), 1u);
    // A corrected type is saved at once.
    EXPECT_EQ(sysroot.exists("/opt/qel/local.leq"), row.saved);
}

// A correction follows the network that is there: wired alone turns 1 into 0, wireless alone turns
// 0 into 1. With neither, the type is kept and nothing is saved, and a choice is offered only in
// the first row.
INSTANTIATE_TEST_SUITE_P(Networks, WebType,
    ::testing::Values(TypeRow { "BothKeepAChoice", true, true, 1, 1, true, false },
        TypeRow { "BothWithABadType", true, true, 5, 1, false, true },
        TypeRow { "WiredOnlyResetsWireless", true, false, 1, 0, false, true },
        TypeRow { "WirelessOnly", false, true, 0, 1, false, true },
        TypeRow { "NeitherLeavesIt", false, false, 1, 1, false, false }),
    [](const ::testing::TestParamInfo<TypeRow>& row) { return std::string(row.param.name); });

// A type without a name shows as an empty text and does not index past the names. The next press
// brings it back into range at 0.
TEST_F(WebPage, ATypeAboveOneShowsEmptyAndCyclesBack)
{
    page->m_wireless = true;
    settings.setWebType(3);
    page->updateScreen();
    EXPECT_EQ(text(266), "");
    press(*page, 335);
    EXPECT_EQ(settings.get(&LocalRecord::webType), 0);
    EXPECT_EQ(text(266), "Wired");
}

} // namespace
