#include "ui/panel/PanelPower.h"

#include "base/Logger.h"
#include "kv/kvTimeScale.h"
#include "phal/SleepManager.h"
#include "ui/panel/PanelPowerHost.h"
#include "ui/panel/PanelSetup.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint32_t, 11> c_idleMinutes { 0, 1, 2, 5, 10, 15, 30, 60, 120, 180, 240 };

uint32_t scaled(uint32_t ms)
{
    return static_cast<uint32_t>(kvScaledMs(ms));
}

} // namespace

uint32_t PanelPower::idleMinutes(uint32_t index)
{
    return index < c_idleMinutes.size() ? c_idleMinutes[index] : 0;
}

PanelPower::PanelPower(PanelPowerHost& host, const PanelSetup& setup, TimerManager& timers)
    : TimerInterface(timers)
    , m_host(host)
    , m_setup(setup)
{
}

PanelPower::~PanelPower()
{
    timerStopAll();
}

void PanelPower::startTick()
{
    timerStart(c_tickMs, 0, c_tickTimerId);
}

void PanelPower::timerDone(int id)
{
    switch (id) {
    case c_tickTimerId:
        tick();
        break;
    case c_screenOnTimerId: {
        std::lock_guard lock(m_displayLock);
        m_host.screenOn();
        break;
    }
    case c_sleepSettleTimerId:
        m_sleepSettling.store(false);
        break;
    case c_startupStringTimerId:
        if (!m_setup.startupString.empty()) {
            Logger::Instance()->Log(
                LogCat::Power, LogLevel::Info, "Sending startup string: %s", m_setup.startupString.c_str());
            m_host.sendPowerString(m_setup.startupString);
        }
        break;
    case c_shutdownSleepTimerId:
        m_host.panelShutdownSleep();
        break;
    default:
        break;
    }
}

void PanelPower::tick()
{
    if (SleepManager* sleep = m_host.sleepManager()) {
        sleep->runStateMachine();
    }
    if (m_idleTimeout.load() != 0 && m_idleCountdown.load() != 0) {
        if (m_idleCountdown.fetch_sub(1) == 1) {
            m_host.idleTimeout();
        }
    }
    if (m_ticks.fetch_add(1) + 1 > 59) {
        m_ticksAfterStart.fetch_add(1);
        if (m_displayInactive.load()) {
            m_ticksInactive.fetch_add(1);
        }
    }
    const bool external = m_host.onExternalPower();
    if (external != m_lastExternalPower.load() || m_host.panelTimeoutDisable() != m_lastTimeoutDisable.load()) {
        m_lastExternalPower.store(external);
        applyDisplayTimeout(m_host.panelTimeoutValue());
    }
}

void PanelPower::displaySleep()
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "Panel::displaySleep(): m_displayInactive: %d, m_sSleepString: %s",
        m_displayInactive.load() ? 1 : 0, m_setup.sleepString.c_str());
    if (m_host.callActive()) {
        log->Log(LogCat::Input, LogLevel::Info, "No sleep til SIP/Intercom hangup");
        return;
    }
    {
        std::lock_guard lock(m_displayLock);
        if (m_displayInactive.load()) {
            log->Log(LogCat::Input, LogLevel::Diag, "Panel::displaySleep(): m_displayInactive == true");
            return;
        }
        timerStop(c_screenOnTimerId);
        m_displayInactive.store(true);
        if (m_host.stopsDrawingInSleep()) {
            m_host.suspendDrawing();
        }
        m_host.stopPictureView();
        m_host.screenOff();
        m_sleepSettling.store(true);
        timerStart(c_sleepSettleMs, 1, c_sleepSettleTimerId);
    }
    if (sendIfAny(m_setup.sleepString)) {
        log->Log(LogCat::Input, LogLevel::Diag, "Sending sleep string: '%s'", m_setup.sleepString.c_str());
    } else {
        log->Log(LogCat::Input, LogLevel::Diag, "Sleep string empty '%s' - not sending a sleep string",
            m_setup.sleepString.c_str());
    }
}

void PanelPower::displayWake()
{
    bool woke = false;
    bool hibernating = false;
    {
        std::lock_guard lock(m_displayLock);
        if (SleepManager* sleep = m_host.sleepManager()) {
            hibernating = sleep->isHibernating();
            sleep->restart();
        }
        if (m_displayInactive.load()) {
            m_displayInactive.store(false);
            m_host.resumeDrawing();
            // The screen comes on once the redraw has had its start.
            timerStart(c_screenOnMs, 1, c_screenOnTimerId);
            woke = true;
        }
    }
    if (woke && !hibernating) {
        sendWakeupString();
    }
}

