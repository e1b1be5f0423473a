// The application's owner of the control link.
//
// The platform creates one manager at start-up, hands it the file-transfer
// handler and starts communication with its transport mask; everybody else
// reaches it through VORPManager::Instance() (or the platform's
// getVorpManager). The manager builds the panel's protocol device and the
// stack, tells the device its number, credentials, device-information
// records, ports and sizes, creates the one port router, creates the
// selected transports (bit 1 "USB", 2 "Ethernet", 4 "Wireless", 8 mesh),
// adds them to the stack and starts it. As every transport's listener it
// turns transport events into statistics, event-log entries, connection
// status, settings updates and network-setup refreshes.
//
// Life: startCommunication runs once, on the main thread, before any link
// thread exists. From then on the stack thread and the transport threads
// run until shutdown (the destructor), which stops them, takes the device
// off the stack and releases everything the manager made. Transports are
// switched on and off, never removed, while the link runs.
//
// Threads: onTransportEvent runs on the posting transport's thread; the
// other operations on their callers' threads. The manager takes no lock of
// its own; the stack, transports and device guard themselves.
#pragma once

#include "phal/VorpManagerHandle.h"
#include "vorp/VorpTransportListener.h"

#include <atomic>
#include <cstdint>
#include <memory>

class VORPRouter;
class VorpDevice;
class VorpFileTransferEndpoint;
class VorpIpTransport;
class VorpPanelServices;
class VorpScanner;
class VorpStack;
class VorpTransport;
class VorpZigBeeInterface;
class VorpZigBeeTransport;
struct KvLogger;

class VORPManager : public VorpTransportListener, public VorpManagerHandle {
public:
    // The manager behind the platform's handle (PHAL::getVorpManager); null
    // for none.
    static VORPManager* of(VorpManagerHandle* handle) { return static_cast<VORPManager*>(handle); }

    enum TransportBit : uint32_t { UsbBit = 1, EthernetBit = 2, WirelessBit = 4, MeshBit = 8, AllBits = 15 };
    static constexpr uint8_t c_usbPriority = 60;
    static constexpr uint8_t c_ethernetPriority = 50;
    static constexpr uint8_t c_wirelessPriority = 40;
    static constexpr uint8_t c_meshPriority = 35;
    static constexpr int c_defaultChannelCount = 255;
    static constexpr int c_defaultLevelCount = 8;
    static constexpr int c_announcedChannelCount = 1200;
    static constexpr int c_announcedLevelCount = 500;
    static constexpr size_t c_meshImageSize = 131072;
    static constexpr const char* c_meshImagePath = "/opt/firmware/zigbee_module.ebl";
    // The port-0 level on which the radio's firmware load shows its progress.
    static constexpr uint16_t c_meshProgressLevel = 133;

    // The process's manager: the first one constructed, until it is gone.
    static VORPManager* Instance();

    // Builds device and stack; the services outlive the manager.
    explicit VORPManager(VorpPanelServices& services);
    // Stops the link's threads, takes the device off the stack and releases
    // what the manager made.
    ~VORPManager() override;
    VORPManager(const VORPManager&) = delete;
    VORPManager& operator=(const VORPManager&) = delete;

    // Once; returns true.
    bool startCommunication(uint32_t mask);
    void stopCommunication();
    bool isStarted() const { return m_started.load(); }
    // The manager owns the handler from now on; the one before is deleted.
    void setFileTransfer(VorpFileTransferEndpoint* handler);

    void initTransports(uint32_t mask);
    virtual void configurePort(uint16_t port);
    void addPort(uint16_t port, bool announce);
    void updateInterfaceSettings(VorpIpTransport* transport);
    void updateInterfaceSettings();
    void updateTransportSettings(uint32_t mask);
    void setTransportsEnabled(uint32_t mask, bool enabled);
    // Switching off takes the device offline and lets the stack send what it
    // queued (waiting at most the stack's link-change pause) before the
    // transports are disabled and disconnected.
    void enableTransports(uint32_t mask, bool enabled);
    void restartTransports();
    const char* getCurrentTransportName();
    void updateDeviceInfo(int index);
    void enableMasterScan(bool on);
    void upgradeMeshFirmware();
    // The radio firmware the mesh gateway pushed, into c_meshImagePath.
    void saveMeshImage();
    void notifySetup();

    // The mesh transport's factory: a transport over the radio module on the
    // serial device the platform reports; none on a panel without a radio.
    virtual VorpTransport* createTransport(const char* name);
    void onTransportEvent(int code, uintptr_t datum, uint16_t device) override;

    VorpDevice* getDevice() const { return m_pDevice.get(); }
    VorpStack* getStack() const { return m_pStack.get(); }
    VORPRouter* getRouter() const { return m_pRouter.get(); }
    VorpIpTransport* getEthernet() const { return m_pEthernet.get(); }
    VorpIpTransport* getWireless() const { return m_pWireless.get(); }
    VorpIpTransport* getUsb() const { return m_pUsb.get(); }
    VorpScanner* getScanner() const { return m_pScanner.get(); }
    // The mesh transport, when the panel has a radio.
    VorpZigBeeTransport* getMesh() const { return m_meshTransport; }
    VorpPanelServices& services() const { return m_services; }

private:
    std::unique_ptr<VorpIpTransport> makeIpTransport(const char* name);
    // The dock check of the wired transport; true when it may run.
    bool wiredAvailable(bool enableWithoutDock);
    // The mesh settings to the mesh transport, when there is one.
    void applyMeshSettings();
    void onAddressSwap();
    void onMeshAddress();
    // The radio's extended PAN id and firmware version into the settings and
    // the radio's platform record.
    void takeMeshRadioValues();
    void logEvent(const char* name, uint32_t id, uintptr_t datum);
    void onConnectEvent(const char* name, uint32_t id, uintptr_t datum);
    void forEachTransport(uint32_t mask, void (*action)(VorpTransport&, bool), bool value);

    VorpPanelServices& m_services;
    KvLogger* m_log;
    std::atomic<bool> m_started { false };
    // Declaration order is destruction order, reversed: the router goes
    // before the device, the device before the stack.
    std::unique_ptr<VorpStack> m_pStack;
    std::unique_ptr<VorpDevice> m_pDevice;
    std::unique_ptr<VORPRouter> m_pRouter;
    std::unique_ptr<VorpIpTransport> m_pEthernet;
    std::unique_ptr<VorpIpTransport> m_pWireless;
    std::unique_ptr<VorpIpTransport> m_pUsb;
    // The radio outlives the mesh transport that drives it.
    std::unique_ptr<VorpZigBeeInterface> m_pMeshRadio;
    std::unique_ptr<VorpTransport> m_pMesh;
    VorpZigBeeTransport* m_meshTransport = nullptr;
    std::unique_ptr<VorpFileTransferEndpoint> m_pFileTransfer;
    std::unique_ptr<VorpScanner> m_pScanner;
};
