#include "setup/SetupPower.h"

#include "base/Logger.h"
#include "kv/kvTask.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPowerHost.h"

#include <cstdio>
#include <string>

namespace {

constexpr int c_maxShownMinutes = 2880;

GfString number(long value)
{
    return GfString(std::to_string(value).c_str());
}

// Hours and two-digit minutes; "-:--" for what no battery can mean.
GfString hoursAndMinutes(int minutes)
{
    if (minutes < 0 || minutes > c_maxShownMinutes)
        return "-:--";
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
    return text;
}

// Stores value into field; true when it differed.
template <class T> bool store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

SetupPower::SetupPower(Setup& owner, SetupPowerHost& host, LocalInfo& settings)
    : m_owner(owner)
    , m_host(host)
    , m_settings(&settings)
{
    if (PowerManager* manager = power()) {
        m_batteryFitted = manager->hasBattery();
        m_docked = manager->isDocked();
        m_version = manager->getVersion();
    }
}

SetupPower::SetupPower(Setup& owner, std::unique_ptr<SetupPowerHost> host, LocalInfo& settings)
    : SetupPower(owner, *host, settings)
{
    m_ownHost = std::move(host);
}

SetupPower::~SetupPower() = default;

PowerManager* SetupPower::power()
{
    return m_host.powerManager();
}

SetupPower::State SetupPower::state()
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool SetupPower::countdownActive()
{
    std::lock_guard lock(m_mutex);
    return m_countdownActive;
}

void SetupPower::text(uint32_t address, const GfString& value)
{
    m_owner.setButtonText(address, value);
}

uint16_t SetupPower::lowPercent()
{
    const uint16_t index = m_settings->get(&LocalRecord::batLow);
    return index < std::size(c_lowPercent) ? c_lowPercent[index] : c_lowPercent[std::size(c_lowPercent) - 1];
}

void SetupPower::realize()
{
    std::lock_guard lock(m_mutex);
    m_dockedSound = m_host.loadSound(m_host.systemSoundDir() + "docked.mp3");
    const SetupPowerHost::Address battery = m_host.batteryLevelAddress();
    const SetupPowerHost::Address cradle = m_host.cradleChannelAddress();
    showBatteryInfo();
    text(249, number(cradle.port));
    text(250, number(cradle.code));
    text(257, number(battery.port));
    text(258, number(battery.code));
    updateScreen(0);
    updateWarnings();
}

void SetupPower::toggle(uint16_t channel)
{
    auto flip = [](uint16_t value) { return static_cast<uint16_t>(value == 0 ? 1 : 0); };
    switch (channel) {
    case 289:
        m_settings->setBatDimDisable(flip(m_settings->get(&LocalRecord::batDimDisable)));
        break;
    case 293:
        m_settings->setCradleLed(flip(m_settings->get(&LocalRecord::cradleLed)));
        applyCradleLed();
        break;
    case 445:
        m_settings->setAutoDimEnable(flip(m_settings->get(&LocalRecord::autoDimEnable)));
        break;
    default:
        return;
    }
    updateScreen(channel);
}

void SetupPower::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    const bool press = state != 0;
    switch (channel) {
    case 281:
    case 282:
    case 283:
    case 284:
    case 285:
    case 286:
    case 780:
    case 781:
        m_owner.repeatKeyInput(channel, state);
        return;
    case 289:
    case 293:
    case 445:
        if (press) {
            std::lock_guard lock(m_mutex);
            toggle(channel);
        }
        return;
    case 290:
    case 291:
        if (press) {
            std::lock_guard lock(m_mutex);
            if (m_state == Critical) {
                m_state = Normal;
                m_criticalSuppressed = channel == 290;
            }
        }
        return;
    default:
        return;
    }
}

