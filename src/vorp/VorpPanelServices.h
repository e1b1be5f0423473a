// What the control link's application side (manager, router, scanner and
// scan list) needs of the rest of the panel, in one place: the dispatchers,
// the settings, the platform's answers and the few actions that reach the
// machine (clock, reboot, watchdog, serial number).
//
// The defaults go through the program's singletons (the dispatchers,
// LocalInfo, PHALKeeper's platform, App, EventLogger). Where the panel or a
// service does not exist yet, or the platform lacks an operation, the
// default is neutral: no sensor channels, no network-change listeners, no
// docking station. Tests derive and record. Every action on the machine
// goes through the platform layers, which under a system root record
// instead of acting (kvClockSet, App::rebootSystem, the watchdog FIFO under
// the system root).
//
// Calls come from the transport threads, the stack thread and the callers
// of the manager; the defaults take no lock of their own.
#pragma once

#include "core/ServiceRef.h"
#include "vorp/VorpLinkStatistics.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class ChannelDispatcher;
class CommunicationDispatcher;
class Event;
class LevelDispatcher;
class LocalInfo;
class PHAL;
class SleepManager;
class StringCommandDispatcher;
class TelnetInterface;
class WdMonitorClient;

// One device-information record of the platform, as the device announces it.
struct VorpPlatformRecord {
    uint8_t objectId = 0;
    uint8_t parentId = 0;
    uint16_t manufacturerId = 0;
    uint16_t deviceId = 0;
    uint16_t firmwareId = 0;
    uint8_t serialNumber[16] = {};
    std::string version;
    std::string name;
    std::string manufacturer;
};

class VorpPanelServices {
public:
    // Dock states in which the wired network is usable.
    static bool dockAllowsWired(int state) { return state == 1 || state == 8 || state == 32 || state == 64; }
    static constexpr int c_noDockingStation = -1;

    // telnet: the console service whose login log a master's request rotates.
    explicit VorpPanelServices(ServiceRef<TelnetInterface> telnet);
    // Over no console: a rotation request does nothing (the setup pages'
    // tests make them so).
    VorpPanelServices();
    virtual ~VorpPanelServices() = default;
    VorpPanelServices(const VorpPanelServices&) = delete;
    VorpPanelServices& operator=(const VorpPanelServices&) = delete;

    // Dispatch and settings.
    virtual ChannelDispatcher* channels();
    virtual LevelDispatcher* levels();
    virtual StringCommandDispatcher* strings();
    virtual CommunicationDispatcher* communication();
    virtual LocalInfo* settings();

    // The panel.
    virtual uint16_t portCount();
    virtual uint16_t sensorChannelCount(uint16_t /*port*/) { return 0; }
    virtual uint16_t sensorLevelCount(uint16_t /*port*/) { return 0; }
    // A panel command, as the master's commands reach the parser.
    virtual void panelCommand(uint16_t port, const std::string& text);

    // The platform.
    virtual PHAL* platform();
    virtual int recordCount();
    // False for an absent record.
    virtual bool platformRecord(int index, VorpPlatformRecord& out);
    // Replaces the version of a present record; false without one.
    virtual bool setPlatformVersion(int index, const std::string& version);
    virtual int stringSize();
    virtual int commandSize();
    virtual std::string wiredInterfaceName();
    virtual bool supportsWireless();
    virtual std::string wirelessInterfaceName();
    // The mesh radio's serial device; empty on a panel without a radio.
    virtual std::string meshRadioDevice();
    // c_noDockingStation without one.
    virtual int dockState();
    virtual bool supportsWebControl() { return true; }
    virtual void onMasterBlink(bool /*ledOn*/) { }
    virtual SleepManager* sleepManager();
    // The interface's IPv4 address as dotted text; empty without one.
    virtual std::string interfaceAddress(const std::string& interfaceName);
    // The first IPv4 address of the name, network order; 0 when it does not resolve.
    virtual uint32_t resolveHost(const std::string& name);

    // Actions on the machine.
    virtual int setClock(std::tm& time);
    virtual void reboot();
    virtual std::unique_ptr<WdMonitorClient> createWatchdog(const char* name, int periodSeconds);
    // 0 or more when stored.
    virtual int storeSerialNumber(const char* text);

    // Application.
    virtual void postEvent(Event* event);
    // The statistics registry (VorpPanelServicesStatistics.cpp).
    virtual void incStat(int id);
    virtual void eventLog(uint32_t id, const char* text);
    virtual void notifyNetworkChange(int /*what*/) { }
    virtual bool isResetTimeSet();
    virtual void updatePanelInfo() { }
    // The telnet keeper prunes the remote-login log.
    virtual void rotateLoginLog();

private:
    ServiceRef<TelnetInterface> m_telnet;
};