void PanelPower::noteUserActivity()
{
    displayWake();
    resetShutdownTimer();
    resetIdleTimer();
}

void PanelPower::applyDisplayTimeout(uint32_t value)
{
    m_lastTimeoutDisable.store(m_host.panelTimeoutDisable());
    m_lastExternalPower.store(m_host.onExternalPower());
    const uint32_t seconds = m_host.panelTimeoutInSeconds() ? value : value * 60;
    if (SleepManager* sleep = m_host.sleepManager()) {
        sleep->setDisplayOffTime(static_cast<int>(seconds));
        sleep->setDimTime(static_cast<int>(std::min(seconds / 2, c_longestDimSeconds)));
    }
    displayWake();
}

void PanelPower::shutdownSet(uint32_t value)
{
    const uint32_t minutes = m_host.shutdownTimeoutInDays() ? value * 1440 : value;
    if (SleepManager* sleep = m_host.sleepManager()) {
        Logger::Instance()->Log(
            LogCat::Power, LogLevel::Diag, "Panel::shutdownSet --- time = %d\n", static_cast<int>(minutes));
        sleep->setShutdownTime(static_cast<int>(minutes * 60));
    }
    resetShutdownTimer();
}

void PanelPower::setIdleTimeout(uint32_t minutes)
{
    m_idleTimeout.store(minutes * 60);
    m_idleCountdown.store(minutes * 60);
}

void PanelPower::resetIdleTimer()
{
    m_idleCountdown.store(m_idleTimeout.load());
}

void PanelPower::resetShutdownTimer()
{
    if (SleepManager* sleep = m_host.sleepManager()) {
        sleep->setShutdownCountdown(sleep->getShutdownTime());
    }
}

void PanelPower::resetTimeouts()
{
    Logger::Instance()->Log(
        LogCat::Power, LogLevel::Diag, "Panel::resetTimeouts displayInactive = %d", m_displayInactive.load() ? 1 : 0);
    if (m_displayInactive.load()) {
        return;
    }
    for (int pair = 0; pair < 2; ++pair) {
        m_reservedCountdown[pair] = m_reservedTimeout[pair];
    }
    resetIdleTimer();
}

void PanelPower::sendStartupString()
{
    Logger* log = Logger::Instance();
    if (m_startupStringSent.exchange(true)) {
        log->Log(LogCat::Power, LogLevel::Info, "Not sending startup string - system should already have been started");
        return;
    }
    if (m_setup.startupString.empty()) {
        log->Log(LogCat::Power, LogLevel::Info, "No startup string - not sending one");
        return;
    }
    timerStart(scaled(c_startupStringMs), 1, c_startupStringTimerId);
}

void PanelPower::sendWakeupString()
{
    if (sendIfAny(m_setup.wakeupString)) {
        Logger::Instance()->Log(
            LogCat::Power, LogLevel::Diag, "Panel::sendWakeupString(): '%s' being sent", m_setup.wakeupString.c_str());
    } else {
        Logger::Instance()->Log(LogCat::Power, LogLevel::Diag, "Panel::sendWakeupString(): string is empty");
    }
}

void PanelPower::sendShutdownString()
{
    if (sendIfAny(m_setup.shutdownString)) {
        Logger::Instance()->Log(LogCat::Power, LogLevel::Diag, "Panel::sendShutdownString(): '%s' being sent",
            m_setup.shutdownString.c_str());
    } else {
        Logger::Instance()->Log(LogCat::Power, LogLevel::Diag, "Panel::sendShutdownString(): string is empty");
    }
}

void PanelPower::hibernate()
{
    Logger* log = Logger::Instance();
    log->Log(LogCat::Power, LogLevel::Diag, "Panel::hibernate()");
    if (sendIfAny(m_setup.standbyString)) {
        log->Log(LogCat::Power, LogLevel::Diag, "Panel::hibernate Hibernate string: '%s' being sent",
            m_setup.standbyString.c_str());
    } else {
        log->Log(LogCat::Power, LogLevel::Diag, "Panel::hibernate() - hibernate string is empty - not sending");
    }
}

void PanelPower::shutdownSleep()
{
    Logger::Instance()->Log(LogCat::Power, LogLevel::Diag, "Panel::shutdownSleep()");
    sendShutdownString();
    timerStart(scaled(c_shutdownSleepMs), 1, c_shutdownSleepTimerId);
}

bool PanelPower::sendIfAny(const GfString& text)
{
    if (text.empty()) {
        return false;
    }
    m_host.sendPowerString(text);
    return true;
}
