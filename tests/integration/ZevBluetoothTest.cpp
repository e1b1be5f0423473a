// zev's Bluetooth manager at start-up: with a controller under the system
// root and the BlueZ stand-in on the private bus there, zev finds the
// stand-in's adapter, registers its agent and lists the adapter's devices;
// without a controller it logs that the platform has none. The Bluetooth
// setup pages drive it: the known devices listed, a search, a found device
// selected and paired with the PIN keypad opened on the product's default
// PIN; a headset's call buttons reach the master as custom event 790.
#include "ZevLinkSupport.h"
#include "ZevPanelTest.h"
#include "support/BluezPeers.h"
#include "support/NumberInText.h"

namespace {

class ZevBluetooth : public ZevPanelTest {
protected:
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
    // The area once it has settled (two pictures in a row agree) and, when
    // before is given, differs from it: a page is on screen and takes touches
    // only once its flip has drawn it.
    std::vector<GfRgb> settled(const Area& area, const std::vector<GfRgb>& before, int ms)
    {
        return steady(
            std::chrono::milliseconds(200), ms, [&] { return shootArea(sysroot.path("/tmp/bt.png"), area); },
            [&](const std::vector<GfRgb>& pixels) { return before.empty() || pixels != before; });
    }
    // A controller under the system root, the private bus and the stand-in
    // with adapter hci0 holding this device.
    void startBluez(const std::string& device)
    {
        sysroot.write("/sys/class/bluetooth/hci0/address", "00:11:22:33:44:55\n");
        bus = std::make_unique<bttest::PrivateBus>(sysroot);
        ASSERT_TRUE(bus->ready());
        bluez = std::make_unique<bttest::MockBluez>(*bus);
        ASSERT_TRUE(bluez->ready());
        ASSERT_TRUE(bluez->command("adapter hci0"));
        ASSERT_TRUE(bluez->command("device hci0 " + device));
    }

    std::unique_ptr<bttest::PrivateBus> bus;
    std::unique_ptr<bttest::MockBluez> bluez;
};

// "__setupConnectionNetworksBluetooth": "Search"; the device-search page:
// its first row and "Pair"; "OK" of the keypad popup (left 250, top 44).
constexpr ZevPanelTest::Area c_search { 24, 380, 176, 44 };
constexpr ZevPanelTest::Area c_foundRow0 { 24, 106, 380, 28 };
constexpr ZevPanelTest::Area c_pair { 408, 412, 176, 44 };
constexpr ZevPanelTest::Area c_keypadOk { 452, 322, 84, 50 };
constexpr const char* c_keyboard = "00:0B:00:00:00:02";

TEST_F(ZevBluetooth, StartsTheManagerAndFindsTheAdapter)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startBluez("00:0A:00:00:00:01 input-keyboard Keys paired connected"));

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("ProgramBtManager::make Bluetooth manager for the page", testDeadlineMs(20000))) << output();
    EXPECT_TRUE(waitOutput("BtMachine::start()  -- Default Adapter Found: /org/bluez/hci0", testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(bluez->waitFor("CALL org.bluez.Adapter.RegisterAgent /org/bluez/hci0 /org/bluez/agent_", 20000))
        << bluez->output();
    EXPECT_TRUE(bluez->waitFor("DisplayYesNo", 20000)) << bluez->output();
    EXPECT_TRUE(bluez->waitFor("CALL org.bluez.Device.GetProperties 00:0A:00:00:00:01", 20000)) << bluez->output();
    EXPECT_TRUE(bluez->waitFor("CALL org.bluez.Adapter.SetProperty /org/bluez/hci0 Powered", 20000)) << bluez->output();

    // The adapter going is followed too.
    ASSERT_TRUE(bluez->command("remove-adapter hci0"));
    EXPECT_TRUE(waitOutput("BtMachine::adapterChange()  -- Present: 0", testDeadlineMs(20000))) << output();
}

TEST_F(ZevBluetooth, WithoutAControllerLogsThatThereIsNone)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("ProgramBtManager::make the platform has no Bluetooth", testDeadlineMs(20000))) << output();
    EXPECT_EQ(output().find("BtMachine::start()"), std::string::npos);
}

TEST_F(ZevBluetooth, WithAControllerButNoDaemonLogsIt)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    sysroot.write("/sys/class/bluetooth/hci0/address", "00:11:22:33:44:55\n");
    bttest::PrivateBus bus(sysroot);
    ASSERT_TRUE(bus.ready());
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(
        waitOutput("BtMachine::start()  -- No Adapter found or Bluez service not running", testDeadlineMs(20000)))
        << output();
}

