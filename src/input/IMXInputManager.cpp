#include "input/IMXInputManager.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/PositionEvent.h"
#include "event/SensorEvent.h"
#include "input/IMXINotifyInputDevice.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

IMXInputManager::IMXInputManager(ChannelDispatcher* virtualKeys)
    : InputManager(virtualKeys)
    , m_wrangler(this)
{
    m_usb.setDeviceInUse(DeviceWrangler::eventDeviceNumber(c_touchDevice), true);
    Logger::Instance()->Print("IMXInputManager::IMXInputManager USBIM[%lx]", reinterpret_cast<unsigned long>(&m_usb));
}

IMXInputManager::~IMXInputManager()
{
    // The readers post into the application: they end before the manager.
    m_usb.stop();
    m_wrangler.stop();
    m_wranglerThread.join();
}

void IMXInputManager::startTouch(CalibratedTouchHandler* handler)
{
    InputManager::startTouch(handler);
    if (handler != nullptr || m_wranglerThread.started())
        return;
    startDevices();
    m_usb.startScanDevicesThread();
}

void IMXInputManager::startDevices()
{
    m_wrangler.setup({ { InputDevice::ExtButton, c_buttonDevice } });
    auto watcher = std::make_unique<IMXINotifyInputDevice>(m_hotPlug);
    if (watcher->openDev())
        m_wrangler.addDevice(std::move(watcher));
    m_wrangler.registerUsbExceptions(m_usb);
    if (m_wrangler.deviceCount() == 0)
        return;
    m_wranglerThread = NamedThread("DeviceWrangler", LogCat::Input, [this] { m_wrangler.manage(); });
}

void IMXInputManager::startCalibration()
{
    if (getTouchHandler() != nullptr && m_placeTargets)
        m_placeTargets();
    InputManager::startCalibration();
}

void IMXInputManager::transmitIR(uint8_t port, uint8_t channel, uint8_t onTime, uint8_t waitTime)
{
    Logger::Instance()->Print(
        "MatrixInputManager::transmitIR [%d,%d] onT[%d] waitT[%d]", port, channel, onTime, waitTime);
}

int IMXInputManager::controlLED(int id, int onTime, int offTime, int repeat, int state)
{
    Logger::Instance()->Print(
        "MatrixInputManager::controlLED id[%d] onT[%d] offT[%d] rp[%d] st[%d]", id, onTime, offTime, repeat, state);
    if (PHAL* phal = PHALKeeper::getInstance()->phal())
        phal->setExternalLedState(3, 0, 0, (onTime & 0xFF) != 0 ? 1 : 0);
    return 1;
}

bool IMXInputManager::parse(const uint8_t* packet)
{
    switch (packet[0]) {
    case 'E':
        App::getInstance()->postEvent(new SensorEvent(Event::SensorButton, packet[1]));
        return true;
    case 'P':
        App::getInstance()->postEvent(new PositionEvent(Event::Position, packet[1], packet[2]));
        return true;
    default:
        return false;
    }
}

bool IMXInputManager::processTouchPacket(const uint8_t* packet)
{
    // The board's touch reader takes the packets of a screen in the wrangler.
    CalibratedTouchHandler* touch = getTouchHandler();
    return touch && touch->processTouchPacket(packet);
}
