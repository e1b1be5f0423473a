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
    log()->Print("BtAgentServer::RequestPinCode() -- returning the PIN\n");
    return pin.c_str();
}

uint32_t BtAgentServer::RequestPasskey(const DBus::Path&)
{
    log()->Print("BtAgentServer::RequestPasskey() called\n");
    return 0;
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
