#include "setup/SetupSensorPanelHost.h"

#include "base/nVariant.h"
#include "core/MatrixInterface.h"
#include "core/PictureViewInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "input/InputManager.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "ui/panel/Panel.h"

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

} // namespace

SetupSensorPanelHost::SetupSensorPanelHost(
    Panel& panel, ServiceRef<MatrixInterface> matrix, ServiceRef<PictureViewInterface> viewer)
    : m_panel(panel)
    , m_matrix(matrix)
    , m_viewer(viewer)
{
}

bool SetupSensorPanelHost::displayInactive()
{
    return m_panel.power().isDisplayInactive();
}

void SetupSensorPanelHost::noteUserActivity()
{
    m_panel.noteUserActivity();
}

void SetupSensorPanelHost::displaySleep()
{
    m_panel.power().displaySleep();
}

int SetupSensorPanelHost::sleepBrightness(int fallback)
{
    PHAL* phal = platform();
    SleepManager* sleep = phal ? phal->getSleepManager() : nullptr;
    return sleep ? sleep->getBrightness() : fallback;
}

void SetupSensorPanelHost::suspendSleep()
{
    PHAL* phal = platform();
    if (SleepManager* sleep = phal ? phal->getSleepManager() : nullptr)
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
}

void SetupSensorPanelHost::resumeSleep()
{
    PHAL* phal = platform();
    if (SleepManager* sleep = phal ? phal->getSleepManager() : nullptr)
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
}

void SetupSensorPanelHost::setContrast(int value)
{
    if (MatrixInterface* link = m_matrix.get())
        link->setContrast(value);
}

void SetupSensorPanelHost::setMotionSensitivity(int value)
{
    if (MatrixInterface* link = m_matrix.get())
        link->setMotionSensitivity(value);
}

void SetupSensorPanelHost::setBackLightIntensity(int value)
{
    if (MatrixInterface* link = m_matrix.get())
        link->setBackLightIntensity(value);
}

bool SetupSensorPanelHost::touchedOnWake()
{
    MatrixInterface* link = m_matrix.get();
    return link && link->getTouchedOnWake() != 0;
}

bool SetupSensorPanelHost::hasLightSensor()
{
    PHAL* phal = platform();
    return phal && phal->hasLightSensor();
}

bool SetupSensorPanelHost::hasMotionSensor()
{
    PHAL* phal = platform();
    return phal && phal->hasMotionSensor();
}

bool SetupSensorPanelHost::isTaveloS()
{
    PHAL* phal = platform();
    return phal && phal->isTaveloS();
}

void SetupSensorPanelHost::playSingleBeep()
{
    if (PHAL* phal = platform())
        phal->playSingleBeep();
}

void SetupSensorPanelHost::startCalibration()
{
    PHAL* phal = platform();
    if (InputManager* input = phal ? InputManager::of(phal->getInputManager()) : nullptr)
        input->startCalibration();
}

void SetupSensorPanelHost::stopPictureView()
{
    PictureViewInterface* viewer = m_viewer.get();
    if (viewer && viewer->isRunning())
        viewer->stopPictureView();
}

void SetupSensorPanelHost::panelShutdownFast()
{
    if (PHAL* phal = platform())
        phal->panelShutdownFast();
}

SetupSensorHost::Address SetupSensorPanelHost::address(int sensor) const
{
    const auto& found = m_panel.setup().sensors[static_cast<size_t>(sensor)];
    return { found.port & 0xFFFF, found.code & 0xFFFF };
}

SetupSensorHost::Address SetupSensorPanelHost::lightLevelAddress()
{
    return address(PanelSetup::LightLevel);
}

SetupSensorHost::Address SetupSensorPanelHost::lightChannelAddress()
{
    return address(PanelSetup::LightChannel);
}

SetupSensorHost::Address SetupSensorPanelHost::motionChannelAddress()
{
    return address(PanelSetup::MotionChannel);
}

void SetupSensorPanelHost::sendLevel(const Address& target, uint8_t value)
{
    nVariant variant;
    variant.setUByte(value);
    LevelDispatcher::getInstance()->sendLevel(
        static_cast<uint16_t>(target.port), static_cast<uint16_t>(target.code), &variant, nullptr);
}

void SetupSensorPanelHost::sendChannel(const Address& target, bool on)
{
    ChannelDispatcher* channels = ChannelDispatcher::getInstance();
    const auto port = static_cast<uint16_t>(target.port);
    const auto code = static_cast<uint16_t>(target.code);
    channels->sendChannel(port, code, on ? 1 : 0, nullptr);
    channels->setChannel(port, code, on ? 1 : 0, nullptr);
}
