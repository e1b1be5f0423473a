/*
 * Steps the panel down from full on as idle ticks pass, and settles with the master when it may
 * enter standby. runStateMachine compares one tick counter with working copies of the timeouts;
 * restart takes those copies afresh, so a changed dim, display or standby timeout counts from the
 * next restart. goToSleep opens a request, handleStandbyResponse turns a yes into goToStandby, and
 * that writes the power file and checks for a wakeup. m_state holds the idle step, while
 * m_inStandby separately records that goToStandby has run.
 */
#include "phal/SleepManager.h"

#include "base/Logger.h"
#include "kv/KvSystemStream.h"
#include "kv/KvUniqueFd.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PhalHost.h"
#include "phal/PowerManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

Logger* logger()
{
    return Logger::Instance();
}

// False when the file cannot be opened or is empty. A blank first line gives true with an empty
// string, so callers check the length before they index into it.
bool readFirstLine(const char* systemPath, std::string& line)
{
    std::ifstream in(kvSysPath(systemPath));
    return in && std::getline(in, line);
}

} // namespace

const char* SleepManager::stateName(int state)
{
    static const char* const c_names[]
        = { "SLPMGR_FULL_ON", "SLPMGR_AUTODIM_ON", "SLPMGR_SLEEP", "SLPMGR_STANDBY", "SLPMGR_HIBERNATE" };
    return state >= 0 && state <= SLPMGR_HIBERNATE ? c_names[state] : "";
}

SleepManager::SleepManager(TimerManager& timers)
    : TimerInterface(timers)
    , m_stateMutex(makeKvMutex())
{
}

SleepManager::~SleepManager()
{
    // The timers must stop before the fields go, because timerDone reads and changes them.
    timerStopAll();
}

bool SleepManager::isOnExternalPower()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    PowerManager* power = phal ? phal->getPowerManager() : nullptr;
    // Without a power manager the panel counts as externally powered, which holds back the steps
    // that run on battery alone.
    return !power || power->isOnExternalPower();
}

int SleepManager::writePowerState(const char* text)
{
    std::string path = kvSysPath(c_powerStatePath);
    // Under a test root the file is a plain one the test made or this write
    // makes; on the panel it is the kernel's and must exist already.
    int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (kvSysRootActive() ? O_CREAT | O_TRUNC : 0);
    // O_NOFOLLOW refuses a link as the last part of the path but follows links in its directories;
    // the file system check below covers a kernel file reached that way under a test root.
    KvUniqueFd fd(::open(path.c_str(), flags, 0644));
    if (!fd.valid()) {
        logger()->Log(LogCat::Power, LogLevel::Error, "SleepManager::writePowerState cannot open %s: %s", path.c_str(),
            std::strerror(errno));
        return -1;
    }
    struct statfs fs { };
    if (kvSysRootActive() && ::fstatfs(fd.get(), &fs) == 0
        && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC)) {
        logger()->Log(LogCat::Power, LogLevel::Error,
            "SleepManager::writePowerState %s is the machine's own power file under a test root, refused",
            path.c_str());
        return -1;
    }
    size_t length = std::strlen(text);
    // The text goes out in one write without its terminating zero, and a short write counts as a
    // failure.
    if (::write(fd.get(), text, length) != static_cast<ssize_t>(length)) {
        logger()->Log(LogCat::Power, LogLevel::Error, "SleepManager::writePowerState write to %s failed: %s",
            path.c_str(), std::strerror(errno));
        return -1;
    }
    return 0;
}

void SleepManager::timerDone(int id)
{
    logger()->Print("SleepManager::timer Done() Entry");
    if (id == c_standbyRequestTimer) {
        logger()->Print("SleepManager::timerDone()::: StandbyRequestTimer popped");
        sendStandbyRequest(1);
    } else if (id == c_standbyPingTimer) {
        logger()->Print("SleepManager::timerDone()::: StandbyPingTimer popped");
        // Out of standby the pop is ignored and no new ping timer starts, so the chain of pings
        // ends here.
        if (m_inStandby)
            sendStandbyPingRequest();
    }
}

int SleepManager::checkForWakeup()
{
    logger()->Print("SleepManager::checkForWakeup() Entry");
    if (m_running && m_inStandby) {
        // getWakeReason knows no reason but a touch.
        if (getWakeReason() == 0) {
            logger()->Print("SleepManager::checkForWakeup() ::: Woken up by touch... going fully awake");
            // restart returns m_state to full on but leaves m_inStandby set; wakeUp or sleepReset
            // clears that.
            restart();
        }
    } else {
        logger()->Print("SleepManager::checkForWakeup() ::: SleepManager NOT Running: sleepMgrRunning:%d -- "
                        "currentSleepState: %d ",
            m_running.load(), m_inStandby.load());
    }
    return 0;
}

