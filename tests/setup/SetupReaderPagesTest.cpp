// The NFC and smart-card switches and texts.
#include "SetupPageTest.h"
#include "event/NfcEvent.h"
#include "event/StringCommandDispatcher.h"
#include "setup/SetupEventHandler.h"
#include "setup/SetupNfc.h"
#include "setup/SetupSmartCard.h"

namespace {

// Keeps the requested reader states in call order, so a test can compare the whole sequence and
// not just the last state.
class NfcPhal : public PageTestPhal {
public:
    int nfcEnable(bool enable) override
    {
        m_calls.push_back(enable);
        return 0;
    }
    std::vector<bool> m_calls;
};

class RecordingCardService : public SmartCardService {
public:
    explicit RecordingCardService(SetupSmartCard& page, std::vector<std::string>& calls)
        : m_page(page)
        , m_calls(calls)
    {
    }
    // Switching off calls back into the page from inside enable(), so the page has to accept
    // status reports while its own call is still running. The same happens while the page is being
    // destroyed.
    void enable(bool on) override
    {
        m_calls.push_back(on ? "on" : "off");
        if (!on) {
            // False with a null text is the report for a card or reader that is gone; the page
            // then shows an empty text and channel 0.
            m_page.setCardStatus(false, nullptr);
            m_page.setReaderStatus(false, nullptr);
        }
    }

private:
    // The page owns the service that the factory returns, so this reference stays good for the
    // service's lifetime.
    SetupSmartCard& m_page;
    std::vector<std::string>& m_calls;
};

class ReaderPages : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        // Set before the pages are built, so that both the constructors and the later calls find
        // the recording layer.
        PHALKeeper::getInstance()->setPhal(&nfcPhal);
        nfc = &install(SetupPageId::Nfc, std::make_unique<SetupNfc>(*setup, settings));
        card = &install(SetupPageId::SmartCard,
            std::make_unique<SetupSmartCard>(
                *setup,
                [this](SetupSmartCard& page) { return std::make_unique<RecordingCardService>(page, serviceCalls); },
                settings));
    }

    NfcPhal nfcPhal;
    // Kept in the fixture and not in the service, because one test reads it after the page and its
    // service are gone.
    std::vector<std::string> serviceCalls;
    SetupNfc* nfc = nullptr;
    SetupSmartCard* card = nullptr;
};

TEST_F(ReaderPages, TheNfcSwitchTogglesTheSettingAndTheReader)
{
    settings.setNfcEnable(1);
    nfc->realize();
    EXPECT_EQ(nfcPhal.m_calls, (std::vector<bool> { true }));
    press(*nfc, 1145);
    EXPECT_EQ(settings.get(&LocalRecord::nfcEnable), 0);
    EXPECT_EQ(record.with("ch 1145=").back(), "0");
    press(*nfc, 1145);
    EXPECT_EQ(settings.get(&LocalRecord::nfcEnable), 1);
    // The first true comes from realize(), the next two entries from the presses: 1 to 0 sends
    // false, 0 to 1 sends true.
    EXPECT_EQ(nfcPhal.m_calls, (std::vector<bool> { true, false, true }));
    // Any value but 0 counts as on, so toggling 2 gives 0 and not some other number.
    settings.setNfcEnable(2);
    press(*nfc, 1145);
    EXPECT_EQ(settings.get(&LocalRecord::nfcEnable), 0);
    // A release by itself must not toggle; if it did, the setting would be 1 again.
    nfc->checkChannelInput(0, 1145, 0, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::nfcEnable), 0);
}

TEST_F(ReaderPages, ATagShowsAsDataOnly)
{
    nfc->setTagText("ISO 14443A Tag UID: 04A1B2C3");
    nfc->showTag();
    EXPECT_EQ(text(1145), "ISO 14443A Tag UID: 04A1B2C3");
    // The carriage return would end the text and start a command of its own. It becomes a space,
    // which with the space before it makes the two in the expected text.
    nfc->setTagText("FeliCa Tag Data: \r^SHO-1,0");
    nfc->showTag();
    EXPECT_EQ(text(1145), "FeliCa Tag Data:  ^SHO-1,0");
    EXPECT_EQ(record.count("cmd ^SHO-1,0"), 0u);
}

