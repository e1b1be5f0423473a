#include "bluetooth/BtAgentAdaptor.h"

namespace {

DBus::Message rejected(const DBus::CallMessage& call)
{
    return DBus::ErrorMessage(call, BtAgentAdaptor::c_rejected, "");
}

constexpr DBus::IntrospectedArgument c_deviceIn[] = { { "device", "o", true }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_pinOut[]
    = { { "device", "o", true }, { "pincode", "s", false }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_passkeyOut[]
    = { { "device", "o", true }, { "passkey", "u", false }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_display[]
    = { { "device", "o", true }, { "passkey", "u", true }, { "entered", "y", true }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_confirm[]
    = { { "device", "o", true }, { "passkey", "u", true }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_authorize[]
    = { { "device", "o", true }, { "uuid", "s", true }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_mode[] = { { "mode", "s", true }, { nullptr, nullptr, false } };
constexpr DBus::IntrospectedArgument c_none[] = { { nullptr, nullptr, false } };
constexpr DBus::IntrospectedMethod c_methods[] = { { "Release", c_none }, { "RequestPinCode", c_pinOut },
    { "RequestPasskey", c_passkeyOut }, { "DisplayPasskey", c_display }, { "RequestConfirmation", c_confirm },
    { "Authorize", c_authorize }, { "ConfirmModeChange", c_mode }, { "Cancel", c_none }, { nullptr, nullptr } };
constexpr DBus::IntrospectedMethod c_noSignals[] = { { nullptr, nullptr } };
constexpr DBus::IntrospectedProperty c_noProperties[] = { { nullptr, nullptr, false, false } };

} // namespace

BtAgentAdaptor::BtAgentAdaptor()
    : DBus::InterfaceAdaptor("org.bluez.Agent")
{
    register_method(BtAgentAdaptor, Release, releaseStub);
    register_method(BtAgentAdaptor, RequestPinCode, requestPinCodeStub);
    register_method(BtAgentAdaptor, RequestPasskey, requestPasskeyStub);
    register_method(BtAgentAdaptor, DisplayPasskey, displayPasskeyStub);
    register_method(BtAgentAdaptor, RequestConfirmation, requestConfirmationStub);
    register_method(BtAgentAdaptor, Authorize, authorizeStub);
    register_method(BtAgentAdaptor, ConfirmModeChange, confirmModeChangeStub);
    register_method(BtAgentAdaptor, Cancel, cancelStub);
}

DBus::IntrospectedInterface* BtAgentAdaptor::introspect() const
{
    static DBus::IntrospectedInterface interface {
        "org.bluez.Agent", c_methods, c_noSignals, c_noProperties
    };
    return &interface;
}

DBus::Message BtAgentAdaptor::releaseStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    Release();
    return DBus::ReturnMessage(call);
}

DBus::Message BtAgentAdaptor::requestPinCodeStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    DBus::Path device;
    DBus::MessageIter reader = call.reader();
    reader >> device;
    const std::string pin = RequestPinCode(device);
    if (pin == "denied")
        return rejected(call);
    DBus::ReturnMessage reply(call);
    DBus::MessageIter writer = reply.writer();
    writer << pin;
    return reply;
}

DBus::Message BtAgentAdaptor::requestPasskeyStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    DBus::Path device;
    DBus::MessageIter reader = call.reader();
    reader >> device;
    uint32_t passkey = 0;
    if (!RequestPasskey(device, passkey))
        return rejected(call);
    DBus::ReturnMessage reply(call);
    DBus::MessageIter writer = reply.writer();
    writer << passkey;
    return reply;
}

DBus::Message BtAgentAdaptor::displayPasskeyStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    DBus::Path device;
    uint32_t passkey = 0;
    uint8_t entered = 0;
    DBus::MessageIter reader = call.reader();
    reader >> device >> passkey >> entered;
    DisplayPasskey(device, passkey, entered);
    return DBus::ReturnMessage(call);
}

DBus::Message BtAgentAdaptor::requestConfirmationStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    DBus::Path device;
    uint32_t passkey = 0;
    DBus::MessageIter reader = call.reader();
    reader >> device >> passkey;
    if (!RequestConfirmation(device, passkey))
        return rejected(call);
    return DBus::ReturnMessage(call);
}

DBus::Message BtAgentAdaptor::authorizeStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    DBus::Path device;
    std::string uuid;
    DBus::MessageIter reader = call.reader();
    reader >> device >> uuid;
    if (!Authorize(device, uuid))
        return rejected(call);
    return DBus::ReturnMessage(call);
}

DBus::Message BtAgentAdaptor::confirmModeChangeStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    std::string mode;
    DBus::MessageIter reader = call.reader();
    reader >> mode;
    ConfirmModeChange(mode);
    return DBus::ReturnMessage(call);
}

DBus::Message BtAgentAdaptor::cancelStub(const DBus::CallMessage& call)
{
    if (!isFromBluez(call.sender()))
        return rejected(call);
    Cancel();
    return DBus::ReturnMessage(call);
}
