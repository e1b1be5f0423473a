/*
 * Keeps the counters, restarts their two rolling windows from timers and prints them. Counting
 * calls look an id up in m_entries and add to the total and both windows at once; each timer then
 * zeroes one window for the ids in m_rollingList and notes it in m_currentWindow, which tells a
 * reader which window has run longer. All of this state is shared between the callers' threads and
 * the timer thread, so each access to it holds m_mutex.
 */
#include "settings/StatManager.h"

#include "base/Logger.h"
#include "kv/kvFd.h"
#include "settings/StatManagerSystem.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

struct StatName {
    int id;
    const char* name;
};

// Searched by id, not by position, so the order is free. An id without a row still counts, but
// dumps print it with empty brackets.
constexpr StatName c_statNames[] = {
    { StatManager::Unused, "Unused" },
    { StatManager::VorpMsgsRecStat, "VorpMsgsRecStat" },
    { StatManager::VorpMsgsProcStat, "VorpMsgsProcStat" },
    { StatManager::VorpMsgsTxStat, "VorpMsgsTxStat" },
    { StatManager::VorpMsgsTimeoutStat, "VorpMsgsTimeoutStat" },
    { StatManager::VorpMsgsDroppedStat, "VorpMsgsDroppedStat" },
    { StatManager::InvalidPktsRecStat, "InvalidPktsRecStat" },
    { StatManager::BlinkMsgsRecStat, "BlinkMsgsRecStat" },
    { StatManager::BlinkMsgsMissedStat, "BlinkMsgsMissedStat" },
    { StatManager::MasterStatusMsgSent, "MasterStatusMsgSent" },
    { StatManager::MasterStatusMsgRec, "MasterStatusMsgRec" },
    { StatManager::C2dFallbackMarksStat, "C2dFallbackMarksStat" },
    { StatManager::C2dFallbackImageClassStat, "C2dFallbackImageClassStat" },
    { StatManager::C2dFallbackGreyStat, "C2dFallbackGreyStat" },
    { StatManager::C2dFallbackNotPreparedStat, "C2dFallbackNotPreparedStat" },
    { StatManager::C2dFallbackSurfaceStat, "C2dFallbackSurfaceStat" },
    { StatManager::C2dFallbackScaleStat, "C2dFallbackScaleStat" },
    { StatManager::C2dFallbackErrorStat, "C2dFallbackErrorStat" },
};

// What construction registers: the id, with 128 added for a rolling one.
constexpr int c_rollingFlag = 128;
constexpr int c_registeredAtStart[] = { 129, 130, 131, 132, 133, 134, 135, 136, 9, 10 };

} // namespace

std::atomic<StatManager*> StatManager::m_StatManagerInstance { nullptr };

StatManager* StatManager::getInstance()
{
    // The acquire pairs with the release store in createInstance, so a thread that sees the
    // pointer also sees the finished object.
    if (StatManager* made = m_StatManagerInstance.load(std::memory_order_acquire))
        return made;
    createInstance();
    return m_StatManagerInstance.load(std::memory_order_acquire);
}

void StatManager::createInstance()
{
    static std::mutex creating;
    std::lock_guard lock(creating);
    // The program's answers, kept as long as the registry, which stays.
    static StatManagerSystem system;
    // Checked again under the lock, since several threads may have found null in getInstance;
    // those that come later keep the first object.
    if (!m_StatManagerInstance.load(std::memory_order_relaxed))
        m_StatManagerInstance.store(new StatManager(programTimers(), system), std::memory_order_release);
}

StatManager::StatManager(TimerManager& timers, StatManagerSystem& system)
    : TimerInterface(timers)
    , m_system(system)
    , m_mutex(makeKvMutex())
{
    for (int value : c_registeredAtStart) {
        // Works while ids stay below 128: 136 gives id 8, rolling, and 9 gives id 9 with a total
        // only.
        if (!registerStat(stats(value & ~c_rollingFlag), (value & c_rollingFlag) != 0))
            Logger::Instance()->Log(
                LogCat::Setup, LogLevel::Error, "StatManager::StatManager() Failed to register stat: %d", value);
    }
    // Started last, once the counters exist. The first delays, 450000 and 900000 ms, set the
    // windows 450000 ms apart, and equal restarts of 900000 ms keep that distance.
    timerStart(c_firstWindow1Ms, 1, c_window1Timer);
    timerStart(c_windowMs, 1, c_window2Timer);
}

StatManager::~StatManager()
{
    // A window restart may be running on the timer thread.
    timerStopAll();
    deRegisterAllStats();
}

const char* StatManager::statName(int id)
{
    for (const StatName& entry : c_statNames)
        if (entry.id == id)
            return entry.name;
    return "";
}

// Call with the mutex held and drop the pointer before releasing it, because deregistering on
// another thread destroys the entry. Null means the id is not registered.
StatManager::Entry* StatManager::find(int id)
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

bool StatManager::registerStat(stats id, bool rolling)
{
    KvMutexLocker lock(m_mutex.get());
    // An id already present keeps its counts and its rolling flag, and the result is false.
    bool inserted = m_entries.try_emplace(id, Entry { 0, rolling, 0, 0 }).second;
    if (rolling)
        m_rollingList.push_back(id);
    return inserted;
}

void StatManager::deRegisterStat(stats id)
{
    KvMutexLocker lock(m_mutex.get());
    // Leaves the list and the map under the same lock, so no window restart sees one without the
    // other.
    std::erase(m_rollingList, int(id));
    m_entries.erase(id);
}

void StatManager::deRegisterAllStats()
{
    KvMutexLocker lock(m_mutex.get());
    m_rollingList.clear();
    m_entries.clear();
}

