// Pairing against the BlueZ stand-in: the agent answers only for the device
// being paired, with the PIN the page's keypad gives (never logged); the
// outcome comes as the device's "Paired" or "Connected" property.
#include "bluetooth/BtMachine.h"
#include "support/BluezPeers.h"
#include "support/CategoryLogLines.h"

#include "BtServiceSlots.h"
#include "FakeBluetoothPage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Plays the BlueZ daemon against a real BtMachine on a private bus and checks three things: the
// calls the mock receives, the lines the page records and the machine's own state. The fixture
// brings the machine to a running search with one keyboard found, and pair() takes it to an open
// CreatePairedDevice call. From there each test sends the mock short text commands (pin, confirm,
// prop, fail) and waits for the line that proves the step was handled. Checks that something did
// not happen come after such a wait, since the answers cross the bus.
constexpr const char* c_keyboard = "00:1A:00:00:00:01";
// The same address as c_keyboard in BlueZ's object path form, colons turned into underscores;
// RemoveDevice is logged with the path where the other calls are logged with the address.
constexpr const char* c_keyboardPath = "/org/bluez/hci0/dev_00_1A_00_00_00_01";
// Already paired when the machine starts, so a refusal for it shows that being a known device is
// not enough: the agent answers for the one being paired.
constexpr const char* c_other = "00:1A:00:00:00:02";

class BtPairingTest : public SysRootTest {
protected:
    // The order matters: the adapter and the paired mouse exist before the machine starts, and the
    // search runs before the keyboard is reported. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(bus.ready());
        ASSERT_TRUE(bluez.ready());
        ASSERT_TRUE(bluez.command("adapter hci0"));
        ASSERT_TRUE(bluez.command(std::string("device hci0 ") + c_other + " input-mouse Other paired"));
        machine.start();
        ASSERT_TRUE(machine.isStarted());
        machine.startDiscovery();
        ASSERT_TRUE(bluez.command(std::string("found hci0 ") + c_keyboard + " input-keyboard Keys"));
        // The digits are paired 0, connected 0, device type 1 and refresh 1. Waiting for the line
        // makes sure the machine knows the keyboard before a test asks to pair it; the type comes
        // back later in "pin 1".
        ASSERT_TRUE(page.waitFor(std::string("add ") + c_keyboard + " Keys 0 0 1 1")) << page.text();
    }

    // Pairing requested; BlueZ awaits the agent.
    void pair()
    {
        machine.pairDeviceAndConnect(c_keyboard);
        // A failed ASSERT returns from this helper only, which is why callers wrap pair() in
        // ASSERT_NO_FATAL_FAILURE. The line also pins down the agent path and the capability the
        // machine passes.
        ASSERT_TRUE(bluez.waitFor(std::string("CALL org.bluez.Adapter.CreatePairedDevice ") + c_keyboard + " "
            + machine.agentPath() + " DisplayYesNo"))
            << bluez.output();
        EXPECT_EQ(machine.pairingState(), BtMachine::PairingRequested);
    }

    // Members are built from top to bottom and destroyed in reverse, so the machine goes before
    // the page, slots and bus it uses, and the log collector is there for the whole life of the
    // others.
    CategoryLogLines log { "debug" };
    bttest::PrivateBus bus { sysroot };
    bttest::MockBluez bluez { bus };
    FakeBluetoothPage page;
    BtServiceSlots slots;
    BtMachine machine { &page, slots.services() };
};

