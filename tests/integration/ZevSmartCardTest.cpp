// zev with the smart-card readers switched on in its settings: pcscd with a
// virtual reader and the virtual PIV card of tests/peers/smartcard in it;
// the smart-card page switches its reader service on as the setting says at
// start-up (the service request recorded under the system root) and logs
// the reader, the card's holder identifier and its removal. When the daemon
// stops, its reader goes: the page is told and the master hears it. The page
// owns the service: when the program ends, the page stops it.
#include "ZevLinkSupport.h"
#include "ZevPanelTest.h"
#include "support/PcscPeers.h"

#include <csignal>

namespace {

class ZevSmartCard : public ZevPanelTest {
protected:
    void switchReadersOn()
    {
        std::string settings = sysroot.read(c_settingsFile);
        setLocalKey(settings, "smartCardEnable", "1");
        sysroot.write(c_settingsFile, settings);
    }
    bool waitOutput(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output().find(text) == std::string::npos) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
};

// The readers' switch and, inside its frame, the reader's name on
// "__setupSmartCard" (800x480).
constexpr ZevPanelTest::Area c_readersSwitch { 232, 100, 176, 44 };
constexpr ZevPanelTest::Area c_readerText { 240, 180, 400, 24 };

TEST_F(ZevSmartCard, ReadersStartAndLogWhatTheyFind)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    pcsctest::runFolder();
    pcsctest::Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    switchReadersOn();

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("ProgramSmartCardService::enable smart-card readers on", testDeadlineMs(20000))) << output();
    EXPECT_TRUE(waitOutput("SmartCardHandler State Machine: Reader Name= Virtual PCD 00 00,", testDeadlineMs(20000)))
        << output();
    {
        pcsctest::Card card(VICC, daemon.port(), "whole", "53083019D4E739DA739C");
        EXPECT_TRUE(waitOutput("<<<< cStateCardFound >>>>", testDeadlineMs(20000))) << output();
    }
    EXPECT_TRUE(waitOutput("SmartCardHandler: Card has been removed.", testDeadlineMs(20000))) << output();
    const std::string record = sysroot.read("/var/log/hostActions.log");
    EXPECT_NE(record.find("/etc/rc.d/init.d/pcscd start"), std::string::npos) << record;
}

TEST_F(ZevSmartCard, AReaderThatGoesIsReportedAndClearedFromThePage)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    pcsctest::runFolder();
    auto daemon = std::make_unique<pcsctest::Pcscd>();
    ASSERT_TRUE(daemon->ready());
    switchReadersOn();

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput(
        "SetupEventHandler::event, cSmartCardReaderInsert, reader name=Virtual PCD 00 00", testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(waitCustomEvent(711, 1, testDeadlineMs(20000))) << output();
    pcsctest::Card card(VICC, daemon->port(), "whole", "53083019D4E739DA739C");
    EXPECT_TRUE(waitCustomEvent(710, 1, testDeadlineMs(20000))) << output();

    // The reader goes with its daemon, the card in it first.
    daemon.reset();
    EXPECT_TRUE(waitOutput("SetupEventHandler::event, cSmartCardRemove", testDeadlineMs(20000))) << output();
    EXPECT_TRUE(waitOutput("SetupEventHandler::event, cSmartCardReaderRemove", testDeadlineMs(20000))) << output();
    EXPECT_TRUE(waitOutput("SetupSmartCard::setReaderStatus no reader: its text cleared", testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(waitCustomEvent(711, 0, testDeadlineMs(20000))) << output();
    const std::string log = output();
    EXPECT_LT(log.find("SetupEventHandler::event, cSmartCardRemove"),
        log.find("SetupEventHandler::event, cSmartCardReaderRemove"));
}

TEST_F(ZevSmartCard, ThePageStopsItsReadersWhenTheProgramEnds)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    pcsctest::runFolder();
    pcsctest::Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    switchReadersOn();

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    ASSERT_TRUE(waitOutput("SetupEventHandler::event, cSmartCardReaderInsert", testDeadlineMs(20000))) << output();
    EXPECT_EQ(sysroot.read("/var/log/hostActions.log").find("/etc/rc.d/init.d/pcscd stop"), std::string::npos);

    zev->signal(SIGTERM);
    EXPECT_NE(zev->wait(std::chrono::milliseconds(testDeadlineMs(20000))), -1) << output();
    deadline.watch(0);
    const std::string log = output();
    EXPECT_NE(log.find("ProgramSmartCardService::enable smart-card readers off"), std::string::npos) << log;
    EXPECT_NE(log.find("SmartCardHandle::run loop finished."), std::string::npos) << log;
    // The reader the page showed is cleared by the service's stop.
    EXPECT_NE(log.find("SetupSmartCard::setReaderStatus no reader: its text cleared"), std::string::npos) << log;
    const std::string record = sysroot.read("/var/log/hostActions.log");
    EXPECT_LT(record.find("/etc/rc.d/init.d/pcscd start"), record.find("/etc/rc.d/init.d/pcscd stop")) << record;
}

TEST_F(ZevSmartCard, ReadersSwitchedOffStayOff)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("ProgramSmartCardService::enable smart-card readers off", testDeadlineMs(20000)))
        << output();
    EXPECT_EQ(output().find("SmartCardHandler CTOR entry.."), std::string::npos) << output();
    EXPECT_EQ(sysroot.read("/var/log/hostActions.log").find("/etc/rc.d/init.d/pcscd start"), std::string::npos);
}

// The page shows the reader the service found; its switch stops the
// readers (the reader's text cleared) and starts them again.
TEST_F(ZevSmartCard, ThePageShowsTheReaderAndItsSwitchStopsAndStartsTheReaders)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    pcsctest::runFolder();
    pcsctest::Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    switchReadersOn();

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    ASSERT_TRUE(waitCustomEvent(711, 1, testDeadlineMs(20000))) << output();
    ASSERT_TRUE(
        flipShowing("__setupSmartCard", sysroot.path("/tmp/smartcard.png"), c_readerText, testDeadlineMs(30000)))
        << output();

    press(c_readersSwitch);
    EXPECT_TRUE(waitOutput("ProgramSmartCardService::enable smart-card readers off", testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(steadyShowing(sysroot.path("/tmp/smartcard-off.png"), c_readerText, false, testDeadlineMs(30000)))
        << output();

    press(c_readersSwitch);
    // A fresh reader service finds the reader again.
    EXPECT_TRUE(steadyShowing(sysroot.path("/tmp/smartcard-on.png"), c_readerText, true, testDeadlineMs(30000)))
        << output();
    // The daemon's requests go to the system-call proxy without waiting.
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    std::string record;
    auto restarted = [&] {
        record = sysroot.read("/var/log/hostActions.log");
        const size_t stop = record.find("/etc/rc.d/init.d/pcscd stop");
        return stop != std::string::npos && record.find("/etc/rc.d/init.d/pcscd start", stop) != std::string::npos;
    };
    while (!restarted() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(restarted()) << record;
}

} // namespace