void SleepManager::startSleepManager()
{
    logger()->Print("SleepManager::startSleepManager() Entry");
    // The flag gates the standby request, goToStandby and checkForWakeup. Dimming and the shutdown
    // countdown in runStateMachine go on without it.
    m_running = 1;
}

void SleepManager::stopSleepManager()
{
    logger()->Print("SleepManager::stopSleepManager() Entry");
    m_running = 0;
}

void SleepManager::suspendSleep(suspendPriority)
{
    // A hibernating panel keeps its state. restart runs before the lock is taken, so an override
    // of applyShutdownDelay is not called under the state mutex.
    if (!isHibernating())
        restart();
    KvMutexLocker lock(m_stateMutex.get());
    m_sleepAllowed = 0;
    ++m_suspendCount;
}

void SleepManager::resumeSleep(suspendPriority)
{
    KvMutexLocker lock(m_stateMutex.get());
    // With two suspends open, the first resume stores 1 and returns, and the second stores 0 and
    // allows sleep again. A resume without a suspend leaves the count at 0.
    int count = m_suspendCount;
    if (count > 0)
        m_suspendCount = count - 1;
    if (count > 1)
        return;
    m_sleepAllowed = 1;
}

int SleepManager::goToSleep()
{
    // The counters start from 0 and the old timer is stopped, so a request still open from before
    // cannot use up the tries of this one.
    m_pingRetries = 0;
    m_standbyDeferred = 0;
    m_requestRetries = 0;
    m_standbyWanted = 1;
    stopSleepTimer();
    if (m_sleepAllowed)
        PhalHost::get()->displaySleep();
    if (m_running && m_sleepAllowed) {
        logger()->Print("SleepManager::goToSleep sending StandbyRequest to Master");
        m_standbyRequested = 1;
        sendStandbyRequest(1);
    } else {
        logger()->Print("SleepManager::goToSleep -- Sleep currently not allowed");
    }
    return 1;
}

void SleepManager::sendStandbyRequest(int level)
{
    // goToSleep's call makes the count 1 and arms the timer. The pops at 10 and 20 seconds make it
    // 2 and 3 and arm it again; the pop at 30 seconds makes it 4, which equals c_maxRetries, and
    // the request is given up.
    int retries = ++m_requestRetries;
    if (retries < c_maxRetries) {
        startSleepTimer();
        return;
    }
    logger()->Print("SleepManager::sendStandbyRequest() @@@ Max Retries hit...");
    m_requestRetries = 0;
    // The deferred mark makes handleMasterReconnect call goToSleep again once the master is back.
    if (m_standbyWanted && level == 1)
        m_standbyDeferred = 1;
    sleepReset();
}

int SleepManager::goToStandby()
{
    logger()->Print("SleepManager::goToStandby() Entry");
    if (m_running && m_sleepAllowed) {
        // A ping answer can bring the panel here again while it is in standby; the display is then
        // already off.
        if (!m_inStandby)
            PhalHost::get()->displaySleep();
        // Set before the write, because checkForWakeup tests it as soon as the write returns.
        m_inStandby = 1;
        writePowerState("mem");
        checkForWakeup();
    } else {
        logger()->Print("SleepManager::goToStandby() Sleep Manager is not running or sleep is not allowed");
        restart();
    }
    return 1;
}

int SleepManager::prepareHibernation()
{
    logger()->Print("SleepManager::prepareHibernation");
    return 1;
}

int SleepManager::goToHibernate()
{
    logger()->Print("SleepManager::goToHibernate");
    return 1;
}

void SleepManager::restart()
{
    m_standbyCopy = m_standbyTime.load();
    m_sleepToStandbyCopy = m_sleepToStandbyTime.load();
    m_displayOffCopy = m_displayOffTime.load();
    m_dimCopy = m_dimTime.load();
    int shutdown = m_shutdownTime;
    m_shutdownCountdown = shutdown;
    m_tickCount = 0;
    m_state = SLPMGR_FULL_ON;
    // The delay is held between 60 and 300: 0 gives 300, 30 gives 60, 120 stays 120 and 900 gives
    // 300.
    applyShutdownDelay(shutdown == 0 ? 300 : std::clamp(shutdown, 60, 300));
}

void SleepManager::wakeUp(int level)
{
    logger()->Print("SleepManager::wakeUp(INT) Entry");
    // Both marks are cleared and both timers stopped so that neither a late pop nor a reconnect
    // puts the woken panel back to sleep. m_state and the tick counter are not touched here.
    m_standbyDeferred = 0;
    m_standbyWanted = 0;
    stopSleepTimer();
    stopPingTimer();
    logger()->Print("SleepManager::wakeUp level %d wake ----> dev_state", level);
    writePowerState("wake");
    m_inStandby = 0;
    if (level == 1)
        PhalHost::get()->noteUserActivity();
}

