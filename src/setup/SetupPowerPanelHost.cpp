/*
 * Passes the power page's requests on to the platform, the panel, the dispatchers, the sound
 * manager and the sensor microcontroller. It keeps no state beyond its references: the platform,
 * the sound manager and the matrix service are looked up again on every call. When one of those is
 * absent, the call turns into null, false, 0 or nothing, so the page needs no checks of its own
 * for it. The panel is held by reference and must outlive this object. There is no locking here;
 * callers bring their own.
 */
#include "setup/SetupPowerPanelHost.h"

#include "base/nVariant.h"
#include "core/App.h"
#include "core/MatrixInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/SensorEvent.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "ui/panel/Panel.h"
#include "xml/XmlDataPaths.h"

namespace {

// The docking event of the power page: bit 17, values 49 and 1.
constexpr uint32_t c_dockedEventType = 131072;
constexpr uint16_t c_setupPort = 0;
constexpr uint16_t c_warningLevel = 70;

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

SleepManager* sleepManager()
{
    PHAL* phal = platform();
    return phal ? phal->getSleepManager() : nullptr;
}

} // namespace

SetupPowerPanelHost::SetupPowerPanelHost(
    Panel& panel, ServiceRef<SoundManagerInterface> sound, ServiceRef<MatrixInterface> matrix)
    : m_panel(panel)
    , m_sound(sound)
    , m_matrix(matrix)
{
}

PowerManager* SetupPowerPanelHost::powerManager()
{
    PHAL* phal = platform();
    return phal ? phal->getPowerManager() : nullptr;
}

bool SetupPowerPanelHost::hasDockingStation()
{
    PHAL* phal = platform();
    return phal && phal->getDockingStation() != nullptr;
}

void SetupPowerPanelHost::suspendSleep()
{
    // Uses the same SUSPEND_DEFAULT value as resumeSleep, so the two calls belong together; change
    // it in both or in neither.
    if (SleepManager* sleep = sleepManager())
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
}

void SetupPowerPanelHost::resumeSleep()
{
    if (SleepManager* sleep = sleepManager())
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
}

bool SetupPowerPanelHost::displayInactive()
{
    return m_panel.power().isDisplayInactive();
}

void SetupPowerPanelHost::noteUserActivity()
{
    m_panel.noteUserActivity();
}

void SetupPowerPanelHost::shutdownSet(uint32_t value)
{
    m_panel.power().shutdownSet(value);
}

void SetupPowerPanelHost::shutdownSleep()
{
    m_panel.power().shutdownSleep();
}

bool SetupPowerPanelHost::hasPopup(const GfString& popup)
{
    return m_panel.hasPopup(popup, GfString());
}

int SetupPowerPanelHost::warningNumber()
{
    nVariant value;
    // A nonzero result means the level could not be read. The caller then gets 0 and cannot tell
    // this from a level that really is 0.
    if (LevelDispatcher::getInstance()->getLevelValue(c_setupPort, c_warningLevel, &value) != 0)
        return 0;
    return static_cast<int>(value.toUInt());
}

int SetupPowerPanelHost::loadSound(const GfString& path)
{
    SoundManagerInterface* sound = m_sound.get();
    // 0 also stands for a missing sound manager, matching the header's rule that 0 is no sound.
    return sound ? sound->loadSound(path) : 0;
}

void SetupPowerPanelHost::playSound(int id)
{
    if (SoundManagerInterface* sound = m_sound.get())
        sound->playSoundById(id);
}

GfString SetupPowerPanelHost::systemSoundDir()
{
    return XmlDataPaths::getInstance()->getSystemSoundPath();
}

void SetupPowerPanelHost::controlLed(int id, int onTime, int offTime, int repeat, int state)
{
    if (MatrixInterface* matrix = m_matrix.get())
        matrix->controlLed(id, onTime, offTime, repeat, state);
}

void SetupPowerPanelHost::postDocked()
{
    App::getInstance()->postEvent(new SensorEvent(static_cast<Event::EventType>(c_dockedEventType), 49, 1));
}

SetupPowerHost::Address SetupPowerPanelHost::batteryLevelAddress()
{
    // Read from the panel's setup on every call instead of being kept, so a changed setup counts
    // from the next call on.
    const auto& sensor = m_panel.setup().sensors[PanelSetup::BatteryLevel];
    return { sensor.port, sensor.code };
}

SetupPowerHost::Address SetupPowerPanelHost::cradleChannelAddress()
{
    const auto& sensor = m_panel.setup().sensors[PanelSetup::CradleChannel];
    return { sensor.port, sensor.code };
}

void SetupPowerPanelHost::sendLevel(const Address& address, uint8_t value)
{
    nVariant variant;
    variant.setUByte(value);
    // Port and code are narrowed to 16 bits. An unset address, 0 and 0, is sent like any other, so
    // the caller has to test it first.
    LevelDispatcher::getInstance()->sendLevel(
        static_cast<uint16_t>(address.port), static_cast<uint16_t>(address.code), &variant, nullptr);
}

void SetupPowerPanelHost::setChannel(const Address& address, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(
        static_cast<uint16_t>(address.port), static_cast<uint16_t>(address.code), on ? 1 : 0, nullptr);
}
