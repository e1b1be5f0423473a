// The panel's statistics: counters of what happens on the link to the master
// (messages received, processed, sent, timed out and dropped, blinks received
// and missed, master-status requests and replies), the text of the time they
// were last reset, and snapshots of the network interface as the platform's
// tools print them, from which the PanelStats document for the master is made.
//
// Each counter keeps a total and, when rolling, its count in two staggered
// 15-minute windows: window 1 restarts 7.5 minutes after construction and
// every 15 minutes after that, window 2 at 15 minutes and every 15 minutes
// after that. Every increment counts in both, and the rolling value reported
// is the window restarted earlier, so it always covers between 7.5 and 15
// minutes (from construction until the first restart it is window 2).
//
// Counts start at 0 and restart with the program; they wrap modulo 2^32.
// One recursive mutex guards all data for the whole of every operation; a
// window restart clears the counts of every rolling statistic in one step.
// Snapshots run their shell lines on the caller's thread with no lock held
// and store their lines under the mutex one at a time.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "kv/KvLockPtr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <vector>

class StatManagerSystem;
class TimerManager;

class StatManager : public TimerInterface {
public:
    enum stats : int {
        Unused = 0,
        VorpMsgsRecStat = 1,
        VorpMsgsProcStat = 2,
        VorpMsgsTxStat = 3,
        VorpMsgsTimeoutStat = 4,
        VorpMsgsDroppedStat = 5,
        InvalidPktsRecStat = 6,
        BlinkMsgsRecStat = 7,
        BlinkMsgsMissedStat = 8,
        MasterStatusMsgSent = 9,
        MasterStatusMsgRec = 10,
        // The screen painter's draws handed to the software painter, by
        // reason; registered by the blitter platform at start-up.
        C2dFallbackMarksStat = 11,
        C2dFallbackImageClassStat = 12,
        C2dFallbackGreyStat = 13,
        C2dFallbackNotPreparedStat = 14,
        C2dFallbackSurfaceStat = 15,
        C2dFallbackScaleStat = 16,
        C2dFallbackErrorStat = 17,
    };
    // The window restarted last; 0 before the first restart.
    enum rollingValueNum : int { NoWindow = 0, Window1 = 1, Window2 = 2 };
    enum class LineSet { Ip, Wireless };
    using statValueType = uint32_t;

    static constexpr int c_window1Timer = 1;
    static constexpr int c_window2Timer = 2;
    static constexpr uint32_t c_firstWindow1Ms = 450000;
    static constexpr uint32_t c_windowMs = 900000;
    static constexpr int c_lineCount = 4;
    // Month, day, year, day name, hours, minutes, seconds.
    static constexpr const char* c_timeFormat = "%2.2d-%2.2d-%4.04d %-3s %2.2d:%2.2d:%2.02d";
    static constexpr std::size_t c_statTimeSize = 24;
    static constexpr const char* c_ipSnapshotFile = "/var/ips";
    static constexpr const char* c_wirelessSnapshotFile = "/var/iws";
    static constexpr const char* c_uptimeSnapshotFile = "/tmp/timestamp";
    static constexpr const char* c_noIpStats = "          No IP statistics available";
    static constexpr const char* c_noWirelessStats = "          No wireless statistics available";

    // The program's registry, made on first use by whichever thread comes
    // first (the control link's threads may race start-up to it).
    static StatManager* getInstance();
    static void createInstance();
    static std::atomic<StatManager*> m_StatManagerInstance;

    // The machine is asked through the system, which outlives the registry.
    StatManager(TimerManager& timers, StatManagerSystem& system);
    ~StatManager() override;

    // The name the dumps print; "" for an id outside the table.
    static const char* statName(int id);

    // Registry.
    bool registerStat(stats id, bool rolling);
    void deRegisterStat(stats id);
    void deRegisterAllStats();

