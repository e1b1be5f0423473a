/*
 * Tests the SIP settings page, which edits a copy of the settings and writes it back on save. The
 * fixture stores known values, realises the page and clears the record, so a test starts from a
 * page on show with nothing recorded. Edits come in through the host's keyboard, and the enable
 * states of the save and cancel buttons tell whether the copy differs from what is stored. A
 * recording user agent notes the stored SIP switch at each call, which exposes the order of
 * settings changes and agent calls.
 */
#include "setup/SetupSip.h"

#include "SetupPageTest.h"
#include "core/App.h"
#include "core/ISipUserAgent.h"

namespace {

// The user agent until the SIP subsystem provides one: what it was asked,
// and the settings it would have read.
class RecordingUserAgent : public ISipUserAgent {
public:
    // Holds the settings by reference and reads them at call time: "enabled=1" in a line means the
    // change had not been stored when that call came.
    explicit RecordingUserAgent(SetupRecord& record, LocalInfo& settings)
        : m_record(record)
        , m_settings(settings)
    {
    }
    void Disconnect() override
    {
        m_record.add("agent Disconnect enabled=" + std::to_string(m_settings.get(&LocalRecord::sipEnabled)));
    }
    void ConfigUpdate() override
    {
        m_record.add("agent ConfigUpdate enabled=" + std::to_string(m_settings.get(&LocalRecord::sipEnabled)));
    }

private:
    SetupRecord& m_record;
    LocalInfo& m_settings;
};

class SipPage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        settings.setSipEnabled(1);
        settings.setSipUserName("alice");
        settings.setSipPortNumber(5070);
        settings.setSipDTMFDuration(160);
        settings.setSipPassword("s3cret");
        agent = new RecordingUserAgent(record, settings);
        // The agent has to be in place before the page is built with the reference to it.
        App::getInstance()->setSipUserAgent(agent);
        page = &install(
            SetupPageId::Sip, std::make_unique<SetupSip>(*setup, settings, App::getInstance()->sipUserAgentRef()));
        page->realize();
        record.clear();
    }
    void TearDown() override
    {
        // The agent writes to this fixture's record and settings, so it is withdrawn before they
        // are taken down.
        App::getInstance()->setSipUserAgent(nullptr);
        SetupPageTest::TearDown();
    }
    // The last enable state sent for an address; -1 when none was.
    int enabled(uint32_t address) const
    {
        int last = -1;
        // The comma closes the number, so that address 42 would not match a command for 427.
        const std::string prefix = "^ENA-" + std::to_string(address) + ",";
        for (const std::string& line : record.with("cmd "))
            if (line.compare(0, prefix.size(), prefix) == 0)
                last = std::stoi(line.substr(prefix.size()));
        return last;
    }
    void release(uint16_t channel)
    {
        // Sends the press as well, since a finger's release follows one; tests of a lone press or
        // release call checkChannelInput() themselves.
        page->checkChannelInput(0, channel, 1, nullptr);
        page->checkChannelInput(0, channel, 0, nullptr);
    }

    RecordingUserAgent* agent = nullptr;
    SetupSip* page = nullptr;
};

