#include "bluetooth/BtAdapter.h"

#include "base/Logger.h"
#include "bluetooth/BtDbusCall.h"
#include "bluetooth/BtDeviceType.h"
#include "bluetooth/BtMachine.h"
#include "bluetooth/BtScanElementTypeStruct.h"

#include <cstdio>

BtAdapter::BtAdapter(DBus::Connection& connection, const std::string& path, BtMachine* owner)
    : DBus::InterfaceProxy("org.bluez.Adapter")
    , DBus::ObjectProxy(connection, path, "org.bluez")
    , m_owner(owner)
{
    Logger::Instance()->Print("BtAdapter CTOR:: Creating adapter for path: %s\n", path.c_str());
    connect_signal(BtAdapter, PropertyChanged, ignoredStub);
    connect_signal(BtAdapter, DeviceCreated, ignoredStub);
    connect_signal(BtAdapter, DeviceRemoved, deviceRemovedStub);
    connect_signal(BtAdapter, DeviceFound, deviceFoundStub);
    connect_signal(BtAdapter, DeviceDisappeared, deviceDisappearedStub);
}

BtAdapter::~BtAdapter() = default;

void BtAdapter::RegisterAgent(const DBus::Path& agent, const std::string& capability)
{
    btdbus::send(*this, "RegisterAgent", agent, capability);
}

std::vector<DBus::Path> BtAdapter::ListDevices()
{
    return btdbus::reply<std::vector<DBus::Path>>(btdbus::call(*this, "ListDevices"));
}

void BtAdapter::StartDiscovery()
{
    btdbus::send(*this, "StartDiscovery");
}

void BtAdapter::StopDiscovery()
{
    btdbus::send(*this, "StopDiscovery");
}

DBus::Path BtAdapter::CreateDevice(const std::string& address)
{
    return btdbus::reply<DBus::Path>(btdbus::call(*this, "CreateDevice", address));
}

void BtAdapter::CreatePairedDevice(const std::string& address, const DBus::Path& agent, const std::string& capability)
{
    btdbus::send(*this, "CreatePairedDevice", address, agent, capability);
}

void BtAdapter::RemoveDevice(const DBus::Path& device)
{
    btdbus::send(*this, "RemoveDevice", device);
}

void BtAdapter::setPowered(bool on)
{
    try {
        btdbus::send(*this, "SetProperty", std::string("Powered"), btdbus::variant(on));
    } catch (const DBus::Error& e) {
        std::printf("BtAdapter::setPowered():: Exception: %s\n", e.what());
    }
}

std::string BtAdapter::getAdapterAddress()
{
    try {
        auto properties = btdbus::reply<btdbus::Properties>(btdbus::call(*this, "GetProperties"));
        return btdbus::entry<std::string>(properties, "Address");
    } catch (const DBus::Error& e) {
        std::printf("BtAdapter::getAdapterAddress():: Exception: %s\n", e.what());
        return {};
    }
}

void BtAdapter::PropertyChanged(const std::string&, const DBus::Variant&) { }

void BtAdapter::DeviceCreated(const DBus::Path&) { }

void BtAdapter::DeviceRemoved(const DBus::Path& path)
{
    m_owner->reportDeviceRemoved(path);
}

void BtAdapter::DeviceFound(const std::string&, const std::map<std::string, DBus::Variant>& found)
{
    try {
        const btdbus::Properties properties = found;
        const int type = btDeviceTypeOfIcon(btdbus::entry<std::string>(properties, "Icon"));
        if (type == BtScanElementTypeStruct::Unsupported)
            return;
        BtScanElementTypeStruct record;
        record.address = GfString(btdbus::entry<std::string>(properties, "Address").c_str());
        record.name = GfString(btdbus::entry<std::string>(properties, "Name").c_str());
        record.paired = btdbus::entry<bool>(properties, "Paired") ? 1 : 0;
        record.connected = 0;
        record.deviceType = type;
        m_owner->reportDeviceFound(record);
    } catch (const DBus::Error& e) {
        std::printf("BtDevice::DeviceFound:: Exception on parse: %s\n", e.what());
    }
    std::fflush(stdout);
}

void BtAdapter::DeviceDisappeared(const std::string& address)
{
    m_owner->reportDeviceDisappeared(address.c_str());
}

void BtAdapter::ignoredStub(const DBus::SignalMessage&) { }

void BtAdapter::deviceRemovedStub(const DBus::SignalMessage& signal)
{
    btdbus::guarded("BtAdapter::DeviceRemoved", [&] { DeviceRemoved(btdbus::reply<DBus::Path>(signal)); });
}

void BtAdapter::deviceFoundStub(const DBus::SignalMessage& signal)
{
    std::string address;
    btdbus::Properties properties;
    try {
        DBus::MessageIter reader = signal.reader();
        reader >> address >> properties;
    } catch (const DBus::Error& e) {
        std::printf("BtDevice::DeviceFound:: Exception on parse: %s\n", e.what());
        std::fflush(stdout);
        return;
    }
    DeviceFound(address, properties);
}

void BtAdapter::deviceDisappearedStub(const DBus::SignalMessage& signal)
{
    btdbus::guarded("BtAdapter::DeviceDisappeared", [&] { DeviceDisappeared(btdbus::reply<std::string>(signal)); });
}
