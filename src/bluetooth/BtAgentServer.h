// The pairing agent the program exports for BlueZ ("org.bluez.Agent"). It
// answers only for the device being paired: a PIN asked from the user
// through the Bluetooth manager, or a confirmation; any other device is
// rejected with "org.bluez.Error.Rejected". Runs on the dispatcher thread.
#pragma once

#include "bluetooth/BtAgentAdaptor.h"

#include <dbus-c++/dbus.h>

#include <mutex>
#include <string>

class BtMachine;

class BtAgentServer : public BtAgentAdaptor, public DBus::IntrospectableAdaptor, public DBus::ObjectAdaptor {
public:
    BtAgentServer(DBus::Connection& connection, BtMachine* owner, const char* path);
    ~BtAgentServer() override;

    void setPairingDevicePath(const std::string& path);
    void clearPairingDevice();
    bool isPairingDevice(const std::string& path) const;

    void Release() override;
    std::string RequestPinCode(const DBus::Path& device) override;
    bool RequestPasskey(const DBus::Path& device, uint32_t& passkey) override;
    void DisplayPasskey(const DBus::Path& device, uint32_t passkey, uint8_t entered) override;
    bool RequestConfirmation(const DBus::Path& device, uint32_t passkey) override;
    bool Authorize(const DBus::Path& device, const std::string& uuid) override;
    void ConfirmModeChange(const std::string& mode) override;
    void Cancel() override;
    bool isFromBluez(const char* sender) override;

private:
    BtMachine* m_owner;
    mutable std::mutex m_pathLock;
    std::string m_pairingDevicePath;
};