TEST_F(BtPairingTest, AKeyboardPairsWithThePinFromTheKeypadThenConnectsAndIsTrusted)
{
    // Started before pair(), or CreatePairedDevice would pass unseen.
    bttest::CallMonitor monitor(bus);
    ASSERT_TRUE(monitor.ready());
    // Differs from the page's default "0000", so the PIN in the agent's answer can only have come
    // from the page.
    page.setPin("4739");
    ASSERT_NO_FATAL_FAILURE(pair());
    EXPECT_FALSE(machine.isDiscovering());
    EXPECT_TRUE(page.has("progress 1"));
    // One snapshot for both searches, so the two offsets can be compared: the search is stopped
    // before the device is created.
    const std::string calls = bluez.output();
    EXPECT_LT(calls.find("CALL org.bluez.Adapter.StopDiscovery"),
        calls.find(std::string("CALL org.bluez.Adapter.CreateDevice ") + c_keyboard));
    // The paired mouse and the keyboard just created.
    EXPECT_EQ(machine.deviceCount(), 2u);

    ASSERT_TRUE(bluez.command(std::string("pin ") + c_keyboard));
    ASSERT_TRUE(bluez.waitFor(std::string("AGENT RequestPinCode ") + c_keyboard + " ok 4739")) << bluez.output();
    EXPECT_TRUE(page.has("pin 1")) << page.text();
    // Another device gets no prompt and no PIN.
    ASSERT_TRUE(bluez.command(std::string("pin ") + c_other));
    ASSERT_TRUE(bluez.waitFor(std::string("AGENT RequestPinCode ") + c_other + " error org.bluez.Error.Rejected"))
        << bluez.output();
    ASSERT_TRUE(bluez.command(std::string("confirm ") + c_other));
    ASSERT_TRUE(bluez.waitFor(std::string("AGENT RequestConfirmation ") + c_other + " error org.bluez.Error.Rejected"))
        << bluez.output();
    ASSERT_TRUE(bluez.command(std::string("confirm ") + c_keyboard));
    ASSERT_TRUE(bluez.waitFor(std::string("AGENT RequestConfirmation ") + c_keyboard + " ok")) << bluez.output();
    // The count, not mere presence, is checked: confirming the keyboard must not open a second PIN
    // prompt.
    const auto prompts = page.calls();
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), "pin 1"), 1) << page.text();

    // A connection while the outcome is awaited changes nothing on the page.
    ASSERT_TRUE(bluez.command(std::string("prop ") + c_keyboard + " org.bluez.Device Connected bool true"));
    ASSERT_TRUE(bluez.command(std::string("prop ") + c_keyboard + " org.bluez.Device Paired bool true"));
    ASSERT_TRUE(page.waitFor("pairing 1")) << page.text();
    ASSERT_TRUE(bluez.waitFor(std::string("CALL org.bluez.Device.SetProperty ") + c_keyboard + " Trusted True"))
        << bluez.output();
    // The input connection comes first and the trust mark after it.
    const std::string after = bluez.output();
    EXPECT_LT(after.find(std::string("CALL org.bluez.Input.Connect ") + c_keyboard),
        after.find(std::string("CALL org.bluez.Device.SetProperty ") + c_keyboard + " Trusted True"));
    EXPECT_EQ(machine.pairingState(), BtMachine::PairingIdle);
    // The Paired change was sent after the Connected one and has been handled by now, so the
    // page's silence about the connection can be judged here.
    EXPECT_FALSE(page.has(std::string("update ") + c_keyboard + " 1")) << page.text();
    EXPECT_FALSE(log.containsNumber("4739")) << "the PIN was logged";

    // The calls on the bus as dbus-monitor saw them, in order.
    ASSERT_TRUE(monitor.waitFor("member=SetProperty")) << monitor.output();
    const std::string seen = monitor.output();
    // Each search below starts at the previous hit, so a match proves the order of the calls and
    // not only that they were made.
    const size_t paired = seen.find("interface=org.bluez.Adapter; member=CreatePairedDevice");
    ASSERT_NE(paired, std::string::npos) << seen;
    EXPECT_NE(seen.find(std::string("object path \"") + machine.agentPath() + "\"", paired), std::string::npos);
    const size_t asked = seen.find("interface=org.bluez.Agent; member=RequestPinCode", paired);
    ASSERT_NE(asked, std::string::npos) << seen;
    const size_t connect = seen.find("interface=org.bluez.Input; member=Connect", asked);
    ASSERT_NE(connect, std::string::npos) << seen;
    EXPECT_NE(seen.find("interface=org.bluez.Device; member=SetProperty", connect), std::string::npos) << seen;

    // After a success no PIN is given to anyone.
    ASSERT_TRUE(bluez.command(std::string("pin ") + c_keyboard));
    EXPECT_TRUE(bluez.waitFor(std::string("AGENT RequestPinCode ") + c_keyboard + " error org.bluez.Error.Rejected"))
        << bluez.output();
}

