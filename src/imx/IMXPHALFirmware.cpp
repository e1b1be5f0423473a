// Firmware staging, factory restore, the user's pages, reboot and shutdown of
// the i.MX platform. The upgrade itself runs at the next boot from
// "/opt/upgrade"; the program only fills that directory.
#include "imx/IMXPHAL.h"

#include "base/Logger.h"
#include "base/TimerManager.h"
#include "imx/IMXControlLink.h"
#include "imx/IMXDriveFile.h"
#include "imx/IMXFirmwareKit.h"
#include "imx/IMXInfo.h"
#include "imx/IMXPHALServices.h"
#include "imx/IMXTreeRemover.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/KvSystemStream.h"
#include "kv/kvDir.h"
#include "kv/kvFile.h"
#include "kv/kvFs.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* c_userPagesPath = "/opt/qel/user/QELPanel";
constexpr const char* c_tempFilePath = "/opt/qel/user/Tempfile.dat";
// restoreDefaultSettings overwrites each of these from a sibling with .def added, so
// /opt/qel/local.leq comes from /opt/qel/local.leq.def.
constexpr const char* c_restorable[] = {
    "/opt/qel/local.leq",
    "/opt/qel/phal.leq",
    "/opt/etc/sysconfig/network-scripts/ifcfg-eth0",
    "/opt/etc/sysconfig/network",
    "/opt/etc/resolv.conf",
    "/opt/qel/passcode.leq",
    "/opt/etc/inetd.conf",
    "/opt/etc/services",
};
constexpr const char* c_bluetoothPath = "/opt/bluetooth";
constexpr const char* c_upgradePath = "/opt/upgrade";
constexpr const char* c_kitPath = "/opt/upgrade/user.kit";
// Sits in the same directory as the final name, so the closing rename can swap the checked copy in
// as a whole and user.kit is never seen half written.
constexpr const char* c_kitStagingPath = "/opt/upgrade/user.kit.new";
constexpr const char* c_previousPath = "/opt/upgrade/.previous.d";
constexpr const char* c_recoveryPath = "/mnt/recovery";
constexpr const char* c_upgradeMarkerPath = "/opt/upgrade/userkitfile.bin";
constexpr const char* c_shutdownPath = "/sys/power/shutdown";
constexpr int c_linkBufferSize = 255;
constexpr long c_shutdownDelayMs = 3000;

void logFailure(const char* format, const char* a, const char* b)
{
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, format, a, b);
}

} // namespace

// Copies the chosen kit to the staging name, checks that copy and only then renames it to
// user.kit. True means the kit is in place; telling the services so is left to finishFirmware.
bool IMXPHAL::prepareFirmware()
{
    std::string source = m_services->getSelectedFirmwarePath().c_str();
    Logger::Instance()->Print("Copy firmware from sd/usb to local storage.");
    // Logs the reason, drops the staging copy and any user.kit left by an earlier attempt, and
    // returns false, so that a failed check can end the method in one statement.
    auto refuse = [&](const char* why) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
            "IMXPHAL::prepareFirmware Refusing firmware file [%s]: %s", source.c_str(), why);
        kvFileDelete(c_kitStagingPath);
        kvFileDelete(c_kitPath);
        return false;
    };

    // Only a regular file on the removable drive is taken, named without
    // the links that led to it: a link could lead the copy anywhere.
    const IMXDriveFile::Resolved kit = IMXDriveFile::resolve(source);
    if (kit.path.empty())
        return refuse(kit.refusal);
    struct stat info;
    if (stat(kvSysPath(kit.path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse("not a regular file");
    // Only a positive figure is compared; otherwise the copy is tried anyway and the size
    // comparison after it catches a short result.
    int64_t room = kvFsFreeGet(c_upgradePath);
    if (room > 0 && info.st_size > room)
        return refuse("larger than the room for it");

    // The copy is checked, not the medium's file, which could change between
    // the check and the copy.
    if (KvSystemStream::copyFile(kit.path.c_str(), c_kitStagingPath) != 0) {
        logFailure("IMXPHAL::prepareFirmware Failed to save firmware file; (copy %s to %s)", source.c_str(), c_kitPath);
        kvFileDelete(c_kitStagingPath);
        kvFileDelete(c_kitPath);
        return false;
    }
    std::vector<uint16_t> accepted;
    int board = getBoardType();
    for (int index = 0; index < m_pInfo->getEntryCount(); ++index) {
        // The bounds keep the cast from wrapping: 65537 would otherwise turn into 1 and match a
        // different id. Zero, negative values and 0xFFFF are left out as well.
        int id = m_pInfo->getFirmwareIdOf(board, index);
        if (id > 0 && id < 0xFFFF)
            accepted.push_back(static_cast<uint16_t>(id));
    }
    std::string staged = kvSysPath(c_kitStagingPath);
    struct stat copied;
    if (stat(staged.c_str(), &copied) != 0 || copied.st_size != info.st_size)
        return refuse("the copy is incomplete");
    IMXFirmwareKit::Verdict verdict = IMXFirmwareKit::check(staged, accepted);
    if (verdict != IMXFirmwareKit::Verdict::Accepted)
        return refuse(IMXFirmwareKit::text(verdict));
    if (std::rename(staged.c_str(), kvSysPath(c_kitPath).c_str()) != 0) {
        logFailure("IMXPHAL::prepareFirmware Failed to save firmware file; (copy %s to %s)", source.c_str(), c_kitPath);
        kvFileDelete(c_kitStagingPath);
        return false;
    }
    return true;
}

void IMXPHAL::finishFirmware()
{
    m_services->setFirmwareStaged();
}

bool IMXPHAL::runProxyCommand(const char* command)
{
    return KvSystemCallProxyInterface::getInstance()->systemCall(command, true, c_systemCallSeconds) == 0;
}

bool IMXPHAL::copyDirectoryToUpgrade(const char* source, const char* caller)
{
    // Leftovers of an earlier staging would otherwise mix with the new files.
    kvDirEmpty(c_upgradePath);
    if (kvDirCopy(source, c_upgradePath) == 0)
        return true;
    char format[128];
    // The doubled percent signs come out of this call as %s, ready for logFailure to fill with the
    // two paths; only the method name goes in now.
    std::snprintf(format, sizeof format, "IMXPHAL::%s Failed to save firmware files; (dir copy %%s to %%s)", caller);
    logFailure(format, source, c_upgradePath);
    // No half-copied firmware may be installed at the next boot.
    kvDirEmpty(c_upgradePath);
    return false;
}

bool IMXPHAL::factoryFirmware()
{
    Logger::Instance()->Print("Mounting recovery partition.");
    // Only the mount point is given, so mount looks the device up in the system's own mount table.
    // A failure returns here, before the upgrade directory has been touched.
    if (!runProxyCommand((std::string("mount ") + c_recoveryPath).c_str())) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "IMXPHAL::factoryFirmware Failed to mount recovery partition");
        return false;
    }
    // Held in a variable so that the partition is unmounted whether or not the copy worked; a
    // failed unmount is logged but does not change the result.
    bool result = copyDirectoryToUpgrade(c_recoveryPath, "factoryFirmware");
    Logger::Instance()->Print("Unmounting recovery partition.");
    if (!runProxyCommand((std::string("umount ") + c_recoveryPath).c_str()))
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "IMXPHAL::factoryFirmware Failed to unmount recovery partition");
    return result;
}