void SetupPower::checkRepeatKey(uint16_t channel)
{
    switch (channel) {
    case 281:
        m_settings->incShutdown();
        break;
    case 282:
        m_settings->decShutdown();
        break;
    case 283:
        m_settings->incBatLow();
        break;
    case 284:
        m_settings->decBatLow();
        break;
    case 285:
        m_settings->incBatVeryLow();
        break;
    case 286:
        m_settings->decBatVeryLow();
        break;
    case 780:
        m_settings->incChargeLed();
        break;
    case 781:
        m_settings->decChargeLed();
        break;
    default:
        return;
    }
    std::lock_guard lock(m_mutex);
    updateScreen(channel);
}

void SetupPower::showBatteryInfo()
{
    if (m_batteryFitted) {
        m_owner.host().command(makeShowCommand(82, true));
        text(444, setupCommandText(m_version));
        return;
    }
    m_runTime = 0;
    m_chargeTime = 0;
    for (bool& present : m_batteryPresent)
        present = false;
    m_chargeLevel = 0;
    for (int& level : m_batteryLevel)
        level = 0;
    for (int& reading : m_batteryReading)
        reading = 0;
    m_owner.host().command(makeShowCommand(82, false));
}

void SetupPower::applyCradleLed()
{
    if (m_docked)
        m_host.controlLed(128, m_settings->get(&LocalRecord::cradleLed), 0, 0, 0);
}

void SetupPower::reportCradle()
{
    const SetupPowerHost::Address cradle = m_host.cradleChannelAddress();
    if (cradle.port != 0 && cradle.code != 0)
        m_host.setChannel(cradle, m_docked);
}

void SetupPower::periodicCheckPower()
{
    PowerManager* manager = power();
    if (manager == nullptr)
        return;
    std::lock_guard lock(m_mutex);
    bool changed = false;
    const bool fitted = manager->hasBattery();
    const bool docked = manager->isDocked();
    if (fitted == m_batteryFitted && docked == m_docked) {
        if (m_dockChanged) {
            applyCradleLed();
            m_dockChanged = false;
            changed = true;
        }
    } else {
        m_batteryFitted = fitted;
        m_docked = docked;
        m_version = manager->getVersion();
        showBatteryInfo();
        m_dockChanged = true;
        if (docked) {
            m_host.postDocked();
            if (!m_host.hasDockingStation())
                manager->dockedNotify();
        }
        changed = true;
    }

    if (m_batteryFitted) {
        for (int i = 0; i < 4; ++i)
            changed |= store(m_batteryPresent[i], manager->isBatteryPresent(i + 1));
        const int chargeState = manager->isCharging() ? 1 : manager->isChargeComplete(0) ? 2 : 0;
        if (store(m_chargeState, chargeState)) {
            m_chargeStateChanged = true;
            changed = true;
        }
        changed |= store(m_batteryReading[0], manager->getBatteryReading(1));
        changed |= store(m_batteryReading[1], manager->getBatteryReading(2));
        changed |= store(m_chargeTime, manager->getChargeTime());
        changed |= store(m_runTime, manager->getRunTime());
    }

    // The display going dark ends a warning it could no longer show, and its
    // waking brings the state back: a change like any other.
    changed |= store(m_displayInactive, m_host.displayInactive());
    const bool external = manager->isOnExternalPower();
    if (store(m_externalPower, external)) {
        if (external)
            m_criticalSuppressed = false;
        else
            m_criticalShown = false;
        changed = true;
    }

    if (m_batteryPresent[0] || m_batteryPresent[1]) {
        changed |= store(m_chargeLevel, manager->getChargeLevel());
        changed |= store(m_batteryLevel[0], m_batteryPresent[0] ? manager->getBatteryLevel(1) : 0);
    } else {
        changed |= store(m_chargeLevel, 0);
        changed |= store(m_batteryLevel[0], 0);
    }
    for (int i = 1; i < 4; ++i)
        changed |= store(m_batteryLevel[i], m_batteryPresent[i] ? manager->getBatteryLevel(i + 1) : 0);

    if (m_criticalSuppressed && !manager->isCriticalLevel(0))
        m_criticalSuppressed = false;
    if (manager->getShutdownReason() != 0) {
        m_criticalSuppressed = false;
        if (!m_countdownActive)
            startCountdown();
    }
    if (manager->isPowerFault(0))
        m_faultCount = m_faultCount < 0 ? 4 : m_faultCount + 1;
    else if (!changed)
        return;
    updateScreen(c_batteryPart);
    updatePowerState();
}