TEST_F(SipPage, RealizeShowsTheStoredSettingsWithTheSecretHidden)
{
    record.clear();
    page->realize();
    EXPECT_EQ(enabled(427), 1);
    EXPECT_EQ(text(422), "alice");
    EXPECT_EQ(text(419), "5070");
    EXPECT_EQ(text(423), "******");
    EXPECT_EQ(record.with("ch 416="), (Lines { "1" }));
    // With no edits, 424 is disabled and 428 enabled; an edit turns both round.
    EXPECT_EQ(enabled(424), 0);
    EXPECT_EQ(enabled(428), 1);
    // Searches all output, not just the password field, for the stored password.
    for (const std::string& line : record.lines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(SipPage, WithoutSipTheButtonIsDisabledAndNothingShown)
{
    // Without SIP in the hardware, the disabled button must be the sole output: no stored value is
    // shown.
    phal.m_sip = false;
    record.clear();
    page->realize();
    EXPECT_EQ(record.lines(), (Lines { "cmd ^ENA-427,0" }));
}

struct PortRow {
    const char* name;
    const char* entered;
    const char* shown;
};

// Each row types one port into a page that starts at 5070. As this differs from the fallback 5060,
// a rejected entry cannot be mistaken for the old value being kept.
class SipPort : public SipPage, public ::testing::WithParamInterface<PortRow> { };

TEST_P(SipPort, OutsideTheRangeIs5060)
{
    release(419);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keypad|SIP Port Number|5070" }));
    ASSERT_TRUE(host.enter(GetParam().entered));
    EXPECT_EQ(text(419), GetParam().shown);
    // The entry changes the page's copy alone; the stored port waits for a save.
    EXPECT_EQ(settings.get(&LocalRecord::sipPortNumber), 5070);
}

// 1 and 65535 are the ends of the range and are kept; 0 and 65536 lie just outside. Empty and
// non-numeric entries fall back in the same way.
INSTANTIATE_TEST_SUITE_P(Entries, SipPort,
    ::testing::Values(PortRow { "Zero", "0", "5060" }, PortRow { "TooHigh", "65536", "5060" },
        PortRow { "Empty", "", "5060" }, PortRow { "Words", "sip", "5060" }, PortRow { "Highest", "65535", "65535" },
        PortRow { "One", "1", "1" }),
    [](const ::testing::TestParamInfo<PortRow>& row) { return std::string(row.param.name); });

TEST_F(SipPage, AnEditEnablesSaveAndCancelAndCancelRestores)
{
    release(422);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboard|SIP User Name|alice" }));
    ASSERT_TRUE(host.enter("bob"));
    EXPECT_EQ(text(422), "bob");
    EXPECT_EQ(enabled(424), 1);
    EXPECT_EQ(enabled(425), 1);
    EXPECT_EQ(enabled(428), 0);
    // The new name is on show but not yet stored, which is what lets cancel bring "alice" back.
    EXPECT_EQ(settings.get(&LocalRecord::sipUserName), "alice");
    press(*page, 425);
    EXPECT_EQ(text(422), "alice");
    EXPECT_EQ(enabled(424), 0);
    EXPECT_EQ(enabled(428), 1);
}

TEST_F(SipPage, KeyboardsOpenOnTheRelease)
{
    page->checkChannelInput(0, 418, 1, nullptr);
    EXPECT_TRUE(record.with("keyboard ").empty());
    page->checkChannelInput(0, 418, 0, nullptr);
    EXPECT_EQ(record.with("keyboard "), (Lines { "__keyboard|SIP Proxy Address|" }));
    release(423);
    // The keyboard is given the stored password, not the stars, so that an edit starts from the
    // real text.
    EXPECT_EQ(record.with("keyboard ").back(), "__keyboardPrivate|SIP Password|s3cret");
}

TEST_F(SipPage, ThePressAndTheReleaseOfSaveEachWriteTheSettingsAndUpdateTheAgent)
{
    release(420);
    ASSERT_TRUE(host.enter("stun.example.org"));
    record.clear();
    page->checkChannelInput(0, 424, 1, nullptr);
    // The press alone already saves; the release below does the whole save again and must leave
    // the same result.
    EXPECT_EQ(record.with("agent "), (Lines { "ConfigUpdate enabled=1" }));
    EXPECT_EQ(settings.get(&LocalRecord::sipSTUNAddress), "stun.example.org");
    page->checkChannelInput(0, 424, 0, nullptr);
    EXPECT_EQ(record.with("agent "), (Lines { "ConfigUpdate enabled=1", "ConfigUpdate enabled=1" }));
    EXPECT_EQ(settings.get(&LocalRecord::sipSTUNAddress), "stun.example.org");
    // A field that was not edited comes through the save unchanged.
    EXPECT_EQ(settings.get(&LocalRecord::sipDTMFDuration), 160);
    // Not dirty means the save went on to the file, which the next check reads.
    EXPECT_FALSE(settings.isDirty());
    EXPECT_NE(sysroot.read("/opt/qel/local.leq").find("stun.example.org"), std::string::npos);
    EXPECT_EQ(enabled(424), 0);
}

TEST_F(SipPage, SwitchingSipOffDisconnectsTheAgentBeforeTheSettingsChange)
{
    // Switching changes the page's copy and enables save; the agent hears nothing until then.
    press(*page, 416);
    EXPECT_EQ(record.with("ch 416="), (Lines { "0" }));
    EXPECT_EQ(enabled(424), 1);
    press(*page, 424);
    // The release saves again: SIP is off in the settings by then.
    EXPECT_EQ(
        record.with("agent "), (Lines { "Disconnect enabled=1", "ConfigUpdate enabled=0", "ConfigUpdate enabled=0" }));
    // Disconnect saw the switch still at 1, so it ran before the store. Turning SIP on again needs
    // no Disconnect, just the two updates.
    record.clear();
    press(*page, 416);
    press(*page, 424);
    EXPECT_EQ(record.with("agent "), (Lines { "ConfigUpdate enabled=1", "ConfigUpdate enabled=1" }));
}

TEST_F(SipPage, TheLeaveButtonsDropUnsavedEdits)
{
    release(421);
    ASSERT_TRUE(host.enter("example.org"));
    // The page reloads from the settings, where the domain is still empty, so a later save cannot
    // write the dropped edit.
    press(*page, 1071);
    EXPECT_EQ(text(421), "");
    EXPECT_EQ(settings.get(&LocalRecord::sipLocalDomain), "");
}

// Cancel and the leave buttons reload on the release as on the press.
TEST_F(SipPage, AReleaseOfCancelOrALeaveButtonReloads)
{
    // Each round types a new edit, because the round before has dropped its own. The channel is
    // sent as a release with no press before it.
    for (uint16_t channel : { 425, 71, 1071 }) {
        SCOPED_TRACE(channel);
        release(421);
        ASSERT_TRUE(host.enter("example.org"));
        EXPECT_EQ(text(421), "example.org");
        page->checkChannelInput(0, channel, 0, nullptr);
        EXPECT_EQ(text(421), "");
        EXPECT_EQ(enabled(424), 0);
    }
}

TEST_F(SipPage, TheReloadShowsSettingsChangedElsewhere)
{
    // Changed behind the page's back: its copy stays old until the reload, which also leaves save
    // disabled because nothing was edited.
    settings.setSipProxyAddress("proxy.example.org");
    setup->setupApiReloadSip();
    EXPECT_EQ(text(418), "proxy.example.org");
    EXPECT_EQ(enabled(424), 0);
}

TEST_F(SipPage, OtherChannelsSendNothing)
{
    press(*page, 417);
    press(*page, 426);
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(SipPage, AnEmptyPasswordShowsNone)
{
    release(423);
    // An empty password shows a text of its own in place of stars, even before it is saved.
    ASSERT_TRUE(host.enter(""));
    EXPECT_EQ(text(423), "(None)");
}

} // namespace