bool IMXPHAL::previousFirmware()
{
    kvDirEmpty(c_upgradePath);
    Logger::Instance()->Print("Copy firmware from previous directory to upgradae directory.");
    return copyDirectoryToUpgrade(c_previousPath, "previousFirmware");
}

void IMXPHAL::restoreDefaultSettings()
{
    if (supportsProfiles() && m_services->isMfgTestProfileActive()) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
            "IMXPHAL::restoreDefaultSettings Restoring active profile to default profile...");
        m_services->activateDefaultProfile();
    }
    Logger::Instance()->Log(
        LogCat::Phal, LogLevel::Diag, "IMXPHAL::restoreDefaultSettings Restoring all settings to factory defaults...");
    for (const char* path : c_restorable) {
        std::string factory = std::string(path) + ".def";
        // A missing factory copy must not empty the file it stands for.
        struct stat info;
        // The copy is tried only once a regular factory file is known to exist. A failure is
        // logged and the loop goes on, so one missing factory copy does not hold back the rest.
        if (stat(kvSysPath(factory).c_str(), &info) != 0 || !S_ISREG(info.st_mode)
            || KvSystemStream::copyFile(factory.c_str(), path) != 0)
            logFailure(
                "IMXPHAL::restoreDefaultSettings Failed to restore settings; (copy %s to %s)", factory.c_str(), path);
    }
    setLoginBanner(0);
    // The pairings go; the directory stays for new ones.
    IMXTreeRemover::remove(kvSysPath(c_bluetoothPath), true);
}

