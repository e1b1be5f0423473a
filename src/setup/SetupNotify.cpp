/*
 * Turns the master link's broadcasts into log entries, page text, a lamp and calls to the
 * platform. realize registers for the broadcasts and draws the state found at that moment;
 * afterwards onMasterOnline and onMasterOffline keep m_masterOnline current, which decides whether
 * the status timers may act. onConnectionStatus puts each status into c_statusLevel, and timerDone
 * reads it back there, steps it and stores it again. Broadcast handlers run inside a Call, so that
 * the destructor can wait for them.
 */
#include "setup/SetupNotify.h"

#include "base/EventLogger.h"
#include "base/Logger.h"
#include "event/CommunicationDispatcher.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"
#include "settings/StatManager.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupNetwork.h"

namespace {

Logger* log()
{
    return Logger::Instance();
}

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

SleepManager* sleepManager()
{
    PHAL* phal = platform();
    return phal ? phal->getSleepManager() : nullptr;
}

// Indexed by masterMode, 0 to 5; logConnection names larger values "Unknown".
constexpr const char* c_modeName[] = { "None", "Auto", "URL", "Listen", "URL-UDP", "RQT-UDP" };

} // namespace

SetupNotify::SetupNotify(
    Setup& setup, SetupNetwork* network, std::unique_ptr<SetupMasterLink> link, Exit exit, TimerManager& timers)
    : TimerInterface(timers)
    , m_setup(setup)
    , m_host(setup.getHost())
    , m_localInfo(setup.getLocalInfo())
    , m_network(network)
    , m_link(std::move(link))
    , m_exit(std::move(exit))
{
}

// The count is raised before m_closing is read, while the destructor sets m_closing before it
// reads the count. So either the call sees the closing and stays shut, or the destructor sees the
// call and waits. Swapping the two lines would open a gap between them.
SetupNotify::Call::Call(SetupNotify& owner)
    : m_owner(owner)
{
    m_owner.m_calls.fetch_add(1);
    m_open = !m_owner.m_closing.load();
}

// Counts down for refused calls too, because the constructor counted them as well.
SetupNotify::Call::~Call()
{
    m_owner.m_calls.fetch_sub(1);
}

// The order matters: new calls are refused first, then timers and registrations go, and only then
// does the loop wait for calls already inside. Members must stay alive until the count is 0.
SetupNotify::~SetupNotify()
{
    m_closing = true;
    timerStopAll();
    // The link outlives the setup pages at the end of the program: its
    // broadcasts must no longer find this object.
    if (m_realized) {
        CommunicationDispatcher* dispatcher = CommunicationDispatcher::getInstance();
        for (int kind : { ComConnectionStatus, ComFileTransfer, ComMasterOnline, ComMasterOffline }) {
            for (int slot = 0; slot < CommunicationDispatcher::c_slotCount; ++slot) {
                // Only slots that hold this object are emptied; other listeners of the same kind
                // keep theirs.
                if (dispatcher->getNotificationObject(kind, slot) == this)
                    dispatcher->setNotificationObject(kind, slot, nullptr);
            }
        }
    }
    while (m_calls.load() != 0)
        kvTaskDelay(10);
}

void SetupNotify::realize()
{
    // Registered once: the first realise draws the link's state.
    if (m_realized.exchange(true))
        return;
    // Registration comes before the state is asked, so a change in between arrives as a broadcast
    // instead of being lost.
    CommunicationDispatcher* dispatcher = CommunicationDispatcher::getInstance();
    for (int kind : { ComConnectionStatus, ComFileTransfer, ComMasterOnline, ComMasterOffline })
        dispatcher->registerObject(this, kind);
    // The link may have come online before the pages were realised.
    if (m_link->isMasterOnline())
        onMasterOnline();
    else
        masterOffline(true);
}

// The product is formed in 64 bits: 50,000,000 of 100,000,000 gives 5,000,000,000 on the way, too
// much for 32 bits, and then 50. A total of 0 gives 0 instead of a division by zero.
uint32_t SetupNotify::percent(uint32_t done, uint32_t total)
{
    return total == 0 ? 0 : static_cast<uint32_t>(uint64_t(done) * 100 / total);
}

