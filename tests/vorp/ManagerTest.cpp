// The control-link manager on its own: ports and their counts, the
// transports a mask makes and their settings, transport events, the
// credentials the device is given.
#include "VorpPanelTestServices.h"
#include "VorpTestDevice.h"
#include "support/TempSysRoot.h"

#include "base/Base64.h"
#include "event/DockEvent.h"
#include "vorp/VORPManager.h"
#include "vorp/VORPRouter.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpFileTransfer.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpScanner.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpTransportListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kv/KvUniqueFd.h"
#include "support/Eventually.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

namespace {

namespace E = VorpTransportEvent;

// Every test starts from fresh services and one manager built on them. Tests change the services
// after that and expect the manager to see the change on its next call, so both must work on the
// same object.
class ManagerTest : public SysRootTest {
protected:
    void SetUp() override
    {
        // The port count is set both in the services and in the channel dispatcher, and before the
        // manager is built.
        services.ports = 2;
        services.channelDispatcher.setPortCount(2);
        // The master is reached by address, and the address is loopback, so a connect attempt by a
        // started link stays on this machine.
        services.localInfo.setMasterMode(VorpIpTransport::ModeUrl);
        services.localInfo.setMasterIp(GfString("127.0.0.1"));
        services.localInfo.setMasterPort(9);
        services.localInfo.setMasterSystem(4);
        manager = std::make_unique<VORPManager>(services);
    }
    // The manager goes first, while the element, its log and the services it was built on still
    // exist.
    void TearDown() override { manager.reset(); }

    // A project element on a channel or a level, so the dispatchers know it.
    void useChannel(uint16_t port, uint16_t channel)
    {
        // The channel's number doubles as the port's channel count, so the element sits on the
        // last channel: channel 256 makes a port of 256 channels.
        services.channelDispatcher.setChannelCount(port, channel);
        services.channelDispatcher.registerElement(&element, port, channel);
    }
    void useLevel(uint16_t port, uint16_t level, uint8_t params)
    {
        // Only the first three of the nine words are given; the language sets the other six to
        // zero.
        const uint32_t words[9] = { 1, 2, 3 };
        services.levelDispatcher.setLevelCount(port, level);
        services.levelDispatcher.registerLevel(&element, port, level, params, words);
    }