// With profiles, finds the directory the pages link leads to, removes that and then the link;
// without them, removes the pages path itself. Failures are only logged, as the caller gets no
// result.
void IMXPHAL::deleteUserPages()
{
    const char* fn = "deleteUserPages";
    const bool profiles = supportsProfiles();
    Logger::Instance()->Print("%s pagesPath=%s Profiles=%d", fn, c_userPagesPath, profiles ? 1 : 0);
    const std::string area = kvSysPath(c_userPath);
    std::string target = kvSysPath(c_userPagesPath);

    if (profiles) {
        // The pages path is a link to the active profile's page directory.
        Logger::Instance()->Print("%s reading file for link %s", fn, c_userPagesPath);
        char buffer[c_linkBufferSize + 1] = {};
        int result = kvFileReadLink(c_userPagesPath, buffer, c_linkBufferSize);
        Logger::Instance()->Print("%s kvFileReadLink() returned %d", fn, result);
        if (result < 0) {
            int e = errno;
            Logger::Instance()->Print("%s kvFileReadLink() returned error %d %s", fn, e, std::strerror(e));
        } else if (result >= c_linkBufferSize) {
            Logger::Instance()->Log(
                LogCat::Phal, LogLevel::Error, "%s error reading path %s. buffer too small.", fn, c_userPagesPath);
        } else {
            buffer[result] = '\0';
            Logger::Instance()->Print("%s before assign: pagesPath=%s buf=%s", fn, target.c_str(), buffer);
            // A relative link counts from the directory that holds it, so a link reading p1/pages
            // means /opt/qel/user/p1/pages; an absolute one is mapped by kvSysPath like the other
            // paths here.
            std::string linked = buffer[0] == '/' ? kvSysPath(buffer) : area + "/" + buffer;
            // Only the user area is ours to empty: a link that leads out of it
            // (or to the area itself, or nowhere) is removed, never followed.
            if (IMXTreeRemover::isInside(linked, area)) {
                target = linked;
                Logger::Instance()->Print("%s after assign: pagesPath=%s buf=%s", fn, target.c_str(), buffer);
            } else {
                Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
                    "IMXPHAL::deleteUserPages link [%s] leads out of the user area; not followed", buffer);
            }
        }
    }

    int removed = IMXTreeRemover::remove(target);
    struct stat info;
    // Success is judged by whether the entry is still there, not by the count. lstat does not
    // follow links, so even a dangling link counts as present.
    if (lstat(target.c_str(), &info) == 0) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
            "IMXPHAL::deleteUserPages Failed to delete files in [%s] (numDeleted=%d)", target.c_str(), removed);
    } else {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
            "IMXPHAL::deleteUserPages Successfully deleted [%d] user files in [%s]", removed, target.c_str());
        if (profiles) {
            // The link goes only after its target is gone; had that failed, it would stay and a
            // later call could find the same directory through it.
            std::string link = kvSysPath(c_userPagesPath);
            int linkRemoved = IMXTreeRemover::remove(link);
            if (lstat(link.c_str(), &info) == 0)
                Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
                    "IMXPHAL::deleteUserPages Failed to delete files in [%s] (numDeleted=%d)", link.c_str(),
                    linkRemoved);
            else
                Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag,
                    "IMXPHAL::deleteUserPages Successfully deleted [%d] user files in [%s]", linkRemoved, link.c_str());
        }
    }
    // Deleting a file that was never there may fail too, so the warning also requires that the
    // file still exists.
    if (kvFileDelete(c_tempFilePath) != 0 && lstat(kvSysPath(c_tempFilePath).c_str(), &info) == 0)
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Warn, "IMXPHAL::deleteUserPages Failed to delete tempfile [%s]", c_tempFilePath);
}

void IMXPHAL::endCalls()
{
    // Calls are ended first, while the SIP connection has not yet been told to disconnect.
    m_services->endAllCalls();
    m_services->sipDisconnect();
}

// Winds the panel down: periodic checks, calls, transports and timers are stopped, and settings
// are saved when asked. It runs no restart command itself; panelShutdownSleep, for one, issues its
// own "init 0" afterwards. The result is true in every case.
bool IMXPHAL::rebootSystem(bool saveChanges)
{
    Logger::Instance()->Print("========== IMXPHAL::rebootSystem ============ saveChanges=%d", saveChanges ? 1 : 0);
    if (m_services->hasSetup())
        m_services->suspendPeriodicChecks(true);
    if (supportsIntercom() && m_services->hasIntercom() && m_services->hasSipUserAgent())
        endCalls();
    // Null as long as no control link has been made, in which case there are no transports to turn
    // off.
    if (IMXControlLink* link = m_pVorpManager.load())
        link->enableTransports(IMXControlLink::c_all, false);
    if (saveChanges) {
        m_services->saveSettings();
        storePendingRotation();
    }
    // Like the saving above, this comes before the sync, so that the removal is flushed to disk as
    // well.
    kvFileDelete(c_upgradeMarkerPath);
    kvHostSyncFileSystems();
    m_services->deleteTelnetKeeper();
    TimerManager::instance()->timerStopAllForAllInterfaces();
    return true;
}

void IMXPHAL::panelShutdownSleep()
{
    Logger::Instance()->Print("IMXPHAL::panelShutdownSleep");
    kvHostSyncFileSystems();
    kvTaskDelay(kvScaledMs(c_shutdownDelayMs));
    screenOff(false);
    // With false, neither the settings nor a pending rotation is written by this call. It syncs a
    // second time, now with the upgrade marker gone.
    rebootSystem(false);
    KvSystemStream::writeULong(c_shutdownPath, 12);
    runProxyCommand("init 0");
}

void IMXPHAL::panelShutdownFast()
{
    Logger::Instance()->Print("IMXPHAL::panelShutdownFast");
    // Sent first because panelShutdownSleep turns the transports off through rebootSystem. The
    // 3000 ms delay there, scaled by kvScaledMs, falls between the two, so this path waits just as
    // long as the other.
    m_services->sendShutdownString();
    panelShutdownSleep();
}
