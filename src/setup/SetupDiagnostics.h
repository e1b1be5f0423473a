// The diagnostics pages: a master-link test that asks the master for its
// status every second and counts the steps without a reply (level 114 tells
// how long the master has been silent), the connection log of the event
// logger in pages of nine (level 112 the page shown), and the protocol,
// blink, IP and wireless counters of the statistics registry.
//
// Channel events arrive on the input thread, test steps on a timer thread;
// the counters are atomics.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "setup/SetupPageManager.h"

#include <atomic>
#include <cstdint>
#include <functional>

class EventLogger;
class Setup;
class StatManager;
class TimerManager;

class SetupDiagnostics : public SetupPageManager, public TimerInterface {
public:
    static constexpr int c_testTimerId = 1;
    static constexpr uint32_t c_testStepMs = 1000;
    static constexpr int c_linesPerPage = 9;
    static constexpr int c_logPages = 17;

    // The statistics it shows and clears, the event log it pages through,
    // the request of the master's status and the timers of its refresh.
    SetupDiagnostics(Setup& owner, StatManager& stats, EventLogger& events, std::function<void()> sendMasterStatus,
        TimerManager& timers);
    ~SetupDiagnostics() override;

    void realize() override { updateAll(); }
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    void timerDone(int id) override;

    void showConnectionLogs();
    void clearConnectionLogs();
    void updateStatistics();
    void resetStatistics();
    void updateAll();
    void startMasterTest();
    void stopMasterTest();
    void updateMasterCounters();

    int pageCount() const { return m_pageCount.load(); }
    uint32_t missedCount() const { return m_missedCount.load(); }
    int currentPage() const { return m_currentPage.load(); }

private:
    void logText(uint32_t address, int page, const GfString& text);
    void setLevel(uint16_t level, uint8_t value);
    uint32_t stat(int id);
    void clearStat(int id);
    void requestStatus();
    // Timer 1 stopped, the counters and statistics 9 and 10 zeroed.
    void zeroMasterTest();

    Setup& m_owner;
    StatManager& m_stats;
    EventLogger& m_events;
    std::function<void()> m_sendMasterStatus;
    std::atomic<int> m_pageCount { 0 };
    std::atomic<uint32_t> m_lastReplies { 0 };
    std::atomic<uint32_t> m_missedCount { 0 };
    std::atomic<uint32_t> m_missedInRow { 0 };
    // Level 112 as this page last set it, for a host that keeps no levels.
    std::atomic<int> m_currentPage { 0 };
};
