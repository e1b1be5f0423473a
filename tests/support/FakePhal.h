// A platform for tests: the pure operations answer as a bare board would,
// the services are whatever the test hands in, and the interface list can be
// filled from outside.
#pragma once

#include "phal/PHAL.h"

#include <memory>

class NvData;
class PHALInfo;
class PowerManager;
class SleepManager;

// The test sets the public fields directly, and the getters return them as they are at each call.
// The service pointers are borrowed: nothing here deletes them, so the test must keep each object
// alive while code under test may ask for it.
class FakePhal : public PHAL {
public:
    PHALInfo* getPhalInfo() override { return m_info; }
    InputManagerHandle* getInputManager() override { return nullptr; }
    PHALVideoRGB* getPhalVideo() override { return nullptr; }
    NvData* getNvData() override { return m_nv; }
    PowerManager* getPowerManager() override { return m_power; }
    VorpManagerHandle* getVorpManager() override { return nullptr; }
    Resolution* getResolution() override { return nullptr; }
    SleepManager* getSleepManager() override { return m_sleep; }
    bool supportsSound() override { return true; }
    // Callers get null here. ScreenPhal overrides this where a test needs a real frame buffer.
    FrameBufferHandle* resizeFrameBuffer() override { return nullptr; }
    void screenOn() override { }
    void screenOff(bool) override { }
    // Writes through all three pointers without a check, so none may be null.
    void updateScreenResolution(int* width, int* height, int* refresh) override
    {
        *width = 800;
        *height = 480;
        *refresh = 60;
    }
    void updateSensorSetup(int, int) override { }
    void updatePowerSetup(int, int) override { }
    void updateSetupButton(int, int) override { }
    void updateSetupScreen() override { }
    void updateInfoSetup(int, int) override { }
    bool isCallAudioActive() override { return false; }
    int getScreenSizeCode() override { return 0; }
    bool supportsWireless() override { return m_wireless; }
    // Stays false even when m_wireless is set: a test can have a board that supports wireless yet
    // has no such interface.
    bool hasWirelessInterface() override { return false; }
    bool hasWiredInterface() override { return true; }
    bool hasUsbInterface() override { return true; }
    const char* getProductName() override { return "Test"; }
    const char* getFirmwareVersion() override { return "v0.0.0"; }
    const char* getCacheRootDirectory() override { return "/opt/qel"; }
    const char* getWiredInterfaceName() override { return m_wired; }
    const char* getWirelessInterfaceName() override { return m_wirelessName; }
    const char* getCurrentInterface() override { return m_current; }
    bool isTaveloS() override { return m_taveloS; }
    bool supportsZigbee() override { return m_zigbee; }

    // Ownership of the new interface passes to the base class's list. The present flag is set
    // first, because item is empty after the move.
    void add(const char* name, bool present = false)
    {
        auto item = std::make_unique<NetworkInterface>(name, nullptr, 0);
        item->setPresent(present);
        addNetworkInterface(std::move(item));
    }

    PHALInfo* m_info = nullptr;
    NvData* m_nv = nullptr;
    PowerManager* m_power = nullptr;
    SleepManager* m_sleep = nullptr;
    bool m_wireless = false;
    bool m_taveloS = true;
    bool m_zigbee = false;
    // The names are plain pointers, not copies. A test that assigns one must keep its characters
    // alive; a string literal does so by itself.
    const char* m_wired = "eth0";
    const char* m_wirelessName = "eth1";
    // Null until the test names one, which stands for no interface in use.
    const char* m_current = nullptr;
};
