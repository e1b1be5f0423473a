// The proxy of BlueZ's default adapter: the adapter calls of the Bluetooth
// manager, the adapter's power, and its device signals turned into calls on
// the manager (on the dispatcher thread).
#pragma once

#include <dbus-c++/dbus.h>

#include <map>
#include <string>
#include <vector>

class BtMachine;

class BtAdapter : public DBus::InterfaceProxy, public DBus::ObjectProxy {
public:
    BtAdapter(DBus::Connection& connection, const std::string& path, BtMachine* owner);
    ~BtAdapter() override;

    // These throw DBus::Error; those without a reply only while sending.
    void RegisterAgent(const DBus::Path& agent, const std::string& capability);
    std::vector<DBus::Path> ListDevices();
    void StartDiscovery();
    void StopDiscovery();
    DBus::Path CreateDevice(const std::string& address);
    void CreatePairedDevice(const std::string& address, const DBus::Path& agent, const std::string& capability);
    void RemoveDevice(const DBus::Path& device);

    void setPowered(bool on);
    std::string getAdapterAddress();

    virtual void PropertyChanged(const std::string& name, const DBus::Variant& value);
    virtual void DeviceCreated(const DBus::Path& path);
    virtual void DeviceRemoved(const DBus::Path& path);
    virtual void DeviceFound(const std::string& address, const std::map<std::string, DBus::Variant>& properties);
    virtual void DeviceDisappeared(const std::string& address);

private:
    void ignoredStub(const DBus::SignalMessage& signal);
    void deviceRemovedStub(const DBus::SignalMessage& signal);
    void deviceFoundStub(const DBus::SignalMessage& signal);
    void deviceDisappearedStub(const DBus::SignalMessage& signal);

    BtMachine* m_owner;
};