bool SetupPower::needsCriticalWarning()
{
    PowerManager* manager = power();
    return manager != nullptr && m_batteryFitted && (m_batteryPresent[0] || m_batteryPresent[1])
        && !m_criticalSuppressed && m_state != Critical && !m_externalPower && !m_criticalShown
        && manager->isChargeComplete(0) && manager->isCriticalLevel(0);
}

void SetupPower::updatePowerState()
{
    const int low = lowPercent();
    if ((!m_batteryFitted || !(m_batteryPresent[0] || m_batteryPresent[1])) && m_faultCount <= 0) {
        if (m_state != Normal) {
            m_state = Normal;
            updateWarnings();
        }
        return;
    }
    if (m_displayInactive) {
        if (m_state != Normal) {
            m_state = Normal;
            updateWarnings();
        }
        if (needsCriticalWarning())
            m_host.noteUserActivity();
        return;
    }
    bool entered = false;
    if (needsCriticalWarning()) {
        m_state = Critical;
        m_criticalShown = true;
        entered = true;
    } else if (m_docked) {
        if (m_dockChanged && m_state != JustDocked) {
            m_state = JustDocked;
            entered = true;
        } else if (!m_dockChanged && m_state == JustDocked) {
            m_state = Normal;
            entered = true;
        }
    }
    if (m_faultCount > 2) {
        m_state = PowerFault;
        m_faultCount = 0;
        updateWarnings();
        return;
    }
    if (entered) {
        updateWarnings();
        return;
    }
    if (!m_docked && m_dockChanged && m_state == JustDocked) {
        m_state = Normal;
        updateWarnings();
        return;
    }
    if (m_criticalSuppressed || m_docked || m_externalPower || m_chargeState != 0 || m_countdownActive)
        return;
    if (m_state == Low) {
        if (m_batteryLevel[0] > low + 5) {
            m_state = Normal;
            updateWarnings();
        }
        return;
    }
    if (m_state == PowerFault)
        return;
    if (m_batteryLevel[0] <= low) {
        m_state = Low;
        updateWarnings();
    }
}

void SetupPower::updateWarnings()
{
    SetupHost& host = m_owner.host();
    if (m_state == JustDocked && m_settings->get(&LocalRecord::dockedSound) != 0)
        m_host.playSound(m_dockedSound);
    host.command(makeShowCommand(240, m_state == Critical));
    switch (m_state) {
    case Normal:
        if (m_lowWarningShown && m_host.hasPopup(Setup::c_warningPopup) && m_host.warningNumber() == 0) {
            host.detachPopupAnywhere(Setup::c_warningPopup);
            host.sendLevel(70, 0);
        }
        m_lowWarningShown = false;
        break;
    case PowerFault:
        m_host.noteUserActivity();
        m_host.resumeSleep();
        host.sendLevel(70, 0);
        host.attachPopup("__errorMessage", GfString());
        break;
    case Low:
        m_owner.showWarningMessage(0, 0, true, GfString());
        m_lowWarningShown = true;
        break;
    default:
        break;
    }
}

void SetupPower::startCountdown()
{
    PowerManager* manager = power();
    m_countdownActive = true;
    m_host.suspendSleep();
    m_owner.host().command(makeShowCommand(240, false));
    const int reason = manager ? manager->getShutdownReason() : 0;
    m_owner.showWarningMessage(reason > 2 ? 19 : 18, 0, false, GfString());
    m_owner.startCounter(c_countdownLevel, c_countdownSeconds, 0, 1000);
    m_owner.host().command(makeShowCommand(1211, true));
}