// Both refusals look the same on the bus; what tells them apart is whether the page was asked,
// first not and then once.
TEST_F(BtPairingTest, NoPinAndNoAnswerToAnyoneButBluez)
{
    ASSERT_NO_FATAL_FAILURE(pair());
    // A caller other than the daemon gets no prompt.
    ASSERT_TRUE(bluez.command(std::string("stranger-pin ") + c_keyboard));
    ASSERT_TRUE(bluez.waitFor(std::string("AGENT RequestPinCode ") + c_keyboard + " error org.bluez.Error.Rejected"))
        << bluez.output();
    EXPECT_FALSE(page.has("pin 1")) << page.text();
    // The user typing nothing (or the prompt timing out) refuses the pairing.
    page.setPin("");
    ASSERT_TRUE(bluez.command(std::string("pin ") + c_keyboard));
    // One such line is already there from the stranger, so waiting for the line alone would return
    // at once; the second is the answer to this request.
    ASSERT_TRUE(
        bluez.waitCountFor(std::string("AGENT RequestPinCode ") + c_keyboard + " error org.bluez.Error.Rejected", 2))
        << bluez.output();
    EXPECT_TRUE(page.has("pin 1")) << page.text();
}

// The agent's other requests while a keyboard is being paired: answered for
// that device alone.
struct AgentRequestRow {
    // Word sent to the mock, which then calls the agent's method for the address.
    const char* command;
    const char* method;
    const char* address;
    // All that follows the address in the mock's line; "ok " keeps its trailing blank because
    // Authorize returns no value.
    const char* answer;
};

// Takes SetUp() and pair() from the pairing fixture and adds the row as parameter.
class BtAgentRequest : public BtPairingTest, public ::testing::WithParamInterface<AgentRequestRow> { };

TEST_P(BtAgentRequest, IsAnsweredOnlyForTheDeviceBeingPaired)
{
    ASSERT_NO_FATAL_FAILURE(pair());
    const AgentRequestRow& row = GetParam();
    ASSERT_TRUE(bluez.command(std::string(row.command) + " " + row.address));
    // The newline makes the match reach the line's end; without it the expected "ok " would also
    // accept "ok 0".
    EXPECT_TRUE(bluez.waitFor(std::string("AGENT ") + row.method + " " + row.address + " " + row.answer + "\n"))
        << bluez.output();
}

INSTANTIATE_TEST_SUITE_P(Requests, BtAgentRequest,
    ::testing::Values(AgentRequestRow { "passkey", "RequestPasskey", c_keyboard, "ok 0" },
        AgentRequestRow { "passkey", "RequestPasskey", c_other, "error org.bluez.Error.Rejected" },
        AgentRequestRow { "authorize", "Authorize", c_keyboard, "ok " },
        AgentRequestRow { "authorize", "Authorize", c_other, "error org.bluez.Error.Rejected" }));

// The keyboard was never reported connected, yet Connected false is enough to end a pending
// pairing: the page hears of the failure, the created device is removed and the mouse alone
// remains.
TEST_F(BtPairingTest, TheDeviceDroppingTheConnectionAbortsThePairing)
{
    ASSERT_NO_FATAL_FAILURE(pair());
    ASSERT_TRUE(bluez.command(std::string("prop ") + c_keyboard + " org.bluez.Device Connected bool false"));
    ASSERT_TRUE(page.waitFor("pairing 0")) << page.text();
    EXPECT_TRUE(bluez.waitFor(std::string("CALL org.bluez.Adapter.RemoveDevice ") + c_keyboardPath)) << bluez.output();
    EXPECT_EQ(machine.pairingState(), BtMachine::PairingIdle);
    EXPECT_EQ(machine.deviceCount(), 1u);
    EXPECT_EQ(bluez.count("Input.Connect"), 0u);
}

// pair() is not used, as it would wait for a CreatePairedDevice call that must not come when
// CreateDevice fails.
TEST_F(BtPairingTest, ABluezRefusalEndsThePairingAsAFailure)
{
    ASSERT_TRUE(bluez.command("fail CreateDevice"));
    machine.pairDeviceAndConnect(c_keyboard);
    // Checked without waiting: the failure has to reach the page before pairDeviceAndConnect
    // returns.
    EXPECT_TRUE(page.has("pairing 0")) << page.text();
    EXPECT_EQ(machine.pairingState(), BtMachine::PairingIdle);
    EXPECT_EQ(machine.deviceCount(), 1u);
    EXPECT_EQ(bluez.count("CreatePairedDevice"), 0u);

    // Without an address only the search stops.
    machine.startDiscovery();
    machine.pairDeviceAndConnect(nullptr);
    EXPECT_FALSE(machine.isDiscovering());
    EXPECT_EQ(page.calls().back(), "pairing 0");
}

} // namespace