void StatManager::incStat(stats id, unsigned n)
{
    KvMutexLocker lock(m_mutex.get());
    if (Entry* entry = find(id)) {
        // The windows grow for statistics that do not roll as well, but the timers do not clear
        // those and getRollingStatValue reports them as 0.
        entry->total += n;
        entry->window1 += n;
        entry->window2 += n;
    }
}

void StatManager::decStat(stats id, unsigned n)
{
    KvMutexLocker lock(m_mutex.get());
    if (Entry* entry = find(id)) {
        // Each count is floored separately, as unsigned subtraction would wrap: taking 5 from a
        // total of 10 and a window of 2 leaves 5 and 0.
        for (statValueType* count : { &entry->total, &entry->window1, &entry->window2 })
            *count = *count < n ? 0 : *count - n;
    }
}

void StatManager::clearStat(stats id)
{
    KvMutexLocker lock(m_mutex.get());
    // Zeroes the counts but keeps the registration, so counting goes on from 0.
    if (Entry* entry = find(id))
        entry->total = entry->window1 = entry->window2 = 0;
}

void StatManager::clearAllStats()
{
    KvMutexLocker lock(m_mutex.get());
    for (auto& [id, entry] : m_entries)
        entry.total = entry.window1 = entry.window2 = 0;
}

StatManager::statValueType StatManager::getStatValue(stats id)
{
    KvMutexLocker lock(m_mutex.get());
    const Entry* entry = find(id);
    return entry ? entry->total : 0;
}

StatManager::statValueType StatManager::getRollingStatValue(stats id)
{
    KvMutexLocker lock(m_mutex.get());
    const Entry* entry = find(id);
    if (!entry || !entry->rolling)
        return 0;
    // Picks the window not restarted last. After the restart of window 1 at 7.5 minutes this is
    // window 2, running since construction; at 15 minutes window 2 restarts and window 1, by then
    // 7.5 minutes old, is reported.
    return m_currentWindow == Window2 ? entry->window1 : entry->window2;
}

// NoWindow matches neither branch and clears nothing.
void StatManager::clearWindow(Entry& entry, rollingValueNum window)
{
    if (window == Window1)
        entry.window1 = 0;
    else if (window == Window2)
        entry.window2 = 0;
}

void StatManager::clearAllRollingStats(rollingValueNum window)
{
    KvMutexLocker lock(m_mutex.get());
    for (int id : m_rollingList)
        if (Entry* entry = find(id))
            clearWindow(*entry, window);
}

void StatManager::clearRollingStat(stats id, rollingValueNum window)
{
    KvMutexLocker lock(m_mutex.get());
    if (Entry* entry = find(id))
        clearWindow(*entry, window);
}

// Start time, current window and cleared counts change under one lock, so a reader cannot pair the
// new window with old counts.
void StatManager::restartWindow(rollingValueNum window)
{
    std::time_t now = m_system.now();
    {
        // The start times are read by formatStatTime on other threads.
        KvMutexLocker lock(m_mutex.get());
        (window == Window1 ? m_window1Start : m_window2Start) = now;
        m_currentWindow = window;
        // Locks the mutex again on this thread, which works because it is recursive.
        clearAllRollingStats(window);
    }
    // Each restart arms the timer for its own window again; without this call the window would not
    // be restarted by this path a second time.
    timerStart(c_windowMs, 1, window == Window1 ? c_window1Timer : c_window2Timer);
}

void StatManager::timerDone(int id)
{
    if (id == c_window1Timer)
        restartWindow(Window1);
    else if (id == c_window2Timer)
        restartWindow(Window2);
}

namespace {

std::string statLine(const char* name, unsigned total, unsigned window1, unsigned window2)
{
    char line[160];
    // The buffer has room to spare: the longest name in the table has 26 characters and three
    // counts take at most 30 digits, which makes 64 with the punctuation and newline.
    std::snprintf(line, sizeof line, "[%s] = %u %u %u\n", name, total, window1, window2);
    return line;
}

} // namespace

void StatManager::writeStatLine(int fd, int id, const Entry& entry)
{
    kvFdPrintf(fd, "%s", statLine(statName(id), entry.total, entry.window1, entry.window2).c_str());
}

void StatManager::dumpAllStats(int fd)
{
    // One write for the whole dump where it fits: the signal path dumps while
    // other threads log, and their lines must not fall inside the block.
    std::string block = "Stats dump\n";
    {
        // Held only while the text is built, so a slow descriptor does not hold up threads that
        // count.
        KvMutexLocker lock(m_mutex.get());
        for (const auto& [id, entry] : m_entries)
            block += statLine(statName(id), entry.total, entry.window1, entry.window2);
    }
    constexpr size_t c_chunk = 1000;
    // The precision bounds each piece, as the text has no terminator at a chunk's end: 2300 bytes
    // go out as 1000, 1000 and 300.
    for (size_t at = 0; at < block.size(); at += c_chunk)
        kvFdPrintf(fd, "%.*s", static_cast<int>(std::min(c_chunk, block.size() - at)), block.data() + at);
}

void StatManager::dumpAllRollingStats(int fd)
{
    kvFdPrintf(fd, "Rolling Stats: \n");
    // Unlike dumpAllStats, this holds the mutex through the writes, so counting waits until the
    // list is printed.
    KvMutexLocker lock(m_mutex.get());
    for (int id : m_rollingList) {
        kvFdPrintf(fd, "Rolling Item: %d\n", id);
        if (const Entry* entry = find(id))
            writeStatLine(fd, id, *entry);
    }
}
