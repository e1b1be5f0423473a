// The manager with a radio on the simulated module's pty: the mesh transport
// exists only where the platform reports the radio, joins the configured
// network, keeps the radio's extended PAN id in the settings and its
// firmware version in the radio's platform record, and the radio firmware
// the gateway pushes is kept in the module's image file when the gateway
// asks for the download.
#include "VorpPanelTestServices.h"
#include "ZigBeeMemoryRadio.h"
#include "support/Eventually.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpZigBeeTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr const char* c_device = "/dev/ttyZB0";

class ZigBeeManager : public SysRootTest {
protected:
    void TearDown() override { manager.reset(); }

    // Runs the transport's loop (its thread is not started here) until the
    // condition holds.
    bool runUntil(VorpZigBeeTransport& mesh, const std::function<bool()>& done, int ms = 20000)
    {
        return eventually(
            [&] {
                if (done())
                    return true;
                mesh.runOnce();
                return false;
            },
            std::chrono::milliseconds(ms), std::chrono::milliseconds(0));
    }

    // A manager whose mesh transport is joined to MESHNET1 on the simulator.
    VorpZigBeeTransport* joinedMesh(VorpCodecPeer& module)
    {
        EXPECT_TRUE(module.running());
        EXPECT_TRUE(module.ask("radio-open link=" + sysroot.path(c_device)).ok);
        services.meshDevice = c_device;
        services.localInfo.setMeshExtPanId(GfString("MESHNET1"));
        manager = std::make_unique<VORPManager>(services);
        manager->initTransports(VORPManager::MeshBit);
        VorpZigBeeTransport* mesh = manager->getMesh();
        if (!mesh)
            return nullptr;
        mesh->wantConnection(true);
        if (!runUntil(*mesh, [&] { return mesh->getConnectionStatus() == VorpTransport::StatusConnected; }))
            return nullptr;
        return mesh;
    }

    TestPanelServices services;
    std::unique_ptr<VORPManager> manager;
};

TEST_F(ZigBeeManager, NoRadioNoMeshTransport)
{
    manager = std::make_unique<VORPManager>(services);
    manager->initTransports(VORPManager::MeshBit);
    EXPECT_EQ(manager->getMesh(), nullptr);
}

TEST_F(ZigBeeManager, PushedRadioFirmwareIsKeptInTheImageFile)
{
    VorpCodecPeer module(ZIGBEE_MODULE);
    sysroot.write("/opt/firmware/.keep", "");
    VorpZigBeeTransport* mesh = joinedMesh(module);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(module.ask("radio-state")["joined"], "1");

    // Two 64-byte blocks from the gateway, then its download request.
    std::string image;
    for (int i = 0; i < 128; ++i)
        image += char(i * 3 + 1);
    for (int block = 0; block < 2; ++block) {
        const std::string values = (block ? "0001" : "0000") + VorpCodecPeer::hex(image.substr(size_t(block) * 64, 64));
        ASSERT_TRUE(module.ask("radio-push struct=2 field=0xff src=0 values=" + values).ok);
    }
    ASSERT_TRUE(module.ask("radio-push struct=0 field=3 src=0 values=0004").ok);
    ASSERT_TRUE(runUntil(*mesh, [&] { return sysroot.exists(VORPManager::c_meshImagePath); }));
    EXPECT_EQ(sysroot.read(VORPManager::c_meshImagePath), image);
}