TEST_F(ReaderPages, ATagReadReachesThePageThroughTheEventHandler)
{
    settings.setNfcEnable(1);
    StringCommandDispatcher dispatcher;
    SetupEventHandler handler(
        *setup, settings, dispatcher, [] { return 1; }, EventHandler::Join::Later);
    const uint8_t uid[] = { 0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6 };
    // The value 2 comes out as the ISO 14443A label, and the seven bytes as fourteen upper-case
    // hex digits without separators.
    NfcEvent tag(Event::Nfc, 2, 0, uid, sizeof uid);
    handler.event(&tag);
    EXPECT_EQ(text(1145), "ISO 14443A Tag UID: 04A1B2C3D4E5F6");
}

TEST_F(ReaderPages, ATagFromTheEventHandlerIsKeptAndShown)
{
    // The call goes through the base type because the event handler knows the page by its common
    // operations alone.
    SetupPageManager& page = *nfc;
    page.showNfcTag("ISO 15693 Tag UID: E004");
    EXPECT_EQ(text(1145), "ISO 15693 Tag UID: E004");
    // The page shows it again at its next realise.
    record.clear();
    nfc->realize();
    EXPECT_EQ(text(1145), "ISO 15693 Tag UID: E004");
}

TEST_F(ReaderPages, ReaderAndCardReportsShowWithTheirChannels)
{
    card->setReaderStatus(true, "Virtual PCD 00 00");
    card->setCardStatus(true, "3B 8E 80 01");
    EXPECT_EQ(text(1279), "Virtual PCD 00 00");
    EXPECT_EQ(text(1276), "3B 8E 80 01");
    EXPECT_EQ(record.with("ch 1279=").back(), "1");
    EXPECT_EQ(record.with("ch 1276=").back(), "1");
    // A card can leave while its reader stays, so this report must not touch the reader's text.
    card->setCardStatus(false, nullptr);
    EXPECT_EQ(text(1276), "");
    EXPECT_EQ(text(1279), "Virtual PCD 00 00");
    EXPECT_EQ(record.with("ch 1276=").back(), "0");
}

TEST_F(ReaderPages, SwitchingTheSmartCardServiceOffClearsReaderAndCard)
{
    settings.setSmartCardEnable(1);
    card->realize();
    card->setReaderStatus(true, "Reader");
    card->setCardStatus(true, "Card");
    // realize() has sent "on" for the stored 1. This press sends "off", and the service's reports
    // from within that call empty both texts and channels.
    press(*card, 1275);
    EXPECT_EQ(serviceCalls, (std::vector<std::string> { "on", "off" }));
    EXPECT_EQ(settings.get(&LocalRecord::smartCardEnable), 0);
    EXPECT_EQ(text(1276), "");
    EXPECT_EQ(text(1279), "");
    EXPECT_EQ(record.with("ch 1276=").back(), "0");
    EXPECT_EQ(record.with("ch 1279=").back(), "0");
    EXPECT_EQ(record.with("ch 1275=").back(), "0");
    // A lone release adds no third call to the service.
    card->checkChannelInput(0, 1275, 0, nullptr);
    EXPECT_EQ(serviceCalls.size(), 2u);
}

TEST_F(ReaderPages, DestroyingTheSmartCardPageStopsTheService)
{
    // The page was never realised here, so "off" is sent on destruction even when the service was
    // not switched on before.
    setup->pages[static_cast<size_t>(SetupPageId::SmartCard)].reset();
    EXPECT_EQ(serviceCalls, (std::vector<std::string> { "off" }));
}

TEST_F(ReaderPages, WithoutAServiceTheSwitchIsKept)
{
    // The empty factory leaves the page without a service. The switch then still changes the
    // setting, 0 to 1, and the second press has to cope with having nothing to switch off.
    SetupSmartCard alone(*setup, {}, settings);
    settings.setSmartCardEnable(0);
    press(alone, 1275);
    EXPECT_EQ(settings.get(&LocalRecord::smartCardEnable), 1);
    press(alone, 1275);
    EXPECT_EQ(text(1279), "");
}

} // namespace
