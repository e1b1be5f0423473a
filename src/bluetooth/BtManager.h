// The proxy of BlueZ's manager object "/": the default adapter, and the
// adapters appearing, going and the default one changing, handed to the
// Bluetooth manager on the dispatcher thread.
#pragma once

#include <dbus-c++/dbus.h>

class BtMachine;

class BtManager : public DBus::InterfaceProxy, public DBus::ObjectProxy {
public:
    BtManager(DBus::Connection& connection, BtMachine* owner);
    ~BtManager() override;

    // Waits for BlueZ; throws DBus::Error.
    DBus::Path DefaultAdapter();

    virtual void PropertyChanged(const std::string& name, const DBus::Variant& value);
    virtual void AdapterAdded(const DBus::Path& path);
    virtual void AdapterRemoved(const DBus::Path& path);
    virtual void DefaultAdapterChanged(const DBus::Path& path);

private:
    void propertyChangedStub(const DBus::SignalMessage& signal);
    void adapterAddedStub(const DBus::SignalMessage& signal);
    void adapterRemovedStub(const DBus::SignalMessage& signal);
    void defaultAdapterChangedStub(const DBus::SignalMessage& signal);

    BtMachine* m_owner;
};
