#include "input/IMXInputManager.h"

#include "base/Logger.h"

#include <cctype>

IMXInputManager::IMXInputManager()
    : InputManager(true)
{
    m_usb.setDeviceInUse(eventDeviceNumber(c_touchDevice), true);
    Logger::Instance()->Print("IMXInputManager::IMXInputManager USBIM[%lx]", reinterpret_cast<unsigned long>(&m_usb));
}

IMXInputManager::~IMXInputManager()
{
    // The readers post into the application: they end before the manager.
    m_usb.stop();
}

void IMXInputManager::startTouch(CalibratedTouchHandler* handler)
{
    InputManager::startTouch(handler);
    if (handler == nullptr)
        m_usb.startScanDevicesThread();
}

int IMXInputManager::eventDeviceNumber(const std::string& path)
{
    size_t digits = path.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(path[digits - 1])))
        --digits;
    if (digits == path.size() || path.size() - digits > 6)
        return -1;
    return std::stoi(path.substr(digits));
}