TEST_F(ZigBeeManager, RadioVersionGoesIntoItsPlatformRecordAndTheDeviceInfo)
{
    VorpPlatformRecord radio;
    radio.objectId = 50;
    radio.name = "ZigBee Radio";
    services.radioRecord = radio;
    VorpCodecPeer module(ZIGBEE_MODULE);
    ASSERT_TRUE(module.ask("radio-config firmware=ZB-3.0.7").ok);
    VorpZigBeeTransport* mesh = joinedMesh(module);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(runUntil(*mesh, [&] { return !services.log.starting("notify 450").empty(); }));
    EXPECT_EQ(services.log.starting("version "), std::vector<std::string> { "version 50 ZB-3.0.7" });
    VorpDevice* device = manager->getDevice();
    VorpDeviceInfo info;
    ASSERT_TRUE(device->getDeviceInfo(device->getDeviceNumber(), 50, &info));
    EXPECT_STREQ(info.version, "ZB-3.0.7");
    EXPECT_STREQ(info.name, "ZigBee Radio");

    // The same version again changes nothing.
    services.log.take();
    mesh->enableStatistics(true);
    ASSERT_TRUE(runUntil(*mesh, [&] { return services.log.starting("notify 0").size() >= 2; }));
    EXPECT_TRUE(services.log.starting("version ").empty());
    EXPECT_TRUE(services.log.starting("notify 450").empty());
}

TEST_F(ZigBeeManager, NoRadioRecordNoVersionStored)
{
    VorpCodecPeer module(ZIGBEE_MODULE);
    VorpZigBeeTransport* mesh = joinedMesh(module);
    ASSERT_NE(mesh, nullptr);
    mesh->enableStatistics(true);
    ASSERT_TRUE(runUntil(*mesh, [&] { return services.log.starting("notify 0").size() >= 2; }));
    EXPECT_TRUE(services.log.starting("version ").empty());
    VorpDeviceInfo info;
    EXPECT_FALSE(manager->getDevice()->getDeviceInfo(manager->getDevice()->getDeviceNumber(), 50, &info));
}

TEST_F(ZigBeeManager, TheExtendedPanIdTheRadioJoinedWithIsKeptInTheSettings)
{
    VorpCodecPeer module(ZIGBEE_MODULE);
    VorpZigBeeTransport* mesh = joinedMesh(module);
    ASSERT_NE(mesh, nullptr);
    // A change that reached the transport but not the settings (the
    // transport rejoins with it and reports the address anew).
    mesh->setConnectionInfo("NEWNET22", nullptr);
    mesh->enableStatistics(true);
    ASSERT_TRUE(runUntil(*mesh, [&] { return services.localInfo.get(&LocalRecord::meshExtPanId) == "NEWNET22"; }));
}

} // namespace

namespace {

// A manager whose mesh transport drives a radio on an in-memory line.
class MemoryRadioManager : public VORPManager {
public:
    MemoryRadioManager(VorpPanelServices& services, zigbeetest::MemoryRadio& radio)
        : VORPManager(services)
        , m_radio(radio)
    {
    }
    VorpTransport* createTransport(const char* name) override { return new VorpZigBeeTransport(name, &m_radio); }

private:
    zigbeetest::MemoryRadio& m_radio;
};

} // namespace

TEST_F(ZigBeeManager, EachAcceptedFirmwareBlockShowsTheLoadsProgress)
{
    CallLog levels;
    ElementRecorder bar(levels);
    services.levelDispatcher.setLevelCount(0, VORPManager::c_meshProgressLevel);
    const uint32_t params[9] = {};
    services.levelDispatcher.registerLevel(&bar, 0, VORPManager::c_meshProgressLevel, 0, params);
    zigbeetest::MemoryRadio radio;
    MemoryRadioManager radioManager(services, radio);
    radioManager.initTransports(VORPManager::MeshBit);
    ASSERT_NE(radioManager.getMesh(), nullptr);

    // Three blocks; the bootloader asks for CRC blocks, then takes each.
    const std::vector<uint8_t> image(3 * 128, 0x5A);
    radio.meshDownload(image.data(), int(image.size()));
    radio.startDownload();
    radio.feed({ 0x43 });
    radio.serviceRadio();
    for (int block = 0; block < 3; ++block) {
        radio.feed({ 0x06 });
        radio.serviceRadio();
        radioManager.onTransportEvent(VorpTransportEvent::MeshModule, 1, 0);
    }
    // The bar's element hears each value once per entry it registered.
    std::vector<std::string> shown = levels.take();
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    const std::string level = "level 0 " + std::to_string(VORPManager::c_meshProgressLevel) + " UByte=";
    EXPECT_EQ(shown, (std::vector<std::string> { level + "33", level + "66", level + "100" }));
}