bool SleepManager::isInStandby()
{
    return m_inStandby != 0;
}

void SleepManager::handleStandbyResponse(int response)
{
    logger()->Print("Standby Response Handler");
    stopSleepTimer();
    m_requestRetries = 0;
    if (response == 1) {
        // A yes counts only once goToSleep has made a request. Any answer, a refusal included, has
        // already stopped the timer, so the request is not repeated.
        if (m_standbyRequested)
            goToStandby();
        else
            logger()->Print("SleepManager::handleStandbyResponse -- Invalid attemp to standby!!");
    } else if (response == 2) {
        wakeUp(1);
    } else {
        logger()->Print("SleepManager::handleStandbyResponse -- Standby request rejected");
    }
}

void SleepManager::handleGotoStandby()
{
    logger()->Print("SleepManager::handleGotoStandby -------------------------");
    goToSleep();
}

void SleepManager::sendStandbyPingRequest()
{
    // Three calls arm the timer again and the fourth gives up; sleepReset then takes the panel out
    // of standby.
    int retries = ++m_pingRetries;
    if (retries < c_maxRetries) {
        logger()->Print("SleepManager::sendStandbyPingRequest sending StandbyPingRequest to Master");
        startPingTimer();
        return;
    }
    logger()->Print("SleepManager::sendStandbyPingRequest() @@@ Max Retries hit...");
    m_pingRetries = 0;
    if (m_standbyWanted)
        m_standbyDeferred = 1;
    sleepReset();
}

void SleepManager::handleStandbyPingResponse(int response)
{
    // The timer and the count are reset even for an answer that arrives when the panel is awake.
    // Below, 1 writes the suspend text again and 3 goes back to full on.
    stopPingTimer();
    m_pingRetries = 0;
    logger()->Print("SleepManager::handleStandbyPingResponse %d %d %d", response, 1, 3);
    if (!m_inStandby) {
        logger()->Print("SleepManager::handleStandbyPingResponse()  Response received in AWAKE state");
        return;
    }
    if (response == 1)
        goToStandby();
    else if (response == 3)
        restart();
    else
        logger()->Print("SleepManager::handleStandbyPingResponse default hit");
}

void SleepManager::handleMasterDisconnect()
{
    logger()->Print("SleepManager::handleMasterDisconnect() Entry");
    sleepReset();
    // Set whether or not a request was open, so the next reconnect calls goToSleep.
    m_standbyDeferred = 1;
}

void SleepManager::handleMasterReconnect()
{
    logger()->Print("SleepManager::handleMasterReconnect() Entry");
    {
        // Open suspends are dropped here; a resumeSleep that follows finds 0 and leaves it there.
        // The lock ends before goToSleep, which calls into the host.
        KvMutexLocker lock(m_stateMutex.get());
        m_sleepAllowed = 1;
        m_suspendCount = 0;
    }
    if (m_standbyDeferred)
        goToSleep();
}

void SleepManager::goToNextState()
{
    int state = m_state;
    // Hibernation, the last state, and any value out of range lead back to full on.
    m_state = state >= SLPMGR_FULL_ON && state < SLPMGR_HIBERNATE ? state + 1 : SLPMGR_FULL_ON;
}

