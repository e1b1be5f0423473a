#include "setup/SetupDiagnostics.h"

#include "base/EventLog.h"
#include "base/EventLogger.h"
#include "base/Logger.h"
#include "settings/StatManager.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageId.h"

#include <memory>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr uint16_t c_chanShowLogs = 764;
constexpr uint16_t c_chanPageUp = 766;
constexpr uint16_t c_chanPageDown = 767;
constexpr uint16_t c_chanStatistics = 768;
constexpr uint16_t c_chanStartTest = 770;
constexpr uint16_t c_chanStopTest = 771;
constexpr uint16_t c_levelPage = 112;
constexpr uint16_t c_levelLinkState = 114;

GfString number(long long value)
{
    return GfString(std::to_string(value).c_str());
}

GfString withoutLeadingSpaces(const GfString& line)
{
    size_t start = 0;
    while (start < line.size() && line[start] == ' ')
        ++start;
    return line.substr(start);
}

} // namespace

SetupDiagnostics::SetupDiagnostics(
    Setup& owner, StatManager& stats, EventLogger& events, std::function<void()> sendMasterStatus, TimerManager& timers)
    : TimerInterface(timers)
    , m_owner(owner)
    , m_stats(stats)
    , m_events(events)
    , m_sendMasterStatus(std::move(sendMasterStatus))
{
}

SetupDiagnostics::~SetupDiagnostics()
{
    timerStopAll();
}

uint32_t SetupDiagnostics::stat(int id)
{
    return m_stats.getStatValue(static_cast<StatManager::stats>(id));
}

void SetupDiagnostics::clearStat(int id)
{
    m_stats.clearStat(static_cast<StatManager::stats>(id));
}

void SetupDiagnostics::logText(uint32_t address, int page, const GfString& text)
{
    m_owner.host().command(makeTextCommand(address, static_cast<uint32_t>(page)) + setupCommandText(text));
}

void SetupDiagnostics::setLevel(uint16_t level, uint8_t value)
{
    if (level == c_levelPage)
        m_currentPage = value;
    m_owner.host().setLevelValue(level, value);
}

void SetupDiagnostics::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    const bool release = state == 0;
    switch (channel) {
    case c_chanShowLogs:
        if (release)
            showConnectionLogs();
        break;
    case c_chanPageUp:
    case c_chanPageDown:
        if (release)
            m_owner.stopRepeat();
        else
            m_owner.startRepeat(channel);
        break;
    case c_chanStatistics:
        if (release)
            updateStatistics();
        break;
    case c_chanStartTest:
        if (release)
            startMasterTest();
        break;
    case c_chanStopTest:
        if (release)
            stopMasterTest();
        break;
    default:
        break;
    }
}

void SetupDiagnostics::checkRepeatKey(uint16_t channel)
{
    if (channel != c_chanPageUp && channel != c_chanPageDown)
        return;
    // The page shown is the level's value, which the page's own elements may
    // have changed since this page set it.
    uint8_t shown = 0;
    const int before = m_owner.host().getLevelValue(c_levelPage, shown) ? shown : m_currentPage.load();
    int page = before;
    if (channel == c_chanPageUp && page > 0)
        --page;
    else if (channel == c_chanPageDown && page < m_pageCount.load())
        ++page;
    if (page == before)
        return;
    setLevel(c_levelPage, static_cast<uint8_t>(page));
    m_owner.setButtonText(1020, number(page + 1) + " of " + number(m_pageCount.load() + 1));
}

void SetupDiagnostics::showConnectionLogs()
{
    const int count = m_events.getLogCount();
    setLevel(c_levelPage, 0);
    if (count == 0) {
        logText(1000, 1, "No connection logs present");
    } else {
        int page = 1;
        int line = 0;
        for (int index = count - 1; index >= 0 && page <= c_logPages; --index) {
            std::shared_ptr<const EventLog> entry = m_events.getLog(index);
            if (entry == nullptr)
                continue;
            char date[EventLog::c_dateSize] = {};
            entry->formatDate(date);
            const char* source = entry->getObjectName();
            logText(static_cast<uint32_t>(1000 + line), page, GfString(date) + " " + (source ? source : ""));
            logText(static_cast<uint32_t>(1010 + line), page, "    " + entry->getMessage());
            m_pageCount = page - 1;
            if (++line == c_linesPerPage) {
                line = 0;
                ++page;
            }
        }
    }
    m_owner.setButtonText(1020, "1 of " + number(m_pageCount.load() + 1));
}

