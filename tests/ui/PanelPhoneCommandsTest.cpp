// The telephone event a "^PHN-DTMF," value names, and the SIP page reloaded
// after each "^PHN-SETUP-" word.
#include "ui/panel/PanelPhoneCommands.h"

#include "core/App.h"
#include "core/ISipUserAgent.h"
#include "core/SetupInterface.h"
#include "event/CommandData.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct DtmfRow {
    const char* name;
    const char* value;
    int event;
};

class PanelPhoneDtmf : public ::testing::TestWithParam<DtmfRow> { };

TEST_P(PanelPhoneDtmf, Event)
{
    EXPECT_EQ(PanelPhoneCommands::dtmfEvent(GetParam().value), GetParam().event);
}

// Digits give their own value, and the letters A to D give 12 to 15, so B is 12 + 1 = 13. A longer
// word counts by its first letter, as "Alpha" does, but ASTERISK is matched as a whole word first
// and gives 10 instead of 12.
INSTANTIATE_TEST_SUITE_P(Rows, PanelPhoneDtmf,
    ::testing::Values(DtmfRow { "Digit", "7", 7 }, DtmfRow { "Zero", "0", 0 }, DtmfRow { "Asterisk", "ASTERISK", 10 },
        DtmfRow { "Pound", "POUND", 11 }, DtmfRow { "Flash", "FLASH", 16 }, DtmfRow { "LetterB", "B", 13 },
        DtmfRow { "LetterD", "D", 15 }, DtmfRow { "WordStartingWithA", "Alpha", 12 }),
    [](const ::testing::TestParamInfo<DtmfRow>& i) { return i.param.name; });

class IntercomPhal : public FakePhal {
public:
    bool supportsSip() override { return true; }
    bool supportsIntercom() override { return true; }
};

// What the SIP page read when it reloaded: the proxy address and the SIP
// switch as stored then.
class ReloadingSetup : public SetupInterface {
public:
    explicit ReloadingSetup(std::vector<std::string>& into)
        : reloads(into)
    {
    }
    void showSetupPage() override { }
    // Reads the settings at the moment of the reload, so a command that reloaded before storing
    // would leave the old value in the record.
    void setupApiReloadSip() override
    {
        const LocalRecord s = LocalInfo::getInstance()->snapshot();
        reloads.push_back(std::string(s.sipProxyAddress.c_str()) + " " + std::to_string(s.sipEnabled));
    }
    // Refers to the fixture's list, so the records remain readable after App has dropped this
    // object.
    std::vector<std::string>& reloads;
};

struct SetupRow {
    const char* name;
    const char* keyword;
    const char* value;
    // One entry per reload, made of the proxy address, a space and the SIP switch; an empty list
    // means no reload happened.
    std::vector<std::string> reloads;
};

class PanelPhoneSetup : public SysRootTest, public ::testing::WithParamInterface<SetupRow> {
protected:
    void SetUp() override
    {
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        LocalInfo* settings = LocalInfo::getInstance();
        m_proxy = settings->snapshot().sipProxyAddress;
        m_enabled = settings->snapshot().sipEnabled;
        // Known starting values make each entry show what changed and what did not.
        settings->setSipProxyAddress(GfString("old.example.test"));
        settings->setSipEnabled(0);
        App::getInstance()->setSipUserAgent(new ISipUserAgent);
        App::getInstance()->setSetup(new ReloadingSetup(reloads));
    }
    void TearDown() override
    {
        // The fakes are unregistered before the settings and the platform go back, while the
        // fixture's members they use still exist.
        App::getInstance()->setSetup(nullptr);
        App::getInstance()->setSipUserAgent(nullptr);
        LocalInfo* settings = LocalInfo::getInstance();
        settings->setSipProxyAddress(m_proxy);
        settings->setSipEnabled(m_enabled);
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }
    void phone(const char* keyword, const char* value)
    {
        CommandData data;
        data.clear();
        data.id = PanelPhoneCommands::c_phone;
        CmdPhoneRecord& record = data.record<CmdPhoneRecord>();
        record.port = 1;
        // strncpy adds no terminator when the text fills the limit, so the copy stops one byte
        // short and the last byte stays as clear() left it.
        std::strncpy(record.keyword, keyword, CommandData::c_textSize - 1);
        std::strncpy(record.argument, value, CommandData::c_textSize - 1);
        // Each word used here must be accepted, including the unknown setup word.
        EXPECT_TRUE(PanelPhoneCommands(services).execute(data));
    }

    IntercomPhal phal;
    std::vector<std::string> reloads;
    // The telephone and the setup pages are the fakes registered with App.
    PanelServices services = panelServicesOf(*App::getInstance());

private:
    PHAL* m_previousPhal = nullptr;
    GfString m_proxy;
    uint16_t m_enabled = 0;
};

TEST_P(PanelPhoneSetup, TheSipPageReloadsWhatWasStored)
{
    phone(GetParam().keyword, GetParam().value);
    EXPECT_EQ(reloads, GetParam().reloads);
}

// Enable needs no value and changes only the switch, from 0 to 1. An unknown setup word stores
// nothing yet still reloads the page, while a word without the setup prefix causes no reload.
INSTANTIATE_TEST_SUITE_P(Rows, PanelPhoneSetup,
    ::testing::Values(SetupRow { "ProxyAddress", "SETUP-PROXYADDR", "sip.example.test", { "sip.example.test 0" } },
        SetupRow { "Enable", "SETUP-ENABLE", "", { "old.example.test 1" } },
        SetupRow { "UnknownWord", "SETUP-NOTHING", "x", { "old.example.test 0" } },
        SetupRow { "ACallWordReloadsNothing", "AUTOANSWER", "1", {} }),
    [](const ::testing::TestParamInfo<SetupRow>& i) { return i.param.name; });

} // namespace
