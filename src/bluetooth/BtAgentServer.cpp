#include "bluetooth/BtAgentServer.h"

#include "base/Logger.h"
#include "bluetooth/BtMachine.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

BtAgentServer::BtAgentServer(DBus::Connection& connection, BtMachine* owner, const char* path)
    : DBus::ObjectAdaptor(connection, path)
    , m_owner(owner)
{
    log()->Print("BtAgentServer::CTOR called with path: %s\n", path);
}

BtAgentServer::~BtAgentServer() = default;

void BtAgentServer::setPairingDevicePath(const std::string& path)
{
    std::lock_guard<std::mutex> hold(m_pathLock);
    m_pairingDevicePath = path;
}

void BtAgentServer::clearPairingDevice()
{
    setPairingDevicePath("NONE");
}

bool BtAgentServer::isPairingDevice(const std::string& path) const
{
    std::lock_guard<std::mutex> hold(m_pathLock);
    return path == m_pairingDevicePath;
}

void BtAgentServer::Release()
{
    log()->Print("BtAgentServer::Release() called\n");
}

std::string BtAgentServer::RequestPinCode(const DBus::Path& device)
{
    log()->Print("BtAgentServer::RequestPinCode() called\n");
    if (!isPairingDevice(device)) {
        log()->Print("BtAgentServer::RequestPinCode() -- Auth Denied:: Pairing not in progress\n");
        return "denied";
    }
    GfString pin;
    m_owner->requestPinCode(pin, device.c_str());
    // No answer from the user is no PIN: refused rather than sent empty.
    if (pin.c_str()[0] == '\0') {
        log()->Print("BtAgentServer::RequestPinCode() -- no PIN entered, refused\n");
        return "denied";
    }
    log()->Print("BtAgentServer::RequestPinCode() -- returning the PIN\n");
    return pin.c_str();
}

bool BtAgentServer::RequestPasskey(const DBus::Path& device, uint32_t& passkey)
{
    log()->Print("BtAgentServer::RequestPasskey() called\n");
    passkey = 0;
    return isPairingDevice(device);
}

bool BtAgentServer::isFromBluez(const char* sender)
{
    // The agent answers BlueZ alone: whoever owns its name now.
    try {
        DBus::CallMessage call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner");
        DBus::MessageIter writer = call.writer();
        writer << std::string("org.bluez");
        DBus::Message reply = conn().send_blocking(call);
        std::string owner;
        DBus::MessageIter reader = reply.reader();
        reader >> owner;
        if (sender && owner == sender)
            return true;
    } catch (const DBus::Error&) {
    }
    log()->Print("BtAgentServer:: request from %s refused: not the Bluetooth daemon\n", sender ? sender : "(none)");
    return false;
}

void BtAgentServer::DisplayPasskey(const DBus::Path&, uint32_t, uint8_t)
{
    log()->Print("BtAgentServer::DisplayPasskey() called\n");
}

bool BtAgentServer::RequestConfirmation(const DBus::Path& device, uint32_t)
{
    log()->Print("BtAgentServer::RequestConfirmation() called\n");
    return isPairingDevice(device);
}

bool BtAgentServer::Authorize(const DBus::Path& device, const std::string&)
{
    log()->Print("BtAgentServer::Authorize() called\n");
    return isPairingDevice(device);
}

void BtAgentServer::ConfirmModeChange(const std::string&)
{
    log()->Print("BtAgentServer::ConfirmModeChange() called\n");
}

void BtAgentServer::Cancel()
{
    log()->Print("BtAgentServer::Cancel() called\n");
}