void SetupDiagnostics::clearConnectionLogs()
{
    setLevel(c_levelPage, 0);
    for (int page = 1; page <= c_logPages; ++page) {
        for (int line = 0; line < c_linesPerPage; ++line) {
            logText(static_cast<uint32_t>(1000 + line), page, "");
            logText(static_cast<uint32_t>(1010 + line), page, "");
        }
    }
    m_pageCount = 0;
    m_events.clearAllLogs();
    showConnectionLogs();
}

void SetupDiagnostics::updateStatistics()
{
    static constexpr StatManager::stats c_link[]
        = { StatManager::VorpMsgsRecStat, StatManager::VorpMsgsProcStat, StatManager::VorpMsgsDroppedStat };
    static constexpr StatManager::stats c_blinks[]
        = { StatManager::BlinkMsgsRecStat, StatManager::BlinkMsgsMissedStat };
    for (int i = 0; i < 3; ++i) {
        m_owner.setButtonText(static_cast<uint32_t>(1021 + i), number(m_stats.getStatValue(c_link[i])));
        m_owner.setButtonText(static_cast<uint32_t>(1024 + i), number(m_stats.getRollingStatValue(c_link[i])));
    }
    for (int i = 0; i < 2; ++i) {
        m_owner.setButtonText(static_cast<uint32_t>(1027 + i), number(m_stats.getStatValue(c_blinks[i])));
        m_owner.setButtonText(static_cast<uint32_t>(1029 + i), number(m_stats.getRollingStatValue(c_blinks[i])));
    }
    m_stats.collectIpStats();
    for (int i = 0; i < StatManager::c_lineCount; ++i) {
        GfString line;
        m_stats.getIpStatLine(&line, i);
        if (line != "0")
            m_owner.setButtonText(static_cast<uint32_t>(1031 + i), setupCommandText(withoutLeadingSpaces(line)));
    }
    m_stats.collectWirelessStats();
    for (int i = 0; i < StatManager::c_lineCount; ++i) {
        GfString line;
        m_stats.getWirelessStatLine(&line, i);
        if (line != "0")
            m_owner.setButtonText(static_cast<uint32_t>(1035 + i), setupCommandText(withoutLeadingSpaces(line)));
    }
}

void SetupDiagnostics::resetStatistics()
{
    m_stats.clearAllStats();
    updateStatistics();
}

void SetupDiagnostics::updateAll()
{
    showConnectionLogs();
    updateStatistics();
}

void SetupDiagnostics::requestStatus()
{
    m_sendMasterStatus();
}

void SetupDiagnostics::zeroMasterTest()
{
    timerStop(c_testTimerId);
    m_lastReplies = 0;
    m_missedCount = 0;
    m_missedInRow = 0;
    clearStat(StatManager::MasterStatusMsgSent);
    clearStat(StatManager::MasterStatusMsgRec);
}

void SetupDiagnostics::startMasterTest()
{
    zeroMasterTest();
    requestStatus();
    if (SetupPageManager* network = m_owner.getSetupPage(SetupPageId::Network))
        network->updateConnections(0);
    updateMasterCounters();
    timerStart(c_testStepMs, 1, c_testTimerId);
}

void SetupDiagnostics::timerDone(int id)
{
    if (id != c_testTimerId)
        return;
    timerStop(c_testTimerId);
    const uint32_t replies = stat(StatManager::MasterStatusMsgRec);
    if (replies != m_lastReplies.load()) {
        const uint32_t arrived = replies - m_lastReplies.load();
        m_missedInRow = 0;
        // Replies that came late cancel earlier misses, never below none.
        if (arrived > 1) {
            const uint32_t cancelled = arrived - 1;
            const uint32_t missed = m_missedCount.load();
            m_missedCount = missed > cancelled ? missed - cancelled : 0;
        }
        setLevel(c_levelLinkState, 0);
    } else {
        ++m_missedCount;
        const uint32_t inRow = ++m_missedInRow;
        setLevel(c_levelLinkState, inRow == 0 ? 0 : inRow <= 2 ? 1 : 2);
    }
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupDiagnostics::timerDone replies %u, missed %u in a row %u", replies,
        m_missedCount.load(), m_missedInRow.load());
    requestStatus();
    updateMasterCounters();
    m_lastReplies = replies;
    timerStart(c_testStepMs, 1, c_testTimerId);
}

void SetupDiagnostics::updateMasterCounters()
{
    const uint32_t sent = stat(StatManager::MasterStatusMsgSent);
    m_owner.setButtonText(1039, number(sent));
    m_owner.setButtonText(1040, number(stat(StatManager::MasterStatusMsgRec)));
    if (sent < m_missedCount.load())
        m_missedCount = sent;
    m_owner.setButtonText(1041, number(m_missedCount.load()));
}

void SetupDiagnostics::stopMasterTest()
{
    zeroMasterTest();
    updateMasterCounters();
}