TEST_F(ZevBluetooth, ThePageListsSearchesAndPairsWithTheDefaultPin)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    ASSERT_NO_FATAL_FAILURE(startBluez("00:0A:00:00:00:01 input-keyboard Keys paired connected"));

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    // The known device is the first row of the page's table.
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    EXPECT_TRUE(waitOutput("ScanElementBt::updateScreen populating row 0", testDeadlineMs(20000))) << output();
    const std::vector<GfRgb> home = settled(c_search, {}, testDeadlineMs(30000));
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-__setupConnectionNetworksBluetooth");
    ASSERT_FALSE(settled(c_search, home, testDeadlineMs(30000)).empty()) << "the Bluetooth page did not come\n"
                                                                         << output();
    const std::vector<GfRgb> known = settled(c_pair, {}, testDeadlineMs(30000));
    ASSERT_FALSE(known.empty()) << output();

    // A search: the list starts empty and takes what the adapter finds.
    const size_t rows = outputCount("ScanElementBt::updateScreen populating row 0");
    press(c_search);
    EXPECT_TRUE(bluez->waitFor("CALL org.bluez.Adapter.StartDiscovery /org/bluez/hci0", 20000)) << bluez->output();
    ASSERT_TRUE(
        waitOutput("Panel::flipToPage to=[__setupConnectionNetworksBluetoothDeviceSearch]", testDeadlineMs(20000)))
        << output();
    // "Pair" stands disabled until a device is selected.
    const std::vector<GfRgb> noPair = settled(c_pair, known, testDeadlineMs(30000));
    ASSERT_FALSE(noPair.empty()) << "the device-search page did not come\n" << output();
    ASSERT_TRUE(bluez->command(std::string("found hci0 ") + c_keyboard + " input-keyboard Board"));
    ASSERT_TRUE(waitOutputCount("ScanElementBt::updateScreen populating row 0", rows + 1, testDeadlineMs(20000)))
        << output();

    press(c_foundRow0);
    ASSERT_TRUE(waitOutput(">>>> SiteSurveyBt::updateScreen - row selected: 0, channel: 1155", testDeadlineMs(20000)))
        << output();
    // A disabled button takes no touch: "Pair" is pressed once it is drawn enabled.
    ASSERT_FALSE(settled(c_pair, noPair, testDeadlineMs(30000)).empty()) << "Pair was not enabled\n" << output();
    press(c_pair);
    EXPECT_TRUE(waitOutput(std::string(">>>> SetupBluetooth::checkChannelInput: pairDeviceAndConnect: ") + c_keyboard,
        testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(bluez->waitFor("CALL org.bluez.Adapter.StopDiscovery /org/bluez/hci0", 20000)) << bluez->output();
    EXPECT_TRUE(bluez->waitFor(
        std::string("CALL org.bluez.Adapter.CreatePairedDevice ") + c_keyboard + " /org/bluez/agent_", 20000))
        << bluez->output();

    // BlueZ asks for the PIN: the keypad opens on the product's default PIN,
    // and "OK" hands it to the daemon.
    // Touches reach the keypad once its show effect has put it on screen.
    const size_t keypads = outputCount("PopupView::setOnScreen(1) __keypad");
    ASSERT_TRUE(bluez->command(std::string("pin ") + c_keyboard));
    ASSERT_TRUE(waitOutput(">>>> SetupBluetooth: Popup Keypad for new PIN.", testDeadlineMs(20000))) << output();
    ASSERT_TRUE(waitOutputCount("PopupView::setOnScreen(1) __keypad", keypads + 1, testDeadlineMs(20000))) << output();
    press(c_keypadOk);
    EXPECT_TRUE(bluez->waitFor(std::string("AGENT RequestPinCode ") + c_keyboard + " ok 9482", 40000))
        << bluez->output() << output();
    EXPECT_FALSE(containsNumber(output(), "9482")) << "the PIN is never logged";

    // Paired: connected and trusted.
    ASSERT_TRUE(bluez->command(std::string("prop ") + c_keyboard + " org.bluez.Device Paired bool true"));
    EXPECT_TRUE(bluez->waitFor(std::string("CALL org.bluez.Input.Connect ") + c_keyboard, 20000)) << bluez->output();
    EXPECT_TRUE(bluez->waitFor(std::string("CALL org.bluez.Device.SetProperty ") + c_keyboard + " Trusted True", 20000))
        << bluez->output();

    // The adapter going clears the page.
    ASSERT_TRUE(bluez->command("remove-adapter hci0"));
    EXPECT_TRUE(waitOutput("BtMachine::adapterChange()  Calling SetupBluetooth::controlsChange", testDeadlineMs(20000)))
        << output();
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(30000))), 0) << output();
}

// A connected headset is the sound device in use (the setting chooses it):
// its answer and redial buttons reach the master as custom event 790 with
// the values 1 and 4.
TEST_F(ZevBluetooth, HeadsetButtonsReachTheMasterAsEvent790)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startBluez("00:0C:00:00:00:03 audio-card Phones paired connected"));
    std::string settings = sysroot.read(c_settingsFile);
    setLocalKey(settings, "audioSelect", "3");
    sysroot.write(c_settingsFile, settings);

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    ASSERT_TRUE(waitOutput("SoundManager::addAudioDev added device with type=3", testDeadlineMs(20000))) << output();
    ASSERT_TRUE(bluez->command("ag CallAnswer"));
    EXPECT_TRUE(waitCustomEvent(790, 1, testDeadlineMs(20000))) << output();
    ASSERT_TRUE(bluez->command("ag LastNumRedialReq"));
    EXPECT_TRUE(waitCustomEvent(790, 4, testDeadlineMs(20000))) << output();
    ASSERT_TRUE(bluez->command("ag CallTerminated"));
    EXPECT_TRUE(waitCustomEvent(790, 2, testDeadlineMs(20000))) << output();
}

} // namespace
