/*
 * Drives the Bluetooth page between a recording host on one side and a recording manager on the
 * other. Key presses go into the page, its requests to the manager appear as "bt ..." lines, and
 * known devices come back through addDevice(). The PIN tests need two threads: one blocks in
 * requestPinFromUser() while the test's thread ends the wait with a typed PIN, an abort or a
 * timeout. The PIN is read only after that thread has been joined.
 */
#include "setup/SetupBluetooth.h"

#include "setup/PageFixture.h"
#include "setup/SiteSurveyBt.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

// The PIN request on the dispatcher's thread waits with the PIN timer
// running: the test acts once it is, within the wait's deadline.
::testing::AssertionResult pinTimerStarted(SetupBluetooth& page)
{
    // Polls every millisecond and reports failure as a value instead of stopping the test, so the
    // caller can go on to release and join its waiting thread.
    if (eventually([&] { return page.isTimerRunning(SetupBluetooth::c_pinTimerId); }, c_eventuallyDeadline,
            std::chrono::milliseconds(1)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the PIN request did not start its timer";
}

// The Bluetooth manager as the page sees it: calls written down, the known
// devices handed back on updateDeviceDisplay.
class RecordingManager : public BtManagerInterface {
public:
    // Only keeps the references, because the page that is passed in may still be under
    // construction.
    RecordingManager(SetupBluetooth& page, SetupRecord& record)
        : m_page(page)
        , m_record(record)
    {
    }
    void start() override { note("start"); }
    void setPowered(bool on) override { note(std::string("powered ") + (on ? "1" : "0")); }
    bool adapterPresent() override { return adapter; }
    void startDiscovery() override { note("startDiscovery"); }
    void stopDiscovery() override { note("stopDiscovery"); }
    void connectDevice(const GfString& address) override { note("connect " + std::string(address.c_str())); }
    void disconnectDevice(const GfString& address) override { note("disconnect " + std::string(address.c_str())); }
    void removeDevice(const GfString& address) override { note("remove " + std::string(address.c_str())); }
    void pairDeviceAndConnect(const GfString& address, int type) override
    {
        note("pair " + std::string(address.c_str()) + " " + std::to_string(type));
    }
    bool updateDeviceDisplay() override
    {
        note("updateDeviceDisplay");
        // Calls back into the page before returning, on the caller's thread. The page gets a
        // pointer into known, so the vector must not change during the loop.
        for (const SetupBtScanElement& device : known)
            m_page.addDevice(&device, false);
        return true;
    }
    void audioGatewayEvent(int code) override { note("gateway " + std::to_string(code)); }

    // Public so that a test can take the adapter away after the page has been built.
    bool adapter = true;
    std::vector<SetupBtScanElement> known;

private:
    void note(const std::string& text) { m_record.add("bt " + text); }
    SetupBluetooth& m_page;
    SetupRecord& m_record;
};

// The number goes into the last digit of the address, so it should stay within 0 to 9: device(4)
// is "00:11:22:33:44:04", named "Device 4". Equal numbers give equal addresses, which lets a test
// name a listed device again by calling this once more. The default type 3 comes back in the "bt
// pair" line.
SetupBtScanElement device(int i, int connected = 0, int type = 3)
{
    SetupBtScanElement d;
    d.address = ("00:11:22:33:44:0" + std::to_string(i)).c_str();
    d.name = ("Device " + std::to_string(i)).c_str();
    d.connected = connected;
    d.deviceType = type;
    return d;
}

class SetupBluetoothPage : public PageFixture {
protected:
    void make(bool enabled = true)
    {
        // Set before the page is built, so the page finds the wanted state from its first look at
        // the settings.
        settings.setBluetoothEnable(enabled ? 1 : 0);
        page = std::make_unique<SetupBluetooth>(
            *setup,
            [this](SetupBluetooth& owner) {
                auto made = std::make_unique<RecordingManager>(owner, record);
                // The page owns the manager and the fixture keeps a plain pointer, valid until the
                // page is reset. Tests use it straight after make(), which relies on the factory
                // having run while the page was constructed.
                manager = made.get();
                return made;
            },
            settings, timers);
        // Replaces the pause of the PIN wait with one millisecond, whatever length is asked for,
        // so the waiting thread soon notices an answer.
        page->setPinPause([](long) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    void addDevices(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The element lives for one turn of the loop, so the page must take a copy if it is to
            // show the device later.
            const SetupBtScanElement d = device(i);
            page->addDevice(&d, false);
        }
    }
    void TearDown() override
    {
        // The page goes first because it was built on the fixture's setup, settings and timers,
        // which the base TearDown() may take apart.
        page.reset();
        PageFixture::TearDown();
    }

    RecordingManager* manager = nullptr;
    std::unique_ptr<SetupBluetooth> page;
};

TEST_F(SetupBluetoothPage, RealiseStartsThePoweredManager)
{
    make();
    page->realize();
    EXPECT_TRUE(has("bt start"));
    EXPECT_TRUE(has("bt powered 1"));
    EXPECT_TRUE(has("ch 1150=1"));
    EXPECT_TRUE(has("cmd ^ENA-1150,1"));
    EXPECT_TRUE(has("cmd ^ENA-1151,1"));
    EXPECT_TRUE(has("cmd ^ENA-1188,0"));
}

TEST_F(SetupBluetoothPage, SevenDevicesScrollOnTheFiveRowTable)
{
    make();
    addDevices(7);
    // Clearing before each step keeps lines of an earlier step from satisfying a later check. The
    // table shows devices 0 to 4, then 1 to 5, then 2 to 6. Key 1186 is enabled while devices
    // remain below and 1185 once some lie above, so after two steps 1186 goes off.
    record.clear();
    page->list()->updateScreen(5);
    EXPECT_TRUE(has("cmd ^TXT-1155,0,Device 0"));
    EXPECT_TRUE(has("cmd ^TXT-1167,0,Device 4"));
    EXPECT_TRUE(has("cmd ^ENA-1186,1"));
    EXPECT_TRUE(has("cmd ^ENA-1185,0"));
    record.clear();
    press(*page, 1166);
    EXPECT_TRUE(has("cmd ^TXT-1155,0,Device 1"));
    EXPECT_TRUE(has("cmd ^ENA-1186,1"));
    EXPECT_TRUE(has("cmd ^ENA-1185,1"));
    record.clear();
    press(*page, 1166);
    EXPECT_TRUE(has("cmd ^TXT-1155,0,Device 2"));
    EXPECT_TRUE(has("cmd ^TXT-1167,0,Device 6"));
    EXPECT_TRUE(has("cmd ^ENA-1186,0"));
}

TEST_F(SetupBluetoothPage, ScrollingDownStopsAtTheLastDevice)
{
    make();
    addDevices(2);
    for (int i = 0; i < 10; ++i)
        press(*page, 1166);
    // firstRow() counts from 0, so with two devices 1 is the last one, and the other presses
    // change nothing.
    EXPECT_EQ(page->list()->firstRow(), 1);
}

TEST_F(SetupBluetoothPage, SelectionMovesAndARepeatedPressDeselects)
{
    make();
    addDevices(3);
    // Row keys start at 1155, so this selects device 0. It is not connected, and key 1153
    // therefore reads "Connect".
    press(*page, 1155);
    EXPECT_EQ(page->list()->getSelectedNetwork().address, device(0).address);
    EXPECT_TRUE(has("ch 1155=1"));
    EXPECT_TRUE(has("cmd ^TXT-1153,0,Connect"));
    record.clear();
    press(*page, 1156);
    EXPECT_EQ(page->list()->getSelectedNetwork().address, device(1).address);
    // The old row's channel has to be cleared as well as the new one set, or two rows would appear
    // selected.
    EXPECT_TRUE(has("ch 1155=0"));
    EXPECT_TRUE(has("ch 1156=1"));
    record.clear();
    press(*page, 1156);
    // The address "blank" stands for no selection. Keys 1153, 1154 and 1188 are then disabled, and
    // 1153 goes back to reading "Disconnect".
    EXPECT_EQ(page->list()->getSelectedNetwork().address, "blank");
    EXPECT_TRUE(has("ch 1156=0"));
    EXPECT_TRUE(has("cmd ^ENA-1153,0"));
    EXPECT_TRUE(has("cmd ^ENA-1154,0"));
    EXPECT_TRUE(has("cmd ^ENA-1188,0"));
    EXPECT_TRUE(has("cmd ^TXT-1153,0,Disconnect"));
}

TEST_F(SetupBluetoothPage, TheSelectedDeviceIsConnectedPairedAndRemoved)
{
    make();
    addDevices(2);
    // Row 1156 holds device 1, and the three keys that follow must act on that address and not on
    // the first in the list.
    press(*page, 1156);
    press(*page, 1153);
    EXPECT_TRUE(has("bt connect " + std::string(device(1).address.c_str())));
    press(*page, 1168);
    EXPECT_TRUE(has("bt pair " + std::string(device(1).address.c_str()) + " 3"));
    press(*page, 1154);
    EXPECT_TRUE(has("bt remove " + std::string(device(1).address.c_str())));
    record.clear();
    // This is the message that the device is gone, separate from the key that asked for it. It
    // drops the selection and leaves one of the two devices. The check on the first line also
    // fixes the order: 1188 is disabled before anything else is sent.
    page->removeDevice(device(1).address, true);
    EXPECT_EQ(page->list()->getSelectedNetwork().address, "blank");
    EXPECT_EQ(record.lines().front(), "cmd ^ENA-1188,0");
    EXPECT_EQ(page->list()->size(), 1u);
}

TEST_F(SetupBluetoothPage, AKnownDeviceKeepsItsPairedValue)
{
    make();
    SetupBtScanElement d = device(1);
    d.paired = 1;
    page->addDevice(&d, false);
    // Same address, so the second addDevice() updates the listed device instead of adding another.
    // The new name is taken over, but paired stays 1 although 0 is passed.
    d.paired = 0;
    d.name = "Renamed";
    page->addDevice(&d, true);
    // The selection is the way in to the stored element, so the row is pressed before its fields
    // are read.
    press(*page, 1155);
    EXPECT_EQ(page->list()->getSelectedNetwork().paired, 1);
    EXPECT_EQ(page->list()->getSelectedNetwork().name, "Renamed");
}

TEST_F(SetupBluetoothPage, AnAdapterGoneFromTheSearchPageEmptiesTheListAndFlipsBack)
{
    make();
    addDevices(3);
    // Both the current page and the missing adapter must be in place before controlsChange(),
    // which is the call that reacts to them.
    host.m_currentPage = SetupBluetooth::c_searchPage;
    manager->adapter = false;
    page->controlsChange(false);
    EXPECT_EQ(page->list()->size(), 0u);
    EXPECT_TRUE(has("ch 1150=0"));
    EXPECT_TRUE(has("cmd ^ENA-1150,0"));
}

TEST_F(SetupBluetoothPage, WithoutAnAdapterTheKeysOnlyLog)
{
    make();
    manager->adapter = false;
    // These keys would otherwise reach the manager or change the setting. The enable setting stays
    // 1 although 1150 is among them.
    for (uint16_t channel : { 1150, 1151, 1153, 1154, 1168 })
        press(*page, channel);
    EXPECT_TRUE(record.with("bt ").empty());
    EXPECT_EQ(settings.get(&LocalRecord::bluetoothEnable), 1);
}

TEST_F(SetupBluetoothPage, TheEnableKeyTogglesPowerAndRefillsTheList)
{
    // Starts disabled, so the first press switches on and the second off. The device in known gets
    // into the list through the manager's updateDeviceDisplay().
    make(false);
    manager->known = { device(4) };
    press(*page, 1150);
    EXPECT_EQ(settings.get(&LocalRecord::bluetoothEnable), 1);
    EXPECT_TRUE(has("bt powered 1"));
    EXPECT_TRUE(has("cmd ^TXT-1155,0,Device 4"));
    press(*page, 1150);
    EXPECT_EQ(settings.get(&LocalRecord::bluetoothEnable), 0);
    EXPECT_EQ(page->list()->size(), 0u);
}

// A PIN typed on the keypad while a keyboard pairs: the manager gets it as
// typed, and the message asks for it on the keyboard with its control
// characters blanked, so that they cannot cut the message's command.
struct KeyboardPinRow {
    const char* name;
    // The manager's PIN must equal typed, while shown is what the message may contain; they differ
    // in the row with a line end, where "12\n34" is shown as "12 34".
    const char* typed;
    const char* shown;
};

// Takes the parameter interface alone, because the page fixture is already a test class and
// TestWithParam would bring in a second test base.
class SetupBluetoothKeyboardPin : public SetupBluetoothPage, public ::testing::WithParamInterface<KeyboardPinRow> { };

TEST_P(SetupBluetoothKeyboardPin, ReachesTheManagerAndTheKeyboardMessage)
{
    make();
    // Written by the other thread through a reference, so it must outlive that thread and may be
    // read only after join().
    GfString pin;
    std::thread dispatcher([&] { page->requestPinFromUser(pin, 1); });
    // EXPECT and not ASSERT: leaving the test here would destroy a joinable std::thread, which
    // ends the whole program.
    EXPECT_TRUE(pinTimerStarted(*page));
    page->newPassKey(GetParam().typed);
    dispatcher.join();
    EXPECT_EQ(pin, GetParam().typed);
    EXPECT_TRUE(
        has(std::string("cmd ^TXT-1102,21,Please enter the pincode \"") + GetParam().shown + "\" on the keyboard.\n\n"))
        << ::testing::PrintToString(record.lines());
    EXPECT_FALSE(page->isTimerRunning(SetupBluetooth::c_pinTimerId));
}

INSTANTIATE_TEST_SUITE_P(Pairing, SetupBluetoothKeyboardPin,
    ::testing::Values(KeyboardPinRow { "Digits", "1234", "1234" }, KeyboardPinRow { "ALineEnd", "12\n34", "12 34" }),
    [](const ::testing::TestParamInfo<KeyboardPinRow>& row) { return std::string(row.param.name); });

TEST_F(SetupBluetoothPage, NoPinWithinThirtySecondsAnswersAnEmptyPin)
{
    make();
    // Starts non-empty, so that an empty result shows the request has overwritten it.
    GfString pin = "x";
    std::thread dispatcher([&] { page->requestPinFromUser(pin, 3); });
    EXPECT_TRUE(pinTimerStarted(*page));
    // Moves the fixture's clock by the full wait instead of sleeping. The loop below then fires
    // timers until neither timer thread has another, and the wait ends without a PIN.
    g_pageNow += SetupBluetooth::c_pinWaitMs;
    while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
    dispatcher.join();
    EXPECT_EQ(pin, "");
    EXPECT_TRUE(record.with("cmd ^TXT-1102,21,Please").empty());
}

TEST_F(SetupBluetoothPage, AFailedPairingTellsTheUser)
{
    make();
    page->pairingComplete(false);
    EXPECT_TRUE(has("cmd ^TXT-1102,21,Pairing not successful"));
    EXPECT_TRUE(has("lvl 70=20"));
    EXPECT_TRUE(has("bt updateDeviceDisplay"));
}

TEST_F(SetupBluetoothPage, OtherChannelsAndReleasesDoNothing)
{
    make();
    // State 0 is a release. Channels 1149 and 1169 lie just outside the range of keys used above,
    // and 1167 lies inside it but carries only the text of the fifth row.
    page->checkChannelInput(0, 1150, 0, nullptr);
    page->checkChannelInput(0, 1167, 1, nullptr);
    page->checkChannelInput(0, 1149, 1, nullptr);
    page->checkChannelInput(0, 1169, 1, nullptr);
    EXPECT_TRUE(record.lines().empty());
}

} // namespace

namespace {

class SetupBluetoothPin : public PageFixture { };

TEST_F(SetupBluetoothPin, TheDefaultPinComesFromTheProductConfiguration)
{
    // Creating the user directory also makes /opt/qel on the way, where the configuration file is
    // written.
    std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
    sysroot.write("/opt/qel/product.conf", "setupPasscode=1988\nbluetoothPin=4711\n");
    EXPECT_EQ(SetupBluetooth::productPin(), "4711");
    // One letter makes the whole value invalid: the result is empty, not the leading "47".
    sysroot.write("/opt/qel/product.conf", "bluetoothPin=47a1\n");
    EXPECT_EQ(SetupBluetooth::productPin(), "");
}

// The keypad opens on the product's PIN as it is when it opens.
TEST_F(SetupBluetoothPin, TheKeypadOpensOnTheProductPinOfTheMoment)
{
    std::filesystem::create_directories(sysroot.path("/opt/qel/user"));
    sysroot.write("/opt/qel/product.conf", "bluetoothPin=4711\n");
    // Gets no manager factory, since the keypad entry is all this test looks at.
    SetupBluetooth page(*setup, {}, settings, timers);
    page.setPinPause([](long) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    // The same page serves both turns while the file changes between them, so the second expected
    // entry fails if the first PIN was kept.
    for (const char* pin : { "4711", "1357" }) {
        sysroot.write("/opt/qel/product.conf", std::string("bluetoothPin=") + pin + "\n");
        GfString typed;
        std::thread dispatcher([&] { page.requestPinFromUser(typed, 3); });
        EXPECT_TRUE(pinTimerStarted(page));
        // Ends the wait from this thread; without it join() would block, as nothing here moves the
        // clock.
        page.abortPasskey("");
        dispatcher.join();
        EXPECT_TRUE(has(std::string("entry __keypad|Enter Pincode|") + pin)) << pin;
        EXPECT_EQ(typed, "") << "an aborted entry answers no PIN";
    }
}

} // namespace