    // Counts. An id that is not registered changes nothing and reads 0.
    void incStat(stats id) { incStat(id, 1); }
    void incStat(stats id, unsigned n);
    void decStat(stats id) { decStat(id, 1); }
    // Never below 0.
    void decStat(stats id, unsigned n);
    void clearStat(stats id);
    void clearAllStats();
    statValueType getStatValue(stats id);
    // The completed window's count; 0 for a statistic that does not roll.
    statValueType getRollingStatValue(stats id);
    void clearAllRollingStats(rollingValueNum window);
    void clearRollingStat(stats id, rollingValueNum window);

    void timerDone(int id) override;

    // The start time of the window getRollingStatValue reports, in local
    // time; buffer holds c_statTimeSize bytes. Returns the characters written.
    int formatStatTime(char* buffer);
    static const char* getDayName(int weekday);

    // Reset time: set by the setup pages' panel information; a time taken
    // before the clock was set (1 January 1970, in any time zone) reads as
    // one blank, and isResetTimeSet, true then, asks for it to be recorded
    // again.
    void setResetTime();
    bool isResetTimeSet();
    void getResetTime(GfString* out);

    // Every registered statistic in id order, and the rolling list.
    void dumpAllStats(int fd = STDOUT_FILENO);
    void dumpAllRollingStats(int fd = STDOUT_FILENO);

    // Network snapshots: four lines of each set as the tools printed them;
    // a failed snapshot stores only its placeholder as line 0.
    bool collectIpStats();
    bool collectWirelessStats();
    // Copies line index into out; an absent line leaves out as it was.
    void getIpStatLine(GfString* out, int index) { getLine(LineSet::Ip, out, index); }
    void getWirelessStatLine(GfString* out, int index) { getLine(LineSet::Wireless, out, index); }
    // Each present line as "%s\r\n".
    void dumpIpStats(int fd) { dumpLines(LineSet::Ip, fd); }
    void dumpWirelessStats(int fd) { dumpLines(LineSet::Wireless, fd); }
    void clearExternalStats(LineSet set);
    // "2 hours, 05 minutes" from the uptime tool, or "Unknown".
    void getUptime(GfString* out);

    // Appends the one-line PanelStats document to out.
    void getPanelStatsXML(GfString* out);

private:
    struct Entry {
        statValueType total = 0;
        bool rolling = false;
        statValueType window1 = 0;
        statValueType window2 = 0;
    };
    using Lines = std::array<std::unique_ptr<GfString>, c_lineCount>;

    Entry* find(int id);
    static void clearWindow(Entry& entry, rollingValueNum window);
    void restartWindow(rollingValueNum window);
    void writeStatLine(int fd, int id, const Entry& entry);
    Lines& lines(LineSet set) { return set == LineSet::Ip ? m_ipLines : m_wirelessLines; }
    void getLine(LineSet set, GfString* out, int index);
    void dumpLines(LineSet set, int fd);
    void storeLine(LineSet set, int index, GfString line);
    // Reads the snapshot file just written and keeps the wanted lines.
    bool snapshot(LineSet set, const char* file, const char* marker, std::size_t longestLine,
        const int (&kept)[c_lineCount], int linesRead);
    void snapshotFailed(LineSet set);
    // The line as stored, or empty.
    GfString lineCopy(LineSet set, int index);
    struct Counter {
        const char* element;
        stats id;
    };
    void appendCounters(GfString& out, const char* element, std::initializer_list<Counter> counters);

    StatManagerSystem& m_system;
    std::map<int, Entry> m_entries;
    std::vector<int> m_rollingList;
    std::time_t m_window1Start = 0;
    std::time_t m_window2Start = 0;
    rollingValueNum m_currentWindow = NoWindow;
    Lines m_wirelessLines;
    Lines m_ipLines;
    KvMutexPtr m_mutex;
    GfString m_resetTime;
    // The reset time was taken on 1 January 1970 (UTC), before the clock was
    // set: judged from the clock itself, as the local text of that day reads
    // "12-31-1969" west of Greenwich.
    bool m_resetBeforeClockSet = false;
};
