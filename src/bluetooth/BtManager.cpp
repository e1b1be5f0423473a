#include "bluetooth/BtManager.h"

#include "bluetooth/BtDbusCall.h"
#include "bluetooth/BtMachine.h"

BtManager::BtManager(DBus::Connection& connection, BtMachine* owner)
    : DBus::InterfaceProxy("org.bluez.Manager")
    , DBus::ObjectProxy(connection, "/", "org.bluez")
    , m_owner(owner)
{
    connect_signal(BtManager, PropertyChanged, propertyChangedStub);
    connect_signal(BtManager, AdapterAdded, adapterAddedStub);
    connect_signal(BtManager, AdapterRemoved, adapterRemovedStub);
    connect_signal(BtManager, DefaultAdapterChanged, defaultAdapterChangedStub);
}

BtManager::~BtManager() = default;

DBus::Path BtManager::DefaultAdapter()
{
    return btdbus::reply<DBus::Path>(btdbus::call(*this, "DefaultAdapter"));
}

void BtManager::PropertyChanged(const std::string&, const DBus::Variant&) { }

void BtManager::AdapterAdded(const DBus::Path& path)
{
    m_owner->adapterChange(path, true);
}

void BtManager::AdapterRemoved(const DBus::Path& path)
{
    m_owner->adapterChange(path, false);
}

void BtManager::DefaultAdapterChanged(const DBus::Path& path)
{
    m_owner->checkDefaultAdapter(path);
}

void BtManager::propertyChangedStub(const DBus::SignalMessage&) { }

void BtManager::adapterAddedStub(const DBus::SignalMessage& signal)
{
    btdbus::guarded("BtManager::AdapterAdded", [&] { AdapterAdded(btdbus::reply<DBus::Path>(signal)); });
}

void BtManager::adapterRemovedStub(const DBus::SignalMessage& signal)
{
    btdbus::guarded("BtManager::AdapterRemoved", [&] { AdapterRemoved(btdbus::reply<DBus::Path>(signal)); });
}

void BtManager::defaultAdapterChangedStub(const DBus::SignalMessage& signal)
{
    btdbus::guarded(
        "BtManager::DefaultAdapterChanged", [&] { DefaultAdapterChanged(btdbus::reply<DBus::Path>(signal)); });
}
