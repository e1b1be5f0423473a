/*
 * Forwards property changes of one keyboard or mouse to the manager. A signal enters at
 * propertyChangedStub, btdbus unpacks its name and value, and PropertyChanged adds the address
 * stored at construction, by which the page finds the device.
 */
#include "bluetooth/BtInputService.h"

#include "bluetooth/BtDbusCall.h"
#include "bluetooth/BtMachine.h"

BtInputService::BtInputService(
    DBus::Connection& connection, const std::string& path, BtMachine* owner, const std::string& address)
    : DBus::InterfaceProxy("org.bluez.Input")
    , DBus::ObjectProxy(connection, path, "org.bluez")
    , m_owner(owner)
    , m_address(address)
{
    connect_signal(BtInputService, PropertyChanged, propertyChangedStub);
}

// Without an address the reports go out under "UNSET", which matches no real device on the page.
BtInputService::BtInputService(DBus::Connection& connection, const std::string& path, BtMachine* owner)
    : BtInputService(connection, path, owner, "UNSET")
{
}

BtInputService::~BtInputService() = default;

void BtInputService::Connect()
{
    btdbus::send(*this, "Connect");
}

void BtInputService::PropertyChanged(const std::string& name, const DBus::Variant& value)
{
    m_owner->inputServicePropertyChanged(m_address.c_str(), name.c_str(), value);
}

void BtInputService::propertyChangedStub(const DBus::SignalMessage& signal)
{
    btdbus::onPropertyChanged("BtInputService::PropertyChanged", signal,
        [this](const std::string& name, const DBus::Variant& value) { PropertyChanged(name, value); });
}
