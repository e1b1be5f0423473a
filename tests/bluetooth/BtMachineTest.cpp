// The Bluetooth manager against the BlueZ stand-in on a private bus: start
// with and without the daemon, adapters coming and going, the device list,
// discovery, and the page's requests as the calls BlueZ receives.
#include "bluetooth/BtMachine.h"
#include "BtServiceSlots.h"
#include "FakeBluetoothPage.h"
#include "support/BluezPeers.h"
#include "support/CategoryLogLines.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

namespace {

class BtMachineTest : public SysRootTest {
protected:
    void SetUp() override { ASSERT_TRUE(bus.ready()); }

    // Polls every 10 ms and gives up after ms, since log lines may be written by signal handling
    // that runs while the test waits.
    bool waitLog(const std::string& text, int ms = 10000)
    {
        return eventually([&] { return log.text().find(text) != std::string::npos; }, std::chrono::milliseconds(ms),
            std::chrono::milliseconds(10));
    }

    CategoryLogLines log { "debug" };
    bttest::PrivateBus bus { sysroot };
    FakeBluetoothPage page;
    BtServiceSlots slots;
};

// Has no private bus, so connecting to the system bus fails. The rest matches the fixture above.
class BtMachineNoBusTest : public SysRootTest {
protected:
    CategoryLogLines log { "debug" };
    FakeBluetoothPage page;
    BtServiceSlots slots;
};

TEST_F(BtMachineNoBusTest, WithoutASystemBusNothingIsSetUp)
{
    BtMachine machine(&page, slots.services());
    machine.start();
    // No wait is needed: both lines are written before start() returns.
    const std::string lines = log.text();
    EXPECT_NE(lines.find("BtDbusManager::initDispatchAndBus() :: Exception: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("BtMachine::start()  -- Failed to obtain pointer to DBUS"), std::string::npos) << lines;
    EXPECT_FALSE(machine.isStarted());
    // Requests after a failed start must be harmless: neither discovery nor pairing may leave its
    // idle state, and the page must hear nothing.
    machine.startDiscovery();
    machine.pairDeviceAndConnect("00:00:00:00:00:01");
    EXPECT_FALSE(machine.isDiscovering());
    EXPECT_EQ(machine.pairingState(), BtMachine::PairingIdle);
    EXPECT_TRUE(page.calls().empty()) << page.text();
}

TEST_F(BtMachineTest, WithoutTheDaemonStaysIdleUntilAnAdapterIsAdded)
{
    BtMachine machine(&page, slots.services());
    machine.start();
    EXPECT_TRUE(waitLog("BtMachine::start()  -- No Adapter found or Bluez service not running")) << log.text();
    EXPECT_FALSE(machine.isStarted());
    // With no adapter there is nothing to send these to. They are dropped, not kept for later: the
    // count of SetProperty calls is still 0 after an adapter has appeared.
    machine.setPowered(true);
    machine.startDiscovery();
    machine.connectDevice("00:00:00:00:00:01");
    EXPECT_FALSE(machine.isDiscovering());

    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(page.waitFor("controls 1")) << page.text();
    EXPECT_TRUE(machine.isStarted());
    EXPECT_EQ(machine.adapterPath(), "/org/bluez/hci0");
    // An adapter that arrives late must get the same setup as one found by start(): the agent is
    // registered and the known devices are listed.
    EXPECT_TRUE(bluez.waitFor(
        std::string("CALL org.bluez.Adapter.RegisterAgent /org/bluez/hci0 ") + machine.agentPath() + " DisplayYesNo"))
        << bluez.output();
    EXPECT_TRUE(bluez.waitFor("CALL org.bluez.Adapter.ListDevices /org/bluez/hci0")) << bluez.output();
    // Nothing was sent before the adapter came.
    EXPECT_EQ(bluez.count("SetProperty"), 0u);
}

TEST_F(BtMachineTest, StartRegistersTheAgentAndListsTheKnownDevices)
{
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    // The monitor has to listen before the machine starts, or it would miss the registration. It
    // shows the D-Bus type of each argument, which the checks on the object path and the string
    // rely on.
    bttest::CallMonitor monitor(bus);
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(bluez.command("device hci0 00:0A:00:00:00:01 input-keyboard Keys paired connected"));
    ASSERT_TRUE(bluez.command("device hci0 00:0A:00:00:00:02 input-mouse Mouse paired"));
    ASSERT_TRUE(bluez.command("device hci0 00:0A:00:00:00:03 phone Phone"));

    BtMachine machine(&page, slots.services());
    machine.start();
    ASSERT_TRUE(machine.isStarted()) << log.text();
    EXPECT_EQ(machine.deviceCount(), 3u);
    // After the address and the name, an add line holds paired, connected, the kind of device and
    // whether discovery found it. The kinds seen in these tests are 1 for a keyboard, 2 for a
    // mouse, 3 for a headset and 0 for a phone.
    EXPECT_EQ(page.calls(),
        (std::vector<std::string> { "add 00:0A:00:00:00:01 Keys 1 1 1 0", "add 00:0A:00:00:00:02 Mouse 1 0 2 0",
            "add 00:0A:00:00:00:03 Phone 0 0 0 0" }));
    EXPECT_TRUE(waitLog("BtMachine::start()  -- Default Adapter Found: /org/bluez/hci0"));
    // The phone is listed but has no service.
    EXPECT_TRUE(waitLog("BtDevice::CTOR()  -- SERVICE NOT CREATED"));

    ASSERT_TRUE(monitor.waitFor("member=RegisterAgent")) << monitor.output();
    const std::string calls = monitor.output();
    // The searches below start here, so an argument of an earlier call cannot match by accident.
    const size_t at = calls.find("member=RegisterAgent");
    EXPECT_NE(calls.find(std::string("object path \"") + machine.agentPath() + "\"", at), std::string::npos) << calls;
    EXPECT_NE(calls.find("string \"DisplayYesNo\"", at), std::string::npos) << calls;

    machine.setPowered(true);
    EXPECT_TRUE(bluez.waitFor("CALL org.bluez.Adapter.SetProperty /org/bluez/hci0 Powered True")) << bluez.output();

    EXPECT_TRUE(machine.updateDeviceDisplay());
    // The update sends the whole list again, so three more add lines follow the first three.
    EXPECT_EQ(page.calls().size(), 6u);
}

// Every signal the page must ignore is followed by one it must show. Waiting for the second proves
// that the first has been handled, without a fixed delay.
TEST_F(BtMachineTest, FoundDevicesAreShownOnlyWhileDiscovering)
{
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(bluez.command("device hci0 00:0B:00:00:00:09 input-mouse Known paired"));
    BtMachine machine(&page, slots.services());
    machine.start();
    ASSERT_TRUE(machine.isStarted());

    ASSERT_TRUE(bluez.command("found hci0 00:0B:00:00:00:01 input-keyboard Early"));
    // Signals are handled in order: once the page sees this one, the found
    // device before it has been handled too.
    ASSERT_TRUE(bluez.command("prop 00:0B:00:00:00:09 org.bluez.Device Connected bool true"));
    ASSERT_TRUE(page.waitFor("update 00:0B:00:00:00:09 1")) << page.text();
    // Early was found before this point and is not shown afterwards either; it would have to be
    // reported again.
    machine.startDiscovery();
    ASSERT_TRUE(bluez.waitFor("CALL org.bluez.Adapter.StartDiscovery")) << bluez.output();
    EXPECT_TRUE(machine.isDiscovering());
    // Of these four, two reach the page. The phone is of a kind without a service and the next
    // device comes with "-" in place of a name, and neither is shown. The headset is sent last, so
    // its line means the other three are done.
    ASSERT_TRUE(bluez.command("found hci0 00:0B:00:00:00:02 phone Phone"));
    ASSERT_TRUE(bluez.command("found hci0 00:0B:00:00:00:03 input-mouse -"));
    ASSERT_TRUE(bluez.command("found hci0 00:0B:00:00:00:04 input-mouse Mouse paired"));
    ASSERT_TRUE(bluez.command("found hci0 00:0B:00:00:00:05 audio-card Headset"));
    ASSERT_TRUE(page.waitFor("add 00:0B:00:00:00:05 Headset 0 0 3 1")) << page.text();
    ASSERT_TRUE(bluez.command("disappeared hci0 00:0B:00:00:00:04"));
    ASSERT_TRUE(page.waitFor("remove 00:0B:00:00:00:04 1")) << page.text();
    machine.stopDiscovery();
    ASSERT_TRUE(bluez.waitFor("CALL org.bluez.Adapter.StopDiscovery")) << bluez.output();
    EXPECT_FALSE(machine.isDiscovering());
    ASSERT_TRUE(bluez.command("found hci0 00:0B:00:00:00:06 input-mouse Late"));
    ASSERT_TRUE(bluez.command("disappeared hci0 00:0B:00:00:00:05"));
    // A signal the page must see, after the ones it must not.
    ASSERT_TRUE(bluez.command("adapter hci1"));
    // hci1 is present by now, but the machine does not move to it by itself: losing the adapter in
    // use still gives "controls 0".
    ASSERT_TRUE(bluez.command("remove-adapter hci0"));
    ASSERT_TRUE(page.waitFor("controls 0")) << page.text();

    // The whole list is compared, so a line for Early, Phone, the "-" device or Late, or for the
    // headset that disappeared after discovery stopped, would fail here.
    EXPECT_EQ(page.calls(),
        (std::vector<std::string> { "add 00:0B:00:00:00:09 Known 1 0 2 0", "update 00:0B:00:00:00:09 1",
            "add 00:0B:00:00:00:04 Mouse 1 0 2 1", "add 00:0B:00:00:00:05 Headset 0 0 3 1",
            "remove 00:0B:00:00:00:04 1", "controls 0" }));
    // Found devices get no device object until they are paired.
    EXPECT_EQ(machine.deviceCount(), 0u);
}

TEST_F(BtMachineTest, AdaptersOtherThanTheOneInUseChangeNothing)
{
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(bluez.command("device hci0 00:0C:00:00:00:01 input-mouse Mouse paired"));
    BtMachine machine(&page, slots.services());
    machine.start();
    ASSERT_EQ(machine.deviceCount(), 1u);

    // hci1 comes and goes before hci0 is removed. Signals are handled in order, so when "controls
    // 0" arrives, both of hci1's have been handled.
    ASSERT_TRUE(bluez.command("adapter hci1"));
    ASSERT_TRUE(bluez.command("remove-adapter hci1"));
    ASSERT_TRUE(bluez.command("remove-adapter hci0"));
    ASSERT_TRUE(page.waitFor("controls 0")) << page.text();
    // The two lines are the add for the mouse and "controls 0"; anything caused by hci1 would make
    // it more.
    EXPECT_EQ(page.calls().size(), 2u) << page.text();
    EXPECT_FALSE(machine.isStarted());
    EXPECT_EQ(machine.deviceCount(), 0u);
    EXPECT_EQ(machine.adapterPath(), "");

    // The next adapter becomes the one in use.
    ASSERT_TRUE(bluez.command("adapter hci2"));
    // This line cannot be an old one: start() does not send it, as the count of two above shows.
    ASSERT_TRUE(page.waitFor("controls 1")) << page.text();
    EXPECT_EQ(machine.adapterPath(), "/org/bluez/hci2");
}

TEST_F(BtMachineTest, TheDefaultAdapterChangesOnlyWhenBluezConfirmsIt)
{
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(bluez.command("device hci0 00:0D:00:00:00:01 input-mouse Mouse paired"));
    BtMachine machine(&page, slots.services());
    machine.start();
    ASSERT_EQ(machine.deviceCount(), 1u);

    // A second adapter alone changes nothing; the switch comes with the default signal below. Its
    // device is created first, so it can be listed as soon as the switch happens.
    ASSERT_TRUE(bluez.command("adapter hci1"));
    ASSERT_TRUE(bluez.command("device hci1 00:0D:00:00:00:02 input-keyboard Keys paired"));
    ASSERT_TRUE(bluez.command("default hci1"));
    ASSERT_TRUE(page.waitFor("controls 1")) << page.text();
    EXPECT_EQ(machine.adapterPath(), "/org/bluez/hci1");
    EXPECT_TRUE(page.has("add 00:0D:00:00:00:02 Keys 1 0 1 0")) << page.text();
    // The count stays 1 because the mouse of hci0 was dropped when the keyboard of hci1 was added.
    EXPECT_EQ(machine.deviceCount(), 1u);
    EXPECT_TRUE(
        bluez.waitFor(std::string("CALL org.bluez.Adapter.RegisterAgent /org/bluez/hci1 ") + machine.agentPath()))
        << bluez.output();

    // A change BlueZ does not confirm releases the adapter; the page is not told.
    ASSERT_TRUE(bluez.command("signal-default /org/bluez/hci7"));
    ASSERT_TRUE(waitLog("BtMachine::checkDefaultAdapter() -- Failed Path sanity check -- Reset")) << log.text();
    EXPECT_EQ(machine.deviceCount(), 0u);
    EXPECT_EQ(machine.adapterPath(), "");
    EXPECT_FALSE(page.has("controls 0")) << page.text();
    // Being started and having an adapter are separate states: here the path is empty and the
    // devices are gone, yet the machine still counts as started until the removal below.
    EXPECT_TRUE(machine.isStarted());

    // With no adapter in use, the removal of the one that was in use tells
    // the page that it is gone.
    ASSERT_TRUE(bluez.command("remove-adapter hci1"));
    ASSERT_TRUE(page.waitFor("controls 0")) << page.text();
    EXPECT_FALSE(machine.isStarted());
    EXPECT_EQ(machine.adapterPath(), "");
    EXPECT_EQ(machine.deviceCount(), 0u);
}

TEST_F(BtMachineTest, DeviceRequestsBecomeBluezCalls)
{
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(bluez.command("device hci0 00:0E:00:00:00:01 input-mouse Mouse paired"));
    ASSERT_TRUE(bluez.command("device hci0 00:0E:00:00:00:02 phone Phone paired"));
    ASSERT_TRUE(bluez.command("device hci0 00:0E:00:00:00:03 audio-card Headset paired"));
    BtMachine machine(&page, slots.services());
    machine.start();
    ASSERT_EQ(machine.deviceCount(), 3u);

    // The three devices cover the cases of a connection: an input service, no service at all, and
    // a headset service.
    machine.connectDevice("00:0E:00:00:00:01");
    machine.connectDevice("00:0E:00:00:00:02");
    machine.connectDevice("00:0E:00:00:00:03");
    machine.disconnectDevice("00:0E:00:00:00:01");
    // No device has this address, so no call may follow; the count of one RemoveDevice below
    // belongs to the phone.
    machine.removeDevice("00:0E:00:00:00:09");
    machine.removeDevice("00:0E:00:00:00:02");
    // The removal is the last request, so once the page has seen it the output holds the calls of
    // the earlier ones.
    ASSERT_TRUE(page.waitFor("remove 00:0E:00:00:00:02 1")) << page.text();
    EXPECT_EQ(machine.deviceCount(), 2u);
    const std::string calls = bluez.output();
    // Checks that the wanted calls appear in this order, with others allowed in between. Each
    // search starts at the previous match, so a call that came too early is not found. The
    // position is not moved past the match, so the wanted texts must differ from each other.
    const auto order = [&calls](std::vector<std::string> wanted) {
        size_t at = 0;
        for (const auto& w : wanted) {
            at = calls.find(w, at);
            if (at == std::string::npos)
                return false;
        }
        return true;
    };
    // The phone gets no Connect call because it has no service, but it is marked as trusted like
    // the other two.
    EXPECT_TRUE(order({ "CALL org.bluez.Input.Connect 00:0E:00:00:00:01",
        "CALL org.bluez.Device.SetProperty 00:0E:00:00:00:01 Trusted True",
        "CALL org.bluez.Device.SetProperty 00:0E:00:00:00:02 Trusted True",
        "CALL org.bluez.Headset.Connect 00:0E:00:00:00:03",
        "CALL org.bluez.Device.SetProperty 00:0E:00:00:00:03 Trusted True",
        "CALL org.bluez.Device.Disconnect 00:0E:00:00:00:01",
        "CALL org.bluez.Adapter.RemoveDevice /org/bluez/hci0/dev_00_0E_00_00_00_02" }))
        << calls;
    EXPECT_TRUE(waitLog("BtDevice::connectService() -- Unsupported service connect requested"));
    EXPECT_EQ(bluez.count("RemoveDevice"), 1u);

    // The input service's connection reaches the page.
    ASSERT_TRUE(bluez.command("prop 00:0E:00:00:00:01 org.bluez.Input Connected bool true"));
    EXPECT_TRUE(page.waitFor("update 00:0E:00:00:00:01 1")) << page.text();
}

TEST_F(BtMachineTest, ADeviceThatCannotBeReadFailsTheDisplayButNotTheOthers)
{
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    {
        // With no devices there is nothing to show, and the update reports false. The inner block
        // ends this machine before devices are added, so that only the second one writes to the
        // shared page from then on.
        BtMachine empty(&page, slots.services());
        empty.start();
        ASSERT_TRUE(empty.isStarted());
        EXPECT_FALSE(empty.updateDeviceDisplay());
    }
    ASSERT_TRUE(bluez.command("device hci0 00:0F:00:00:00:01 input-mouse Mouse paired"));
    ASSERT_TRUE(bluez.command("device hci0 00:0F:00:00:00:02 input-keyboard Keys paired"));
    BtMachine machine(&page, slots.services());
    machine.start();
    ASSERT_EQ(machine.deviceCount(), 2u) << page.text();

    // The failure applies to a single GetProperties call. The mouse is read first and fails, which
    // makes the result false, but the loop goes on and still adds the keyboard. The next update
    // reads both and gives true.
    ASSERT_TRUE(bluez.command("fail GetProperties"));
    EXPECT_FALSE(machine.updateDeviceDisplay());
    EXPECT_TRUE(waitLog("BtMachine::updateDeviceDisplay()  -- Unable to populate devInfo and add to site survey"));
    const auto calls = page.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "add 00:0F:00:00:00:02 Keys 1 0 1 0");
    EXPECT_TRUE(machine.updateDeviceDisplay());
}

} // namespace
