// The manager with a radio on the simulated module's pty: the mesh transport
// exists only where the platform reports the radio, joins the configured
// network, and the radio firmware the gateway pushes is kept in the
// module's image file when the gateway asks for the download.
#include "VorpPanelTestServices.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpZigBeeTransport.h"

#include <gtest/gtest.h>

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
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testDeadlineMs(ms));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            mesh.runOnce();
        }
        return true;
    }

    TestPanelServices services;
    std::unique_ptr<VORPManager> manager;
};

TEST_F(ZigBeeManager, NoRadioNoMeshTransport)
{
    manager = std::make_unique<VORPManager>(&services);
    manager->initTransports(VORPManager::MeshBit);
    EXPECT_EQ(manager->getMesh(), nullptr);
}

TEST_F(ZigBeeManager, PushedRadioFirmwareIsKeptInTheImageFile)
{
    VorpCodecPeer module(ZIGBEE_MODULE);
    ASSERT_TRUE(module.running());
    ASSERT_TRUE(module.ask("radio-open link=" + sysroot.path(c_device)).ok);
    sysroot.write("/opt/firmware/.keep", "");
    services.meshDevice = c_device;
    services.localInfo.setMeshExtPanId(GfString("MESHNET1"));
    manager = std::make_unique<VORPManager>(&services);
    manager->initTransports(VORPManager::MeshBit);
    VorpZigBeeTransport* mesh = manager->getMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->wantConnection(true);
    ASSERT_TRUE(runUntil(*mesh, [&] { return mesh->getConnectionStatus() == VorpTransport::StatusConnected; }));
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

} // namespace
