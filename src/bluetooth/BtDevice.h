// One remote device BlueZ knows: its type and address (read once, at
// construction), its record for the setup page, and the one service the
// panel uses of it (input for keyboards and mice, headset for audio).
#pragma once

#include <dbus-c++/dbus.h>

#include <memory>
#include <string>

class BtHeadsetService;
class BtInputService;
class BtMachine;
struct BtScanElementTypeStruct;

class BtDevice : public DBus::InterfaceProxy, public DBus::ObjectProxy {
public:
    BtDevice(DBus::Connection& connection, const std::string& path, BtMachine* owner);
    ~BtDevice() override;

    const char* getAddress() const { return m_address.c_str(); }
    std::string getPath() const { return m_path; }
    int getDeviceType() const { return m_deviceType; }

    bool getDeviceInfo(BtScanElementTypeStruct& record);
    void setTrusted();
    void connectService();
    // Sent without waiting; throws DBus::Error while sending.
    void Disconnect();

    virtual void PropertyChanged(const std::string& name, const DBus::Variant& value);
    virtual void DisconnectRequested() { }

private:
    void setClassAndAddr();
    void propertyChangedStub(const DBus::SignalMessage& signal);
    void ignoredStub(const DBus::SignalMessage&) { }

    int m_deviceType = 0;
    std::string m_address;
    std::string m_path;
    BtMachine* m_owner;
    std::unique_ptr<BtInputService> m_inputService;
    std::unique_ptr<BtHeadsetService> m_headsetService;
};
