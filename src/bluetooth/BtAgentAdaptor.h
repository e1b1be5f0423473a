// The adaptor of BlueZ's agent interface "org.bluez.Agent": unpacks BlueZ's
// calls into the virtual operations and packs their answers. A refusal is
// replied as the error "org.bluez.Error.Rejected" with an empty text.
#pragma once

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <string>

class BtAgentAdaptor : public DBus::InterfaceAdaptor {
public:
    BtAgentAdaptor();

    DBus::IntrospectedInterface* introspect() const override;

    virtual void Release() = 0;
    // The answer "denied" is replied as the rejection.
    virtual std::string RequestPinCode(const DBus::Path& device) = 0;
    // False is replied as the rejection.
    virtual bool RequestPasskey(const DBus::Path& device, uint32_t& passkey) = 0;
    virtual void DisplayPasskey(const DBus::Path& device, uint32_t passkey, uint8_t entered) = 0;
    // False is replied as the rejection.
    virtual bool RequestConfirmation(const DBus::Path& device, uint32_t passkey) = 0;
    virtual bool Authorize(const DBus::Path& device, const std::string& uuid) = 0;
    virtual void ConfirmModeChange(const std::string& mode) = 0;
    virtual void Cancel() = 0;
    // Calls from anyone else are rejected before they are looked at.
    virtual bool isFromBluez(const char* sender) = 0;

    static constexpr const char* c_rejected = "org.bluez.Error.Rejected";

private:
    DBus::Message releaseStub(const DBus::CallMessage& call);
    DBus::Message requestPinCodeStub(const DBus::CallMessage& call);
    DBus::Message requestPasskeyStub(const DBus::CallMessage& call);
    DBus::Message displayPasskeyStub(const DBus::CallMessage& call);
    DBus::Message requestConfirmationStub(const DBus::CallMessage& call);
    DBus::Message authorizeStub(const DBus::CallMessage& call);
    DBus::Message confirmModeChangeStub(const DBus::CallMessage& call);
    DBus::Message cancelStub(const DBus::CallMessage& call);
};
