// Downloads from the master on the page "__progress": the transfer record
// the notifications write and the screen brought in line with it.
#include "setup/SetupNotify.h"

#include "base/Logger.h"
#include "core/SoundManagerInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "resources/FontList.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupHost.h"

#include <string>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

SleepManager* sleepManager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getSleepManager() : nullptr;
}

GfString decimal(unsigned long value)
{
    return GfString(std::to_string(value).c_str());
}

// Kilobytes from 1024 bytes on, else bytes.
uint32_t shownSize(uint32_t bytes)
{
    return bytes >= 1024 ? bytes >> 10 : bytes;
}

} // namespace

void SetupNotify::resetTransfer()
{
    m_current = Record {};
}

void SetupNotify::resetFileProgress()
{
    m_host.sendLevel(c_fileLevel, 0);
    m_lastFilePercent = 0;
}

void SetupNotify::updateFileProgress(uint32_t done, uint32_t total)
{
    const uint32_t value = percent(done, total);
    if (value == m_lastFilePercent)
        return;
    m_lastFilePercent = value;
    m_host.sendLevel(c_fileLevel, static_cast<uint8_t>(value));
}

void SetupNotify::flipProgressPage()
{
    if (m_shown.state != Idle && m_current.state != Idle)
        return;
    m_shown = Record {};
    m_host.flipToPage(m_current.state != Idle ? c_progressPage : "");
}

void SetupNotify::updateDownloadStatus()
{
    m_state = m_current.state;
    m_host.noteUserActivity();
    if (m_current.state != m_shown.state || m_current.name != m_shown.name) {
        flipProgressPage();
        m_shown.state = m_current.state;
        m_shown.name = m_current.name;
        switch (m_current.state) {
        case Loading:
            setText(161, m_batch ? "Download Status: Loading Files" : "Download Status: Loading Single File");
            setText(163, m_current.name);
            break;
        case Complete:
            setText(161, "Download Status: Complete");
            break;
        case Deleting:
            setText(161, "Download Status: Deleting Files");
            break;
        default:
            break;
        }
    }
    if (m_current.total != m_shown.total || m_current.done != m_shown.done) {
        m_shown.total = m_current.total;
        m_shown.done = m_current.done;
        const uint32_t overall = percent(m_current.done, m_current.total);
        m_host.sendLevel(c_overallLevel, static_cast<uint8_t>(overall));
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupNotify::updateDownloadStatus %u of %u, %u%%", m_current.done,
            m_current.total, overall);
        if (m_current.total != 0) {
            if (m_batch)
                setText(162, "Loaded " + decimal(m_current.done) + " of " + decimal(m_current.total));
            else
                setText(162, "Received " + decimal(m_current.done) + " of " + decimal(m_current.total) + " kBytes");
        }
    }
}

void SetupNotify::onFTPBatchStart(int fileCount)
{
    Call call(*this);
    if (!call)
        return;
    log()->Log(LogCat::Setup, LogLevel::Diag, "onFTPBatchStart %d", fileCount);
    std::lock_guard<std::mutex> lock(m_mutex);
    resetTransfer();
    m_current.state = Deleting;
    if (SleepManager* sleep = sleepManager())
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
    m_current.total = fileCount > 0 ? static_cast<uint32_t>(fileCount) : 0;
    m_batch = true;
    if (SoundManagerInterface* sound = m_setup.services().sound.get())
        sound->stopSound();
    else
        log()->Log(LogCat::Setup, LogLevel::Diag, "getSoundManager returns NULL");
    updateDownloadStatus();
}

void SetupNotify::onFTPReceiveStart(const char* name, uint32_t size)
{
    Call call(*this);
    if (!call)
        return;
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupNotify::onFTPReceiveStart %s", name ? name : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    resetFileProgress();
    m_current.state = Loading;
    m_current.name = stripPath(name ? name : "");
    ++m_current.done;
    m_totalBytes = size;
    updateDownloadStatus();
}

void SetupNotify::onFTPReceiveUpdate(const char* name, uint32_t done, uint32_t total)
{
    Call call(*this);
    if (!call)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_totalBytes = total;
    if (m_batch) {
        if (total > c_perFileMinimum)
            updateFileProgress(done, total);
        return;
    }
    m_current.name = stripPath(name ? name : "");
    if (total >= 1024) {
        total >>= 10;
        done >>= 10;
    }
    m_current.total = total;
    m_current.done = done;
    updateDownloadStatus();
}

void SetupNotify::onFTPReceiveComplete(const char* name, int success)
{
    Call call(*this);
    if (!call)
        return;
    (void)success;
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupNotify::onFTPReceiveComplete %s", name ? name : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_batch) {
        if (!m_fileCompleted) {
            if (FontList* fonts = FontList::getInstance())
                fonts->removeProjectFonts();
        }
        m_fileCompleted = true;
        updateDownloadStatus();
        resetFileProgress();
        return;
    }
    m_current.state = Complete;
    m_current.name = stripPath(name ? name : "");
    m_current.total = m_current.done = shownSize(m_totalBytes);
    updateDownloadStatus();
    // The completion stays on screen for a moment; the timer flips back.
    timerStart(c_fileShownMs, 1, c_fileShownTimerID);
}

void SetupNotify::onFTPBatchEnd()
{
    Call call(*this);
    if (!call)
        return;
    log()->Log(LogCat::Setup, LogLevel::Diag, "onFTPBatchEnd");
    if (SleepManager* sleep = sleepManager())
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A single file after the batch is shown as one.
    m_batch = false;
    if (m_fileCompleted) {
        m_current.state = Complete;
        updateDownloadStatus();
        finishBatch();
        return;
    }
    resetTransfer();
    updateDownloadStatus();
}

void SetupNotify::finishBatch()
{
    m_localInfo->setFirstRun(2);
    ::sync();
    log()->Log(LogCat::Setup, LogLevel::Info, "SetupNotify::onFTPBatchEnd project delivered, restarting");
    timerStart(c_batchDoneMs, 1, c_batchDoneTimerID);
}

void SetupNotify::onFTPError(int fileType, int errorCode)
{
    Call call(*this);
    if (!call)
        return;
    (void)fileType;
    (void)errorCode;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileCompleted = false;
    resetTransfer();
    updateDownloadStatus();
}

void SetupNotify::onFTPWriteProgress(uint32_t done, uint32_t total)
{
    Call call(*this);
    if (!call)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    updateFileProgress(done, total);
}
