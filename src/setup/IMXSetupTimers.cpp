// The platform's setup timers: the periodic tick and its heartbeat file, the
// key repeat and long presses, the hold timers of reboot and shutdown, the
// confirmation countdown and the CPU load.
#include "setup/IMXSetup.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"
#include "kv/kvThread.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"

#include <cstdio>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr uint32_t c_longPress80Steps = 4;
constexpr uint32_t c_longPress90Steps = 10;
// The repeat speeds up after a few steps and steps twice from the ninth on.
constexpr uint32_t c_slowRepeatSteps = 3;
constexpr uint32_t c_doubleStepAfter = 8;
constexpr uint32_t c_cpuLoadLogEvery = 12;
constexpr uint32_t c_networkCheckBit = 1;

// One line of the heartbeat file: how far the last tick got.
void heartbeat(std::FILE* file, KvTid tid, const char* text)
{
    if (file == nullptr)
        return;
    char stamp[31] = "";
    Logger::Instance()->GetTimestamp(stamp, sizeof stamp);
    std::fprintf(file, "%s [%lu] %s\n", stamp, static_cast<unsigned long>(tid), text);
}

} // namespace

void IMXSetup::timerDone(int id)
{
    switch (id) {
    case c_periodicTimerId:
        periodicTick();
        break;
    case c_repeatTimerId:
        repeatTick();
        break;
    case c_sensorTimerId:
        if (SetupPageManager* sensor = getSetupPage(SetupPageId::Sensor))
            sensor->periodicCheckSensor();
        break;
    case c_videoTimerId:
        // The platform has no video page.
        break;
    case c_confirmTimerId:
        if (m_confirmCountdown.load() != 0)
            --m_confirmCountdown;
        updateConfirmCountdown();
        break;
    case c_touchTestTimerId:
        break;
    case c_connectionTimerId: {
        SetupPageManager* notify = getSetupPage(SetupPageId::Notify);
        if (notify && notify->isMasterConnected())
            hideConnectionStatus();
        break;
    }
    case c_rebootHoldTimerId:
        m_host.setChannel(21, 1);
        m_rebootHeld = true;
        break;
    case c_shutdownHoldTimerId:
        m_host.setChannel(280, 1);
        m_shutdownHeld = true;
        break;
    case c_cpuLoadTimerId:
        cpuLoadTick();
        break;
    default:
        // Setup serves the warning, long-press and counter timers and warns
        // of any other number.
        Setup::timerDone(id);
        break;
    }
}

void IMXSetup::periodicTick()
{
    if (!m_periodicChecksSuspended.load() && isPeriodicCheckEnabled(c_networkCheckBit) && hasPeriodicQueue())
        postPeriodicCheck(&m_networkCheck);

    const KvTid tid = kvThreadSelf();
    const std::string path = kvSysPath(c_heartbeatPrefix + std::to_string(static_cast<unsigned long>(tid)) + ".log");
    std::FILE* file = std::fopen(path.c_str(), "w");
    static constexpr struct {
        SetupPageId id;
        const char* line;
    } c_checks[] = {
        { SetupPageId::Time, " - IMXSetup::timerDone c_periodicTimerId: calling m_setupTime->updateTime" },
        { SetupPageId::Power, " - IMXSetup::timerDone c_periodicTimerId: calling m_setupPower->periodicCheckPower" },
        { SetupPageId::Passcode,
            " - IMXSetup::timerDone c_periodicTimerId: calling m_setupPasscode->periodicCheckPasscode" },
    };
    for (const auto& check : c_checks) {
        heartbeat(file, tid, check.line);
        if (SetupPageManager* page = getSetupPage(check.id))
            page->periodicCheck();
    }
    heartbeat(file, tid, " - IMXSetup::timerDone c_periodicTimerId: calling m_setupNetwork->periodicCheckNetwork");
    heartbeat(file, tid, " - IMXSetup::timerDone c_periodicTimerId: Exiting...");
    if (file != nullptr)
        std::fclose(file);
}

void IMXSetup::repeatTick()
{
    if (m_holdCount80.load() != 0) {
        if (m_holdCount80.load() < c_longPress80Steps) {
            ++m_holdCount80;
            timerStart(c_holdStepMs, 1, c_repeatTimerId);
        } else {
            m_host.flipToPage("__calibrateTest");
        }
        return;
    }
    if (m_holdCount90.load() != 0) {
        if (m_holdCount90.load() < c_longPress90Steps) {
            ++m_holdCount90;
            timerStart(c_holdStepMs, 1, c_repeatTimerId);
        } else {
            m_host.flipToPage("__calibrateAdjust");
        }
        return;
    }
    const uint32_t key = m_KeyCode.load();
    if (key == 0) {
        log()->Log(LogCat::Setup, LogLevel::Warn, "IMXSetup::timerDone: Ignoring m_KeyCode=0");
        return;
    }
    const uint32_t count = ++m_repeatCount;
    checkRepeatKey(static_cast<uint16_t>(key));
    if (count > c_doubleStepAfter)
        checkRepeatKey(static_cast<uint16_t>(key));
    timerStart(count <= c_slowRepeatSteps ? c_repeatMs : c_fastRepeatMs, 1, c_repeatTimerId);
}

void IMXSetup::cpuLoadTick()
{
    if (!m_loadAvgStream.good()) {
        log()->Log(LogCat::Debug, LogLevel::Diag, "Can't read name from /proc/loadavg");
        log()->Log(LogCat::Phal, LogLevel::Error, "Can't read name from /proc/loadavg");
        return;
    }
    std::string loads[3];
    m_loadAvgStream >> loads[0] >> loads[1] >> loads[2];
    m_loadAvgStream.clear();
    m_loadAvgStream.seekg(0);
    if (m_cpuLoadUpdates++ % c_cpuLoadLogEvery == 0)
        log()->Log(LogCat::Setup, LogLevel::Diag, "CPU load is %s, %s, %s", loads[0].c_str(), loads[1].c_str(),
            loads[2].c_str());
    setButtonText(
        1053, setupCommandText(GfString(("CPU Load: " + loads[0] + " " + loads[1] + " " + loads[2]).c_str())));
}

uint32_t IMXSetup::setSelectiveEnable(int typeId, bool enable)
{
    const auto bit = static_cast<uint8_t>(typeId);
    uint32_t mask = m_selectiveEnablePeriodicChecks.load();
    if (bit < 32) {
        mask = enable ? mask | (1u << bit) : mask & ~(1u << bit);
        m_selectiveEnablePeriodicChecks = mask;
    }
    log()->Log(LogCat::Setup, LogLevel::Info,
        "IMXSetup::setSelectiveEnable typeId=[%d], enable=[%d], new m_selectiveEnablePeriodicChecks=[0x%08x]", typeId,
        enable ? 1 : 0, mask);
    return mask;
}

bool IMXSetup::isPeriodicCheckEnabled(int typeId) const
{
    const auto bit = static_cast<uint8_t>(typeId);
    return bit < 32 && (m_selectiveEnablePeriodicChecks.load() & (1u << bit)) != 0;
}

void IMXSetup::suspendPeriodicChecks(bool suspend)
{
    m_periodicChecksSuspended = suspend;
}
