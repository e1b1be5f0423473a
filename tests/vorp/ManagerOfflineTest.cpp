// Switching the control link's transports off: what the device queued for
// the master just before (a report that a call ended, the offline record)
// still reaches the transport before the link goes. The stack's thread is
// played by the test, which runs its send passes only once the switch is
// under way, and the protocol's clock stands still, so no bound can elapse.
#include "VorpFakeClock.h"
#include "VorpPanelTestServices.h"
#include "VorpTestTransport.h"
#include "support/Eventually.h"
#include "support/TempSysRoot.h"

#include "vorp/VORPManager.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The mesh transport is the only one, and one the test drives.
class TestLinkManager : public VORPManager {
public:
    using VORPManager::VORPManager;
    VorpTransport* createTransport(const char* name) override
    {
        link = new TestTransport(name);
        return link;
    }
    TestTransport* link = nullptr;
};

class ManagerOffline : public SysRootTest {
protected:
    // A registered device on the test link, with nothing left to send.
    void SetUp() override
    {
        VorpDevice* device = manager.getDevice();
        device->addDeviceInfo(0, 0, 0, 1, 2, 3, nullptr, "1.0", "Panel", "Maker");
        device->setDeviceNumber(10001);
        device->setOnline(true);
        device->setStack(manager.getStack());
        manager.initTransports(VORPManager::MeshBit);
        ASSERT_NE(manager.link, nullptr);
        manager.link->setEnabled(true);
        manager.link->link(true);
        ASSERT_TRUE(manager.getStack()->getConnectionStatus());
        device->setConnectionStatus(VorpBaseDevice::CONNECTION_NORMAL);
        while (manager.getStack()->checkForMessages()) { }
        manager.link->takeWritten();
        ASSERT_EQ(device->getMessageCount(), 0);
    }
    void TearDown() override
    {
        // A wait that was never answered ends at its bound.
        clock.advance(3600000);
        if (switching.joinable())
            switching.join();
    }

    // Switches every transport off on a thread of its own, then delivers the
    // transport's events as its thread would: the stack lets it go.
    void switchOff()
    {
        switching = std::thread([this] {
            manager.enableTransports(VORPManager::AllBits, false);
            manager.link->dispatchEvents();
            off = true;
        });
    }

    FakeClock clock { 100000 };
    TestPanelServices services;
    TestLinkManager manager { services };
    std::thread switching;
    std::atomic<bool> off { false };
};

uint16_t commandOf(const std::vector<uint8_t>& frame)
{
    return frame.size() >= 22 ? vorp::get16(frame.data() + 20) : 0;
}

// The text of a Command_DM frame: after the source triple, type and length.
std::string commandText(const std::vector<uint8_t>& frame)
{
    if (frame.size() < 31)
        return std::string();
    const size_t length = vorp::get16(frame.data() + 29);
    if (frame.size() < 31 + length)
        return std::string();
    return std::string(frame.begin() + 31, frame.begin() + 31 + long(length));
}

TEST_F(ManagerOffline, WhatWasQueuedIsSentBeforeTheTransportsGo)
{
    VorpStack* stack = manager.getStack();
    ASSERT_EQ(manager.getDevice()->sndCommand(1, "^ICE"), 0);
    switchOff();
    // Either the switch waits for the stack, or it is already done.
    ASSERT_TRUE(eventually([&] { return off.load() || stack->sentWaiters() > 0; }));
    ASSERT_TRUE(eventually([&] {
        stack->checkForMessages();
        return off.load();
    }));
    switching.join();

    const auto written = manager.link->takeWritten();
    ASSERT_EQ(written.size(), 2u) << "what was queued did not reach the transport";
    EXPECT_EQ(commandOf(written[0]), VorpCommand::Command_DM);
    EXPECT_EQ(commandText(written[0]), "^ICE");
    EXPECT_EQ(commandOf(written[1]), VorpCommand::DeviceInfo_DM) << "the offline record";
    EXPECT_EQ(manager.getDevice()->getMessageCount(), 0);
    EXPECT_FALSE(stack->getConnectionStatus()) << "the transports are still on";
    EXPECT_FALSE(manager.link->isEnabled());
}

// Without a link nothing drains the queue: the switch does not wait.
TEST_F(ManagerOffline, WithoutALinkTheSwitchDoesNotWait)
{
    VorpStack* stack = manager.getStack();
    manager.link->link(false);
    ASSERT_FALSE(stack->getConnectionStatus());
    ASSERT_EQ(manager.getDevice()->sndCommand(1, "^ICE"), 0);
    switchOff();
    switching.join();
    EXPECT_EQ(stack->sentWaiters(), 0);
    EXPECT_TRUE(manager.link->takeWritten().empty());
    EXPECT_FALSE(manager.link->isEnabled());
}

// A wait ends at its bound on the protocol's clock when the stack never
// empties the queue.
TEST_F(ManagerOffline, AQueueThatIsNotSentEndsTheWaitAtItsBound)
{
    VorpStack* stack = manager.getStack();
    manager.link->failWrites = true;
    ASSERT_EQ(manager.getDevice()->sndCommand(1, "^ICE"), 0);
    switchOff();
    ASSERT_TRUE(eventually([&] { return off.load() || stack->sentWaiters() > 0; }));
    ASSERT_FALSE(off.load()) << "the switch did not wait";
    stack->checkForMessages();
    EXPECT_FALSE(off.load());
    clock.advance(VorpStack::c_linkChangePauseMs * 1000);
    switching.join();
    EXPECT_TRUE(off.load());
    EXPECT_GT(manager.getDevice()->getMessageCount(), 0);
}

} // namespace