// "dir/a.bin" becomes "a.bin". A name whose only slash is the first character, one that ends in a
// slash and one without any slash come back whole, so the result is empty only for an empty name.
GfString SetupNotify::stripPath(const GfString& name)
{
    const size_t slash = name.rfind('/');
    if (slash == GfString::npos || slash == 0 || slash + 1 == name.size())
        return name;
    return name.substr(slash + 1);
}

void SetupNotify::setText(uint32_t address, const GfString& text)
{
    m_host.command(makeTextCommand(address, 0) + setupCommandText(text));
}

void SetupNotify::setLamp(bool on)
{
    m_host.setChannel(c_lampChannel, on ? 1 : 0);
}

void SetupNotify::storeStatus(uint8_t value)
{
    m_host.setLevelValue(c_statusLevel, value);
}

// Gives the event log's kind for the master mode. The values do not rise with the mode (1 gives
// 128, 2 gives 32), and a mode outside 1 to 5 gives 1.
uint32_t SetupNotify::eventKind() const
{
    switch (m_localInfo->get(&LocalRecord::masterMode)) {
    case 1:
        return 128;
    case 2:
        return 32;
    case 3:
        return 64;
    case 4:
        return 4096;
    case 5:
        return 8192;
    default:
        return 1;
    }
}

// Both formats must take a number, then two strings, in that order, as the same kinds of arguments
// follow either one. With a manager the values come from the link, otherwise from the settings.
void SetupNotify::logConnection(const char* managerFormat, const char* format)
{
    if (m_link->hasManager()) {
        EventLogger::instance()->log(eventKind(), managerFormat, m_link->stackSystemNumber(),
            m_link->masterIp().c_str(), m_link->currentTransportName().c_str());
        return;
    }
    // One snapshot supplies both mode and address, so the entry can't mix values from before and
    // after a change.
    const LocalRecord record = m_localInfo->snapshot();
    const char* mode = record.masterMode < 6 ? c_modeName[record.masterMode] : "Unknown";
    EventLogger::instance()->log(eventKind(), format, m_link->getSystemNumber(), record.masterIp.c_str(), mode);
}

void SetupNotify::onMasterOnline()
{
    Call call(*this);
    if (!call)
        return;
    // Set before the page and platform are told, so a status that follows can start its timers.
    m_masterOnline = true;
    const GfString ip = m_link->hasManager() ? m_link->masterIp() : m_localInfo->snapshot().masterIp;
    log()->Log(LogCat::Setup, LogLevel::Info, "Master CONNECTED %s", ip.c_str());
    logConnection("Connected to (Sys=%d) Master %s (%s Mode)", "Connected to (Sys=%d) Master %s (%s Mode)");
    if (m_network) {
        for (int channel : { 142, 41, 358, 42 })
            m_network->master().updateMasterConnection(channel);
    }
    if (PHAL* phal = platform()) {
        phal->masterConnected();
        const uint16_t web = m_localInfo->get(&LocalRecord::webEnable);
        if (phal->reportsRfbServerState() && web != 0)
            m_link->setRfbServerState(web);
    }
}

void SetupNotify::onMasterOffline(int reason)
{
    Call call(*this);
    if (!call)
        return;
    (void)reason;
    masterOffline(false);
}

// silent is for realize, where no connection was lost and nothing should be logged. Clearing
// m_masterOnline also stops timerDone from stepping the status.
void SetupNotify::masterOffline(bool silent)
{
    m_masterOnline = false;
    if (!silent) {
        // The link's own entry keeps the spelling that readers of the event
        // log have always matched on.
        logConnection(
            "Disconected from (Sys=%d) Master %s (%s Mode)", "Disconnected from (Sys=%d) Master %s (%s Mode)");
        log()->Log(LogCat::Setup, LogLevel::Info, "Master DISCONNECTED");
    }
    if (m_network)
        m_network->master().updateMasterConnection(142);
    if (PHAL* phal = platform())
        phal->masterDisconnected();
    // Without a network page the type stays empty and the text ends after "via ".
    GfString type;
    if (m_network)
        m_network->master().getConnectionTypeName(type);
    setText(27, GfString("Attempting via ") + type);
}

