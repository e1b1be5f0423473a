// BlueZ's input service of a keyboard or mouse: connects it and reports its
// "Connected" property to the Bluetooth manager.
#pragma once

#include <dbus-c++/dbus.h>

#include <string>

class BtMachine;

class BtInputService : public DBus::InterfaceProxy, public DBus::ObjectProxy {
public:
    BtInputService(DBus::Connection& connection, const std::string& path, BtMachine* owner, const std::string& address);
    BtInputService(DBus::Connection& connection, const std::string& path, BtMachine* owner);
    ~BtInputService() override;

    // Sent without waiting; throws DBus::Error while sending.
    void Connect();

    virtual void PropertyChanged(const std::string& name, const DBus::Variant& value);

private:
    void propertyChangedStub(const DBus::SignalMessage& signal);

    BtMachine* m_owner;
    std::string m_address;
};