    TestPanelServices services;
    CallLog elementLog;
    ElementRecorder element { elementLog };
    std::unique_ptr<VORPManager> manager;
};

// A zero in highestChannel or highestLevel means that no element is registered for it. The last
// two fields are the counts the device must hold afterwards.
struct CountCase {
    const char* name;
    uint16_t highestChannel;
    uint16_t sensorChannels;
    uint16_t highestLevel;
    int channels;
    int levels;
};

class PortCounts : public ManagerTest, public ::testing::WithParamInterface<CountCase> { };

// The services describe port 1, configurePort turns that into counts, and the device is asked what
// it ended up with.
TEST_P(PortCounts, OnlyCountsAboveTheDefaultsArePassedOn)
{
    const auto& c = GetParam();
    if (c.highestChannel)
        useChannel(1, c.highestChannel);
    // The sensor port is named in every row; with zero sensor channels it must not change the
    // count.
    services.sensorPort = 1;
    services.sensorChannels = c.sensorChannels;
    if (c.highestLevel)
        useLevel(1, c.highestLevel, 0);
    // The device is told of both ports before port 1 is configured.
    manager->getDevice()->setPortCount(2);
    manager->configurePort(1);
    // The larger source decides: an element on channel 10 and 400 sensor channels give 400. A
    // count that stays within the default leaves 255 channels and 8 levels in place.
    EXPECT_EQ(manager->getDevice()->getChannelCount(1), c.channels);
    EXPECT_EQ(manager->getDevice()->getLevelCount(1), c.levels);
}

// The rows sit around the defaults. Channel 200 leaves 255 and channel 256 gives 256; level 8
// leaves 8 and level 9 gives 9.
INSTANTIATE_TEST_SUITE_P(Manager, PortCounts,
    ::testing::Values(CountCase { "Channel200KeepsTheDefault", 200, 0, 0, 255, 8 },
        CountCase { "Channel256IsAnnounced", 256, 0, 0, 256, 8 },
        CountCase { "SensorChannelsCount", 10, 400, 0, 400, 8 },
        CountCase { "EightLevelsKeepTheDefault", 0, 0, 8, 255, 8 },
        CountCase { "NineLevelsAreAnnounced", 0, 0, 9, 255, 9 }),
    [](const auto& info) { return std::string(info.param.name); });

// Follows a channel change from the dispatcher through the router into the device's message queue,
// for a port that was added after communication had started.
TEST_F(ManagerTest, AnAddedPortIsAnnouncedAndRouted)
{
    manager->startCommunication(VORPManager::EthernetBit);
    manager->addPort(3, true);
    VorpDevice& device = *manager->getDevice();
    // No element is registered on port 3, so these counts come from addPort itself.
    EXPECT_EQ(device.getChannelCount(3), 1200);
    EXPECT_EQ(device.getLevelCount(3), 500);
    EXPECT_GE(device.getPortIndex(3), 0);
    // Read after addPort, so that messages queued for the new port's counts are not mistaken for
    // the channel change.
    const uint16_t before = device.getMessageCount();
    services.channelDispatcher.sendChannel(3, 17, 1, nullptr);
    // The message is counted on the stack's side, which may be a moment late
    // on a loaded machine.
    eventually([&] { return device.getMessageCount() != before; }, std::chrono::seconds(5));
    // The wait above ends early or runs out without a verdict; this comparison is what decides the
    // test.
    EXPECT_GT(device.getMessageCount(), before) << "the router did not receive port 3";
}

TEST_F(ManagerTest, AnInstalledFileTransferAnswersThroughThePanelsDevice)
{
    // Made without a device, as a platform makes its installer early.
    class Endpoint : public VorpFileTransfer {
    public:
        // Both pointers are null, so the device seen later can only have come from
        // setFileTransfer.
        Endpoint()
            : VorpFileTransfer(nullptr, nullptr)
        {
        }
        // Opens the protected member of the base class to the test.
        VorpBaseDevice* device() const { return m_device; }
    };
    auto* endpoint = new Endpoint;
    manager->setFileTransfer(endpoint);
    EXPECT_EQ(endpoint->device(), manager->getDevice());
}

// Checks the state right after start, then that restartTransports works out afresh which links are
// enabled.
TEST_F(ManagerTest, TheStartupMaskMakesOnlyTheEthernetTransport)
{
    EXPECT_TRUE(manager->startCommunication(VORPManager::EthernetBit));
    ASSERT_NE(manager->getEthernet(), nullptr);
    // A link whose bit is missing from the mask is not made at all, so its getter gives null
    // instead of a disabled transport.
    EXPECT_EQ(manager->getUsb(), nullptr);
    EXPECT_EQ(manager->getWireless(), nullptr);
    EXPECT_STREQ(manager->getCurrentTransportName(), "Any");
    VorpIpTransport& ethernet = *manager->getEthernet();
    EXPECT_EQ(ethernet.getConnectionMode(), VorpIpTransport::ModeUrl);
    EXPECT_EQ(ethernet.getMasterURL(), "127.0.0.1");
    EXPECT_EQ(ethernet.getInterfaceName(), "lo");
    EXPECT_EQ(manager->getRouter()->getDevice(), manager->getDevice());
    // The test never registers the manager anywhere; Instance() must already lead to the one the
    // fixture built.
    EXPECT_EQ(VORPManager::Instance(), manager.get());
    // AllBits also names the USB and wireless links, which are null here, so the call has to pass
    // over links that were not made.
    manager->setTransportsEnabled(VORPManager::AllBits, false);
    EXPECT_FALSE(ethernet.isEnabled());
    // A link disabled by hand does not stay so: the restart decides again from the dock setting
    // and enables it.
    manager->restartTransports();
    EXPECT_TRUE(ethernet.isEnabled()) << "without a docking station the wired link runs";
}

// The dock value is read again on each call: with 2 the link is made but left disabled, and after
// the change to 8 a restart enables the same link.
TEST_F(ManagerTest, ADockThatIsNotThereSwitchesTheWiredLinkOff)
{
    services.dock = 2;
    manager->initTransports(VORPManager::EthernetBit);
    EXPECT_FALSE(manager->getEthernet()->isEnabled());
    services.dock = 8;
    manager->restartTransports();
    EXPECT_TRUE(manager->getEthernet()->isEnabled());
}

// The new address is stored together with listen mode, but the link takes it over only once the
// mode is back to URL.
TEST_F(ManagerTest, ListenModeChangesOnlyTheConnectionMode)
{
    manager->initTransports(VORPManager::EthernetBit | VORPManager::UsbBit);
    VorpIpTransport& ethernet = *manager->getEthernet();
    services.localInfo.setMasterMode(VorpIpTransport::ModeListen);
    services.localInfo.setMasterIp(GfString("10.0.0.9"));
    manager->updateTransportSettings(VORPManager::AllBits);
    EXPECT_EQ(ethernet.getConnectionMode(), VorpIpTransport::ModeListen);
    EXPECT_EQ(ethernet.getMasterURL(), "127.0.0.1");
    EXPECT_EQ(manager->getUsb()->getConnectionMode(), VorpIpTransport::ModeAuto) << "the USB link's settings are fixed";
    services.localInfo.setMasterMode(VorpIpTransport::ModeUrl);
    // Applies the settings to this one transport. The address that was waiting since listen mode
    // now reaches the link.
    manager->updateInterfaceSettings(&ethernet);
    EXPECT_EQ(ethernet.getMasterURL(), "10.0.0.9");
    // A null transport must be accepted; getting past the call is the whole check.
    manager->updateInterfaceSettings(nullptr);
}

TEST_F(ManagerTest, EmptyCredentialsReachTheDeviceEmpty)
{
    // Mask 0 makes no link, yet the device still gets its credentials from this call.
    manager->startCommunication(0);
    VorpEncryptData data;
    // An assertion, because the fields read below mean something only if the device filled them
    // in.
    ASSERT_TRUE(manager->getDevice()->getEncryptData(manager->getDevice()->getDeviceNumber(), &data));
    EXPECT_STREQ(data.user, "");
    EXPECT_STREQ(data.password, "");
}

TEST_F(ManagerTest, StoredCredentialsAreDecoded)
{
    // The settings keep user and password in Base64 and the device holds them as plain text. They
    // are stored before startCommunication, the call that hands them over.
    services.localInfo.setMasterUser(base64Encode(GfString("installer")));
    services.localInfo.setMasterPassword(base64Encode(GfString("s3cret")));
    manager->startCommunication(0);
    VorpEncryptData data;
    ASSERT_TRUE(manager->getDevice()->getEncryptData(manager->getDevice()->getDeviceNumber(), &data));
    EXPECT_STREQ(data.user, "installer");
    EXPECT_STREQ(data.password, "s3cret");
}

// The stat field is the one statistic that must rise; 0 lies outside the checked range of 1 to 10
// and so means none.
struct EventCase {
    const char* name;
    int code;
    uintptr_t datum;
    int stat;
};

class StatisticsEvents : public ManagerTest, public ::testing::WithParamInterface<EventCase> { };

TEST_P(StatisticsEvents, CountTheirStatistic)
{
    const auto& c = GetParam();
    manager->onTransportEvent(c.code, c.datum, 0);
    // All ten counters are compared, so an event that also raised a second one would fail. For
    // "MessageDropped" only number 5 may read 1.
    for (int id = 1; id <= 10; ++id)
        EXPECT_EQ(services.stat(id), id == c.stat ? 1 : 0) << "statistic " << id;
}

// Statistics 2 and 3 share counter 5. Number 7 is unknown and must be ignored, and the two
// connection events must leave the counters alone.
INSTANTIATE_TEST_SUITE_P(Manager, StatisticsEvents,
    ::testing::Values(EventCase { "FrameReceived", E::Statistics, 1, 1 },
        EventCase { "MessageDropped", E::Statistics, 2, 5 }, EventCase { "ChecksumError", E::Statistics, 3, 5 },
        EventCase { "MessageHandled", E::Statistics, 4, 2 }, EventCase { "FrameTransmitted", E::Statistics, 5, 3 },
        EventCase { "Timeout", E::Statistics, 6, 4 }, EventCase { "UnknownStatistic", E::Statistics, 7, 0 },
        EventCase { "ConnectedIsTheStacks", E::Connection, 1, 0 },
        EventCase { "DisconnectedIsTheStacks", E::Connection, 2, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The id is the number expected in the event log; online tells whether the event has to switch the
// device online.
struct TextEventCase {
    const char* name;
    int code;
    uint32_t id;
    bool online;
};

class TextEvents : public ManagerTest, public ::testing::WithParamInterface<TextEventCase> { };

TEST_P(TextEvents, GoToTheEventLogAsData)
{
    const auto& c = GetParam();
    // The device starts offline, so a row that expects true proves that the event itself switched
    // it on.
    manager->getDevice()->setOnline(false);
    // Empties the log, so the comparison below sees only what the event writes.
    services.log.take();
    // A format in the text stays text.
    const char* text = "link %s %n for Ethernet";
    // The datum carries the text's address as an integer, so the text must live until the call
    // returns. Were it used as a format, %s and %n would reach for arguments that do not exist.
    manager->onTransportEvent(c.code, reinterpret_cast<uintptr_t>(text), 0);
    // The whole list is compared: one record, with the text unchanged behind its number.
    EXPECT_EQ(services.log.take(), std::vector<std::string> { "eventlog " + std::to_string(c.id) + " " + text });
    EXPECT_EQ(manager->getDevice()->isOnline(), c.online);
}

// Each event has an id of its own, a single bit. The three failures leave the device offline and
// the five connects bring it online.
INSTANTIATE_TEST_SUITE_P(Manager, TextEvents,
    ::testing::Values(TextEventCase { "TransportTimeout", E::TransportTimeout, 16, false },
        TextEventCase { "SocketClosure", E::SocketClosure, 2, false },
        TextEventCase { "SocketError", E::SocketError, 4, false },
        TextEventCase { "ListenConnect", E::ListenConnect, 64, true },
        TextEventCase { "AutoConnect", E::AutoConnect, 128, true },
        TextEventCase { "UrlConnect", E::UrlConnect, 32, true },
        TextEventCase { "UrlUdpConnect", E::UrlUdpConnect, 8192, true },
        TextEventCase { "DiscoveryConnect", E::DiscoveryConnect, 4096, true }),
    [](const auto& info) { return std::string(info.param.name); });

// The transport tells the stack of its connection before it posts the text
// event of its connect routine, so the registration is under way when the
// manager hears the latter; the first record is already out.
TEST_F(ManagerTest, AConnectEventDoesNotSendTheFirstRecordAgain)
{
    FakeDeviceStack stack;
    VorpDevice* device = manager->getDevice();
    // The device belongs to the manager and outlives the local stack. This object is declared
    // after the stack, so it is destroyed before it and detaches the device even when an assertion
    // leaves the test early.
    struct Detach {
        VorpDevice* device;
        ~Detach() { device->setStack(nullptr); }
    } detach { device };
    // The device has its record, its number and its online state before it gets the stack, because
    // attaching the stack starts the registration.
    device->addDeviceInfo(0, 0, 0, 1, 2, 3, nullptr, "1.0", "Panel", "Maker");
    device->setDeviceNumber(10001);
    device->setOnline(true);
    device->setStack(&stack);
    ASSERT_EQ(device->getConnectionStatus(), VorpBaseDevice::CONNECTION_UNREGISTERED);
    ASSERT_EQ(device->getMessageCount(), 1);
    // Takes the first record out of the queue, as sending it would. The caller owns the message it
    // gets and deletes it; the queue is now empty.
    delete device->checkForRetries();

    // With the queue at 0, any record queued by this event would show in the count.
    manager->onTransportEvent(E::UrlConnect, reinterpret_cast<uintptr_t>("URL Connect"), 0);
    EXPECT_EQ(device->getMessageCount(), 0) << "the first record was queued again";
    EXPECT_EQ(device->getConnectionStatus(), VorpBaseDevice::CONNECTION_UNREGISTERED);
}

// Result 3 is reported as status 7 and result 4 as status 8, in that order. Result 1 must add no
// report, which the comparison of the whole list proves.
TEST_F(ManagerTest, AuthenticationFailuresAreReportedAsConnectionStatus)
{
    manager->onTransportEvent(E::AuthenticationResult, 3, 0);
    manager->onTransportEvent(E::AuthenticationResult, 4, 0);
    manager->onTransportEvent(E::AuthenticationResult, 1, 0);
    EXPECT_EQ(services.log.starting("com status"), (std::vector<std::string> { "com status 7", "com status 8" }));
}

TEST_F(ManagerTest, AnAddressSwapIsAnnounced)
{
    manager->startCommunication(0);
    services.localInfo.setWebEnable(1);
    // The master's "RXON" opens port 1 for the panel's strings.
    nStringVariant rxon(1);
    rxon = "RXON";
    services.stringDispatcher.receiveCommand(1, &rxon);
    // Drops what the start and "RXON" have logged, so that every record found below belongs to the
    // swap.
    services.log.take();
    // Messages may already be waiting from the start, so the swap is measured against this number
    // and not against zero.
    const uint16_t queued = manager->getDevice()->getMessageCount();
    manager->onTransportEvent(E::Connection, E::AddressSwapComplete, 0);
    const auto calls = services.log.take();
    // The records are searched for one by one, so others may stand between them and their order is
    // free.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "notify 0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "eventlog 8192 VORP Connect: Address Swap to Any"), calls.end());
    auto docks = services.posted<DockEvent>();
    // An assertion, since the next lines read the first element.
    ASSERT_EQ(docks.size(), 1u);
    EXPECT_EQ(docks[0]->getCode(), 11u);
    EXPECT_EQ(docks[0]->getValue(), 0u);
    EXPECT_GT(manager->getDevice()->getMessageCount(), queued) << "no \"SWAP\" string for the master";
}

// Switching the scan off before it ever ran makes no scanner. Switching it off later ends the
// thread but keeps the object, which is why the last line can still ask it.
TEST_F(ManagerTest, TheScannerRunsOnlyWhileAsked)
{
    services.localInfo.setMasterPort(0);
    manager->enableMasterScan(false);
    EXPECT_EQ(manager->getScanner(), nullptr);
    manager->enableMasterScan(true);
    ASSERT_NE(manager->getScanner(), nullptr);
    EXPECT_TRUE(manager->getScanner()->hasThread());
    manager->enableMasterScan(false);
    EXPECT_FALSE(manager->getScanner()->hasThread());
}

TEST_F(ManagerTest, OpeningTheListAgainRetriesATakenPort)
{
    // A socket that holds the port without sharing it.
    KvUniqueFd holder(::socket(AF_INET, SOCK_DGRAM, 0));
    // A zeroed address stands for any interface and port 0, so the system picks a free port at the
    // bind; getsockname then tells which one.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    // The socket address holds the port in network byte order, while the setting takes it in host
    // order.
    services.localInfo.setMasterPort(ntohs(address.sin_port));
    manager->enableMasterScan(true);
    // The scanner cannot bind the held port, so its run ends by itself. The wait makes sure that
    // it has ended before the port is given free.
    EXPECT_TRUE(eventually([&] { return !manager->getScanner()->isRunning(); }, std::chrono::milliseconds(3000)));
    holder.reset();
    // The scan was not switched off in between, so the manager has to notice that the earlier run
    // is over and start a new one.
    manager->enableMasterScan(true);
    EXPECT_TRUE(manager->getScanner()->isRunning());
    // Right after the start even a run that is about to fail may look alive. The pause gives it
    // time to end before the second look.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(manager->getScanner()->isRunning()) << "the second run did not take the port";
    manager->enableMasterScan(false);
}

TEST_F(ManagerTest, TheMeshImageIsReadFromTheSystemRoot)
{
    // No radio on this panel: the image is read and nothing else happens.
    sysroot.write("/opt/firmware/zigbee_module.ebl", std::string(1000, 'x'));
    manager->upgradeMeshFirmware();
    manager->onTransportEvent(E::MeshModule, 2, 0);
    // The flag is set only now, so that finding it false afterwards shows the mesh address event
    // cleared it.
    services.localInfo.setMeshUseAESKey(true);
    manager->onTransportEvent(E::MeshAddress, 2, 0);
    EXPECT_FALSE(services.localInfo.get(&LocalRecord::meshUseAESKey));
}

// An Ethernet link that is never started: each break of the link that a
// setting asks for is taken at once, with where the running link would
// connect next.
class BreakCountingLink : public VorpIpTransport {
public:
    BreakCountingLink()
        : VorpIpTransport("Ethernet")
    {
    }
    // Each override lets the base class work first and then looks for a break, so a recorded break
    // shows the address and port after that setter.
    void SetConnectionMode(int mode) override
    {
        VorpIpTransport::SetConnectionMode(mode);
        take();
    }
    void SetMasterURL(const char* text) override
    {
        VorpIpTransport::SetMasterURL(text);
        take();
    }
    void setMasterPort(uint16_t port) override
    {
        VorpIpTransport::setMasterPort(port);
        take();
    }
    void setMaster(const char* url, uint16_t port) override
    {
        VorpIpTransport::setMaster(url, port);
        take();
    }
    // Forgets a pending break as well as the recorded ones; otherwise the first settings would
    // count as a change.
    void clear() { m_disconnect = false, breaks.clear(); }

    std::vector<std::string> breaks;

private:
    void take()
    {
        if (m_disconnect.exchange(false))
            breaks.push_back(getMasterURL() + ":" + std::to_string(getMasterPort()));
    }
};

struct MasterChangeRow {
    const char* name;
    const char* masterIp;
    uint16_t masterPort;
    std::vector<std::string> breaks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const MasterChangeRow& row, std::ostream* os)
{
    *os << row.name;
}

class MasterChange : public ManagerTest, public ::testing::WithParamInterface<MasterChangeRow> { };

// The master's address and port are one setting to the link: applied again
// unchanged they keep it, and any change breaks it once, towards the new
// address and port (never the new address on the default port).
TEST_P(MasterChange, BreaksTheLinkOnceTowardsTheNewMaster)
{
    const MasterChangeRow& row = GetParam();
    BreakCountingLink link;
    manager->updateInterfaceSettings(&link);
    link.clear();
    services.localInfo.setMasterIp(GfString(row.masterIp));
    services.localInfo.setMasterPort(row.masterPort);
    manager->updateInterfaceSettings(&link);
    EXPECT_EQ(link.breaks, row.breaks);
    const std::string address = row.masterIp;
    EXPECT_EQ(link.getMasterURL() + ":" + std::to_string(link.getMasterPort()),
        address.substr(0, address.find(':')) + ":" + std::to_string(row.masterPort));
}

// "Unchanged" expects an empty list and "Both" a single entry, although two values differ.
INSTANTIATE_TEST_SUITE_P(Rows, MasterChange,
    ::testing::Values(MasterChangeRow { "Unchanged", "127.0.0.1", 9, {} },
        MasterChangeRow { "AddressOnly", "10.0.0.9", 9, { "10.0.0.9:9" } },
        MasterChangeRow { "PortOnly", "127.0.0.1", 1400, { "127.0.0.1:1400" } },
        MasterChangeRow { "Both", "10.0.0.9", 1400, { "10.0.0.9:1400" } },
        // The port setting wins over one written into the address.
        MasterChangeRow { "AddressWithItsOwnPort", "10.0.0.9:1500", 1400, { "10.0.0.9:1400" } }),
    [](const ::testing::TestParamInfo<MasterChangeRow>& i) { return i.param.name; });

} // namespace