void SetupNotify::onConnectionStatus(int status)
{
    Call call(*this);
    if (!call)
        return;
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupNotify::onConnectionStatus %d", status);
    // The old timers are stopped before the new status is stored, so that a pending blink step
    // does not rework it.
    timerStop(c_blinkWatchdogTimerID);
    timerStop(c_blinkTimerID);
    timerStop(c_apstatusTimerID);
    // The level holds one byte, so -1 is stored as 255. The range test below uses the full status.
    storeStatus(static_cast<uint8_t>(status));
    if (status < 0 || status > 11) {
        log()->Log(LogCat::Setup, LogLevel::Info, "bLed Invalid");
        setLamp(false);
    } else {
        // Lit for 1 to 6 and 9 to 11, dark for 0, 7 and 8.
        setLamp(status != 0 && status != 7 && status != 8);
    }
    if (m_masterOnline) {
        timerStart(c_blinkMs, 1, c_blinkTimerID);
        timerStart(c_watchdogMs, 1, c_blinkWatchdogTimerID);
        timerStart(c_watchdogMs, 1, c_apstatusTimerID);
    }
}

// Rewrites the status by reference and leaves storing it to timerDone: 1 or 2 becomes 9, 3 or 4
// becomes 10, 5 or 6 becomes 11, and others stay. In standby or during a transfer, missing
// messages are not counted as a fault.
void SetupNotify::blinkWatchdog(uint8_t& value)
{
    timerStop(c_blinkTimerID);
    SleepManager* sleep = sleepManager();
    if ((sleep && sleep->isInStandby()) || m_state != Idle)
        return;
    EventLogger::instance()->log(8, "Blink Messages Missed");
    if (StatManager* stats = StatManager::getInstance())
        stats->incStat(StatManager::BlinkMsgsMissedStat);
    if (value == 1 || value == 2)
        value = 9;
    else if (value == 3 || value == 4)
        value = 10;
    else if (value == 5 || value == 6)
        value = 11;
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupNotify::timerDone Blink Messages Missed, status %d", value);
}

void SetupNotify::timerDone(int id)
{
    // The two transfer timers are handled before the m_masterOnline test, so they also work while
    // the master is offline.
    if (id == c_fileShownTimerID) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A transfer that began meanwhile keeps its record.
            if (m_current.state != Complete || m_batch)
                return;
            resetTransfer();
        }
        updateDownloadStatus();
        return;
    }
    if (id == c_batchDoneTimerID) {
        m_exit("<SetupNotify::onFTPBatchEnd> RZK Download Completed");
        return;
    }
    if (!m_masterOnline)
        return;
    uint8_t value = 0;
    if (m_host.getLevelValue(c_statusLevel, value)) {
        // Stays false unless a blink step lights it, so a watchdog run turns the lamp off.
        bool lamp = false;
        switch (id) {
        case c_blinkTimerID:
            if (value == 1 || value == 9) {
                value = 2;
                lamp = true;
            } else if (value == 3 || value == 10) {
                value = 4;
                lamp = true;
            } else if (value == 5 || value == 11) {
                value = 6;
                // A status of 2 takes two steps: the first stores 1, darkens the lamp and starts
                // the timer again; the second stores 2, lights the lamp and starts no further
                // step.
                lamp = true;
            } else if (value == 2 || value == 4 || value == 6) {
                --value;
                timerStart(c_blinkMs, 1, c_blinkTimerID);
            }
            break;
        case c_blinkWatchdogTimerID:
            blinkWatchdog(value);
            break;
        case c_apstatusTimerID:
            log()->Print("SetupNotify::timerDone() c_apstatusTimerID used to call setupApiUpdateWiFiLinkStatus() - "
                         "thinks master is connected");
            break;
        default:
            timerStop(c_blinkTimerID);
            break;
        }
        storeStatus(value);
        setLamp(lamp);
    }
    // The watchdogs re-arm themselves; the blink steps leave them running, so
    // a miss is reported 14.5 s after the last status.
    if (m_state == Idle && (id == c_blinkWatchdogTimerID || id == c_apstatusTimerID)) {
        // Whichever of the two ran out, both start anew, so they stay in step. Outside Idle
        // neither is started again here.
        timerStart(c_watchdogMs, 1, c_blinkWatchdogTimerID);
        timerStart(c_watchdogMs, 1, c_apstatusTimerID);
    }
}
