/*
 * Forwards property changes of one headset to the manager. A signal reaches propertyChangedStub,
 * is unpacked there by btdbus, and goes through the virtual PropertyChanged to the manager with
 * the stored address, because the manager and the page tell devices apart by address and not by
 * bus path.
 */
#include "bluetooth/BtHeadsetService.h"

#include "base/Logger.h"
#include "bluetooth/BtDbusCall.h"
#include "bluetooth/BtMachine.h"

BtHeadsetService::BtHeadsetService(
    DBus::Connection& connection, const std::string& path, BtMachine* owner, const std::string& address)
    : DBus::InterfaceProxy("org.bluez.Headset")
    , DBus::ObjectProxy(connection, path, "org.bluez")
    , m_owner(owner)
    , m_address(address)
{
    Logger::Instance()->Print("BtHeadsetService:: CTOR creating for:  %s\n", path.c_str());
    connect_signal(BtHeadsetService, PropertyChanged, propertyChangedStub);
}

// Reports from a service made this way carry the address "UNSET", and the manager hands that text
// to the page unchanged.
BtHeadsetService::BtHeadsetService(DBus::Connection& connection, const std::string& path, BtMachine* owner)
    : BtHeadsetService(connection, path, owner, "UNSET")
{
}

BtHeadsetService::~BtHeadsetService() = default;

void BtHeadsetService::Connect()
{
    btdbus::send(*this, "Connect");
}

void BtHeadsetService::PropertyChanged(const std::string& name, const DBus::Variant& value)
{
    m_owner->headsetServicePropertyChanged(m_address.c_str(), name.c_str(), value);
}

void BtHeadsetService::propertyChangedStub(const DBus::SignalMessage& signal)
{
    btdbus::onPropertyChanged("BtHeadsetService::PropertyChanged", signal,
        [this](const std::string& name, const DBus::Variant& value) { PropertyChanged(name, value); });
}
