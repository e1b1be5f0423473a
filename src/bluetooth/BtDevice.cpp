#include "bluetooth/BtDevice.h"

#include "base/Logger.h"
#include "bluetooth/BtDbusCall.h"
#include "bluetooth/BtDeviceType.h"
#include "bluetooth/BtHeadsetService.h"
#include "bluetooth/BtInputService.h"
#include "bluetooth/BtMachine.h"
#include "bluetooth/BtScanElementTypeStruct.h"

#include <cstdio>

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

BtDevice::BtDevice(DBus::Connection& connection, const std::string& path, BtMachine* owner)
    : DBus::InterfaceProxy("org.bluez.Device")
    , DBus::ObjectProxy(connection, path, "org.bluez")
    , m_path(path)
    , m_owner(owner)
{
    log()->Print("Creating Generic device for: %s\n", path.c_str());
    connect_signal(BtDevice, PropertyChanged, propertyChangedStub);
    connect_signal(BtDevice, DisconnectRequested, ignoredStub);
    setClassAndAddr();
    switch (m_deviceType) {
    case BtScanElementTypeStruct::Keyboard:
    case BtScanElementTypeStruct::Mouse:
        m_inputService = std::make_unique<BtInputService>(connection, path, owner, m_address);
        break;
    case BtScanElementTypeStruct::Audio:
        m_headsetService = std::make_unique<BtHeadsetService>(connection, path, owner, m_address);
        break;
    default:
        log()->Print("BtDevice::CTOR()  -- SERVICE NOT CREATED\n");
        break;
    }
}

BtDevice::~BtDevice()
{
    log()->Print("BtDevice::DTOR()  -- Cleaning up\n");
    m_inputService.reset();
    m_headsetService.reset();
}

void BtDevice::setClassAndAddr()
{
    try {
        auto properties = btdbus::reply<btdbus::Properties>(btdbus::call(*this, "GetProperties"));
        m_deviceType = btDeviceTypeOfIcon(btdbus::entry<std::string>(properties, "Icon"));
        if (m_deviceType == BtScanElementTypeStruct::Unsupported)
            log()->Print("BtDevice::setClassAndAddr()  -- Unsupported Bluetooth device class found\n");
        m_address = btdbus::entry<std::string>(properties, "Address");
    } catch (const DBus::Error& e) {
        std::printf("BtDevice::setClassAndAddr():: Exception: %s\n", e.what());
        std::fflush(stdout);
    }
}

bool BtDevice::getDeviceInfo(BtScanElementTypeStruct& record)
{
    try {
        auto properties = btdbus::reply<btdbus::Properties>(btdbus::call(*this, "GetProperties"));
        record.address = GfString(m_address.c_str());
        record.name = GfString(btdbus::entry<std::string>(properties, "Name").c_str());
        record.paired = btdbus::entry<bool>(properties, "Paired") ? 1 : 0;
        record.connected = btdbus::entry<bool>(properties, "Connected") ? 1 : 0;
        record.deviceType = m_deviceType;
        return true;
    } catch (const DBus::Error& e) {
        std::printf("BtDevice::getDeviceInfo():: Exception: %s\n", e.what());
        std::fflush(stdout);
        log()->Print("BtDevice::getDeviceInfo() -- Exception - Unable to populate dev info\n");
        return false;
    }
}

void BtDevice::setTrusted()
{
    try {
        btdbus::send(*this, "SetProperty", std::string("Trusted"), btdbus::variant(true));
    } catch (const DBus::Error& e) {
        std::printf("BtDevice::setTrusted():: Exception: %s\n", e.what());
        std::fflush(stdout);
    }
}

void BtDevice::connectService()
{
    try {
        switch (m_deviceType) {
        case BtScanElementTypeStruct::Keyboard:
        case BtScanElementTypeStruct::Mouse:
            if (m_inputService)
                m_inputService->Connect();
            break;
        case BtScanElementTypeStruct::Audio:
            if (m_headsetService)
                m_headsetService->Connect();
            break;
        default:
            log()->Print("BtDevice::connectService() -- Unsupported service connect requested\n");
            break;
        }
    } catch (const DBus::Error& e) {
        std::printf("BtDevice::connectService():: Exception: %s\n", e.what());
        std::fflush(stdout);
        log()->Print("BtDevice::connectService() -- Exception - Unable to connect service\n");
    }
}

void BtDevice::Disconnect()
{
    btdbus::send(*this, "Disconnect");
}

void BtDevice::PropertyChanged(const std::string& name, const DBus::Variant& value)
{
    m_owner->devicePropertyChanged(m_address.c_str(), name.c_str(), value);
}

void BtDevice::propertyChangedStub(const DBus::SignalMessage& signal)
{
    btdbus::onPropertyChanged("BtDevice::PropertyChanged", signal,
        [this](const std::string& name, const DBus::Variant& value) { PropertyChanged(name, value); });
}
