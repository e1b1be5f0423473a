// zev's Bluetooth manager at start-up: with a controller under the system
// root and the BlueZ stand-in on the private bus there, zev finds the
// stand-in's adapter, registers its agent and lists the adapter's devices;
// without a controller it logs that the platform has none.
#include "ZevLinkSupport.h"
#include "ZevPanelTest.h"
#include "support/BluezPeers.h"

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
};

TEST_F(ZevBluetooth, StartsTheManagerAndFindsTheAdapter)
{
    ZevLinkDeadline deadline(testDeadlineMs(120000));
    sysroot.write("/sys/class/bluetooth/hci0/address", "00:11:22:33:44:55\n");
    bttest::PrivateBus bus(sysroot);
    ASSERT_TRUE(bus.ready());
    bttest::MockBluez bluez(bus);
    ASSERT_TRUE(bluez.ready());
    ASSERT_TRUE(bluez.command("adapter hci0"));
    ASSERT_TRUE(bluez.command("device hci0 00:0A:00:00:00:01 input-keyboard Keys paired connected"));

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("ProgramBluetooth::start Bluetooth manager", testDeadlineMs(20000))) << output();
    EXPECT_TRUE(waitOutput("BtMachine::start()  -- Default Adapter Found: /org/bluez/hci0", testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(bluez.waitFor("CALL org.bluez.Adapter.RegisterAgent /org/bluez/hci0 /org/bluez/agent_", 20000))
        << bluez.output();
    EXPECT_TRUE(bluez.waitFor("DisplayYesNo", 20000)) << bluez.output();
    EXPECT_TRUE(bluez.waitFor("CALL org.bluez.Device.GetProperties 00:0A:00:00:00:01", 20000)) << bluez.output();
    EXPECT_TRUE(bluez.waitFor("CALL org.bluez.Adapter.SetProperty /org/bluez/hci0 Powered", 20000)) << bluez.output();

    // The adapter going is followed too.
    ASSERT_TRUE(bluez.command("remove-adapter hci0"));
    EXPECT_TRUE(waitOutput("BtMachine::adapterChange()  -- Present: 0", testDeadlineMs(20000))) << output();
}

TEST_F(ZevBluetooth, WithoutAControllerLogsThatThereIsNone)
{
    ZevLinkDeadline deadline(testDeadlineMs(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("ProgramBluetooth::start the platform has no Bluetooth", testDeadlineMs(20000))) << output();
    EXPECT_EQ(output().find("BtMachine::start()"), std::string::npos);
}

TEST_F(ZevBluetooth, WithAControllerButNoDaemonLogsIt)
{
    ZevLinkDeadline deadline(testDeadlineMs(120000));
    sysroot.write("/sys/class/bluetooth/hci0/address", "00:11:22:33:44:55\n");
    bttest::PrivateBus bus(sysroot);
    ASSERT_TRUE(bus.ready());
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(
        waitOutput("BtMachine::start()  -- No Adapter found or Bluez service not running", testDeadlineMs(20000)))
        << output();
}

} // namespace
