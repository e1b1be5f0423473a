// The connection and transfer notifications of the setup pages: what the
// control link reports, shown on the panel's own pages.
//
// - The connection indicator: each connection status the link reports is
//   stored on level 8 and lights the lamp (channel 1); while the master is
//   online a lit value shows one 300 ms dark phase (timer 991), and a
//   14.5 s watchdog (992) without a report marks the blink as missed (values
//   9 to 11, event-log entry, statistic) and re-arms while no download runs.
// - Master online and offline: event-log entries, the master fields of the
//   network page and the "Attempting via " line.
// - Downloads: a single file or a batch on the page "__progress" (status 161,
//   counts 162, file name 163, overall percentage level 11, per-file level
//   12). A batch that delivered files ends the program, so the new project is
//   loaded when it starts again.
//
// Notifications come on the link's threads, timers on the slow timer thread.
// Nothing here sleeps on the caller's thread: the pauses that show a finished
// file and the completed batch are one-shot timers, so the link that reports
// them never stalls. The online flag and the download state are atomics; the
// transfer record is written by one notifying thread at a time and guarded
// by a lock against the timers that read it.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "event/ComEventNotification.h"
#include "setup/SetupMasterLink.h"
#include "setup/SetupPageManager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class LocalInfo;
class Setup;
class SetupHost;
class SetupNetwork;
class TimerManager;

class SetupNotify : public SetupPageManager, public ComEventNotification, public TimerInterface {
public:
    static constexpr int c_blinkTimerID = 991;
    static constexpr int c_blinkWatchdogTimerID = 992;
    static constexpr int c_apstatusTimerID = 993;
    static constexpr int c_fileShownTimerID = 994;
    static constexpr int c_batchDoneTimerID = 995;
    static constexpr uint32_t c_blinkMs = 300;
    static constexpr uint32_t c_watchdogMs = 14500;
    static constexpr uint32_t c_fileShownMs = 1500;
    static constexpr uint32_t c_batchDoneMs = 3000;
    static constexpr uint32_t c_perFileMinimum = 24576;
    static constexpr uint16_t c_lampChannel = 1;
    static constexpr uint16_t c_statusLevel = 8;
    static constexpr uint16_t c_overallLevel = 11;
    static constexpr uint16_t c_fileLevel = 12;
    static constexpr const char* c_progressPage = "__progress";

    enum State : uint32_t { Idle = 0, Deleting = 1, Loading = 2, Complete = 4 };

    // How the program ends after a delivered project.
    using Exit = std::function<void(const GfString&)>;

    // network may be null; the link it watches the master and the transfers
    // through, the exit and the timers of the lamp and the progress.
    SetupNotify(
        Setup& setup, SetupNetwork* network, std::unique_ptr<SetupMasterLink> link, Exit exit, TimerManager& timers);
    ~SetupNotify() override;

    // SetupPageManager.
    void realize() override;
    bool isMasterConnected() override { return m_masterOnline.load(); }

    // ComEventNotification.
    void onMasterOnline() override;
    void onMasterOffline(int reason) override;
    void onConnectionStatus(int status) override;
    void onFTPError(int fileType, int errorCode) override;
    void onFTPReceiveStart(const char* name, uint32_t size) override;
    void onFTPReceiveUpdate(const char* name, uint32_t done, uint32_t total) override;
    void onFTPReceiveComplete(const char* name, int success) override;
    void onFTPBatchStart(int fileCount) override;
    void onFTPBatchEnd() override;
    void onFTPWriteProgress(uint32_t done, uint32_t total) override;

    void timerDone(int id) override;

    // The offline state; silent writes no event-log entry.
    void masterOffline(bool silent);
    // Per-file percentage on level 12, sent only when it changes.
    void updateFileProgress(uint32_t done, uint32_t total) override;

    // done x 100 / total without overflow; 0 for a total of 0.
    static uint32_t percent(uint32_t done, uint32_t total);
    // The name after its last "/", unless that is its first or last character.
    static GfString stripPath(const GfString& name);

    uint32_t state() const { return m_state.load(); }

private:
    // Held by every notification while it runs; the destructor waits for the
    // ones under way (the link may still be delivering one when the setup
    // pages go at the end of the program).
    class Call {
    public:
        explicit Call(SetupNotify& owner);
        ~Call();
        explicit operator bool() const { return m_open; }

    private:
        SetupNotify& m_owner;
        bool m_open;
    };

    struct Record {
        uint32_t state = Idle;
        GfString name;
        uint32_t total = 0;
        uint32_t done = 0;
    };

    void resetTransfer();
    void updateDownloadStatus();
    void flipProgressPage();
    void resetFileProgress();
    void setText(uint32_t address, const GfString& text);
    void setLamp(bool on);
    void storeStatus(uint8_t value);
    // The event-log kind of the connection mode.
    uint32_t eventKind() const;
    // The entry with the link's figures when it has a manager, else with the
    // settings'.
    void logConnection(const char* managerFormat, const char* format);
    void blinkWatchdog(uint8_t& value);
    void finishBatch();

    Setup& m_setup;
    SetupHost& m_host;
    LocalInfo* m_localInfo;
    SetupNetwork* m_network;
    std::unique_ptr<SetupMasterLink> m_link;
    Exit m_exit;
    std::mutex m_mutex;
    bool m_fileCompleted = false;
    bool m_batch = false;
    std::atomic<uint32_t> m_state { Idle };
    Record m_current;
    Record m_shown;
    uint32_t m_totalBytes = 0;
    uint32_t m_lastFilePercent = 0;
    std::atomic<bool> m_masterOnline { false };
    std::atomic<bool> m_realized { false };
    std::atomic<int> m_calls { 0 };
    std::atomic<bool> m_closing { false };
};