void SetupPower::handleCountdownTick(int value, int end)
{
    PowerManager* manager = power();
    const int reason = manager ? manager->getShutdownReason() : 0;
    std::lock_guard lock(m_mutex);
    if (reason != 0) {
        if (value == end && !m_shuttingDown) {
            // The counter reports its end once more when it stops.
            m_shuttingDown = true;
            Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn,
                "SetupPower::handleCountdownTick Initiating final shutdown due to low battery!!!!");
            kvTaskDelay(1);
            m_host.shutdownSleep();
        }
        return;
    }
    if (!m_countdownActive)
        return;
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Diag, "SetupPower::handleCountdownTick Low battery shutdown timer canceled...");
    m_owner.stopCounter();
    m_owner.host().detachPopupAnywhere(Setup::c_warningPopup);
    m_owner.host().command(makeShowCommand(1211, false));
    m_countdownActive = false;
    m_host.resumeSleep();
}

void SetupPower::updateScreen(uint16_t channel)
{
    std::lock_guard lock(m_mutex);
    SetupHost& host = m_owner.host();
    PowerManager* manager = power();
    const bool all = channel == 0;
    if (all || channel == c_batteryPart) {
        host.sendLevel(76, static_cast<uint8_t>(m_chargeLevel));
        const SetupPowerHost::Address battery = m_host.batteryLevelAddress();
        if (battery.port != 0 && battery.code != 0)
            m_host.sendLevel(battery, static_cast<uint8_t>(m_batteryLevel[0]));
        host.sendLevel(75, static_cast<uint8_t>(m_batteryLevel[1]));
        host.sendLevel(77, static_cast<uint8_t>(m_batteryReading[0]));
        host.sendLevel(78, static_cast<uint8_t>(m_batteryReading[1]));
        host.sendLevel(68, static_cast<uint8_t>(m_batteryLevel[2]));
        host.sendLevel(69, static_cast<uint8_t>(m_batteryLevel[3]));
        const bool complete = manager != nullptr && manager->isChargeComplete(0);
        if (m_chargeStateChanged) {
            text(234, m_chargeState == 2 ? "Charged" : "");
            const bool discharging = m_chargeState == 0 && !complete;
            host.command(makeShowCommand(242, discharging));
            host.command(makeShowCommand(234, !discharging));
            m_chargeStateChanged = false;
        }
        host.sendLevel(m_chargeState != 0 || complete ? 74 : 79, static_cast<uint8_t>(m_batteryLevel[0]));
        if (m_batteryFitted) {
            text(239, hoursAndMinutes(m_chargeState != 0 ? m_chargeTime : m_runTime));
            host.setChannel(287, m_chargeState != 0 ? 1 : 0);
        } else {
            text(239, "0");
            host.setChannel(287, 0);
        }
        host.setChannel(292, m_docked ? 1 : 0);
        if (m_dockChanged) {
            reportCradle();
            m_host.noteUserActivity();
        }
    }
    if (all || channel == 281 || channel == 282) {
        const uint16_t value = m_settings->getShutdownValue();
        text(231, number(value));
        m_host.shutdownSet(value);
    }
    if (all || channel == 283 || channel == 284)
        text(232, number(lowPercent()));
    if (all || channel == 285 || channel == 286) {
        const uint16_t index = m_settings->get(&LocalRecord::batVeryLow);
        text(233, number(index < std::size(c_veryLowPercent) ? c_veryLowPercent[index] : 0));
    }
    if (all || channel == 289)
        host.setChannel(289, m_settings->get(&LocalRecord::batDimDisable) & 0xFF);
    if (all || channel == 293)
        host.setChannel(293, m_settings->get(&LocalRecord::cradleLed) & 0xFF);
    if (all || channel == 780 || channel == 781)
        text(483, number(m_settings->get(&LocalRecord::chargeLed)));
    if (all || channel == 445)
        host.setChannel(445, m_settings->get(&LocalRecord::autoDimEnable) & 0xFF);
    host.command(makeEnableCommand(280, !m_externalPower));
}