void SleepManager::runStateMachine()
{
    // The first 60 ticks are only counted, so the shutdown countdown also stands still until the
    // 61st.
    if (m_startupDelay < c_startupTicks) {
        ++m_startupDelay;
        return;
    }
    bool external = isOnExternalPower();
    int shutdownTime = m_shutdownTime;
    if (shutdownTime != 0 && (countsShutdownAlways() || !external)) {
        if (int catchUp = m_shutdownCatchUp) {
            int countdown = m_shutdownCountdown;
            // The countdown stops at 1, not 0, because 0 means that nothing is running and would
            // skip the shutdown. With 100 left and 30 to catch up it becomes 70, and 69 after this
            // tick; with 10 left it becomes 1 and the shutdown comes in this tick.
            m_shutdownCountdown = countdown > catchUp ? countdown - catchUp : 1;
            logger()->Print("========= SleepManager::runStateMachine =======  %d, %d, %d, %d\n", catchUp,
                m_state.load(), shutdownTime, m_shutdownCountdown.load());
            m_shutdownCatchUp = 0;
        }
        int countdown = m_shutdownCountdown;
        if (countdown != 0) {
            m_shutdownCountdown = countdown - 1;
            // Reached on the step from 1 to 0, so one countdown calls the host once; it then rests
            // at 0 until it is set again.
            if (countdown == 1)
                PhalHost::get()->shutdownSleep();
        }
    }
    // Suspending sleep stops the idle steps from here on and freezes the tick counter, but not the
    // shutdown countdown above.
    if (!m_sleepAllowed)
        return;
    if (PhalHost::get()->isPanelTimeoutDisabled() && external)
        return;

    // The counter is not reset between states, so each limit is measured from the last restart and
    // must exceed the one before it. With 30 for dimming and 60 for display off, tick 30 dims and
    // tick 60 switches off, 30 ticks later.
    auto step = [this](int limit) { return ++m_tickCount == limit; };
    switch (m_state) {
    case SLPMGR_FULL_ON:
        // A limit of 0 is tested before step, so the tick is not counted and the panel stays in
        // this state.
        if (m_dimCopy != 0 && step(m_dimCopy))
            goToNextState();
        break;
    case SLPMGR_AUTODIM_ON:
        if (m_displayOffCopy != 0 && step(m_displayOffCopy)) {
            goToNextState();
            PhalHost::get()->displaySleep();
        }
        break;
    case SLPMGR_SLEEP:
        // This limit, when set, leads to a request to the master. Otherwise the standby time moves
        // the state alone, and on battery only.
        if (m_sleepToStandbyCopy != 0) {
            if (step(m_sleepToStandbyCopy)) {
                goToNextState();
                goToSleep();
            }
        } else if (m_standbyCopy != 0 && !external && step(m_standbyCopy)) {
            goToNextState();
        }
        break;
    case SLPMGR_STANDBY:
        if (m_standbyCopy == 0 || external)
            m_state = SLPMGR_FULL_ON;
        else if (step(m_standbyCopy))
            goToNextState();
        break;
    case SLPMGR_HIBERNATE:
        // prepareHibernation is called at each tick that gets here until m_hibernating is set.
        if (!m_hibernating) {
            logger()->Print("---------- NOW HIBERNATING --------------------- %d", m_state.load());
            prepareHibernation();
        } else {
            logger()->Print("--- Periodic Wakeup --- %d %d", m_state.load(), m_tickCount.load());
        }
        break;
    default:
        break;
    }
}

void SleepManager::sleepReset()
{
    {
        // Flag and count change under one lock, so suspendSleep and resumeSleep never see half of
        // the reset.
        KvMutexLocker lock(m_stateMutex.get());
        m_sleepAllowed = 1;
        m_suspendCount = 0;
    }
    m_standbyWanted = 1;
    m_inStandby = 0;
}

int SleepManager::getBrightness()
{
    PhalHost* host = PhalHost::get();
    // A suspend lifts the dimming at once, even if m_state still says dimmed.
    if (m_state == SLPMGR_AUTODIM_ON && host->isAutoDimEnabled() && m_sleepAllowed)
        return 10;
    return host->getBrightness();
}

int SleepManager::getWakeReason()
{
    logger()->Print(" --------------------SleepManager::getWakeReason");
    return 0;
}

bool SleepManager::checkUsbDeviceState()
{
    if (KvSystemStream::copyMatchingLines("/proc/driver/udc", "devstat", "/var/pudc") < 0)
        return false;
    std::string line;
    unsigned state = 0;
    // At least 13 characters are needed for offset 12 to hold one. Up to four hex digits are read
    // there: "000F" gives 15 and true, "0007" gives false.
    if (!readFirstLine("/var/pudc", line) || line.size() < 13 || std::sscanf(line.c_str() + 12, "%4x", &state) != 1)
        return false;
    return state == 0x000F;
}

bool SleepManager::checkWifiLowPowerMode()
{
    std::string line;
    if (KvSystemStream::copyFile("/proc/net/wlan0/test/powerMode", "/var/wpm") != 0 || !readFirstLine("/var/wpm", line))
        return false;
    // A line of 22 characters or fewer has no mode character; the blank stands in and the result
    // is false.
    char mode = line.size() > 22 ? line[22] : ' ';
    logger()->Print("SleepManager::checkWifiLowPowerMode() :: SleepMode = %c", mode);
    return mode == '1';
}

void SleepManager::startSleepTimer()
{
    logger()->Print("SleepManager::startSleepTimer() Entry");
    timerStart(c_standbyTimerMs, 1, c_standbyRequestTimer);
}

void SleepManager::stopSleepTimer()
{
    logger()->Print("SleepManager::stopSleepTimer() Entry");
    // Asked first, as goToSleep, wakeUp and handleStandbyResponse call this whether or not a
    // request is open.
    if (isTimerRunning(c_standbyRequestTimer))
        timerStop(c_standbyRequestTimer);
}

void SleepManager::startPingTimer()
{
    logger()->Print("SleepManager::startPingTimer() Entry");
    timerStart(c_standbyTimerMs, 1, c_standbyPingTimer);
}

void SleepManager::stopPingTimer()
{
    logger()->Print("SleepManager::stopPingTimer() Entry");
    if (isTimerRunning(c_standbyPingTimer))
        timerStop(c_standbyPingTimer);
}
