// User pages and kits from removable media, and the upgrade state: the
// previous firmware's version and the one-shot message of a failed upgrade.
#include "imx/IMXInfo.h"
#include "imx/IMXTreeRemover.h"
#include "setup/IMXSetup.h"

#include "base/Logger.h"
#include "core/App.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvDir.h"
#include "kv/kvFile.h"
#include "kv/kvShellQuote.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTask.h"
#include "phal/PHAL.h"
#include "phal/SleepManager.h"
#include "setup/SetupChannelIds.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupPageManager.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_userPagePopup = "__userPageSelect";
constexpr size_t c_userPageDirMax = 65;
constexpr size_t c_commandMax = 255;
constexpr size_t c_errorTextMax = 512;
constexpr long c_restartPauseMs = 2000;

bool containsNoCase(const char* text, const char* part)
{
    const size_t length = std::strlen(part);
    for (const char* at = text; *at != '\0'; ++at) {
        if (strncasecmp(at, part, length) == 0)
            return true;
    }
    return false;
}

} // namespace

using namespace SetupChannel;

void IMXSetup::setActions(Actions actions)
{
    if (actions.systemCall)
        m_actions.systemCall = std::move(actions.systemCall);
    if (actions.pause)
        m_actions.pause = std::move(actions.pause);
    if (actions.exitProgram)
        m_actions.exitProgram = std::move(actions.exitProgram);
    if (actions.reboot)
        m_actions.reboot = std::move(actions.reboot);
    if (actions.deleteUserPages)
        m_actions.deleteUserPages = std::move(actions.deleteUserPages);
}

int IMXSetup::runSystemCall(const std::string& line, bool wait, long timeoutSeconds)
{
    if (m_actions.systemCall)
        return m_actions.systemCall(line, wait, timeoutSeconds);
    return KvSystemCallProxyInterface::getInstance()->systemCall(line.c_str(), wait, timeoutSeconds);
}

std::vector<GfString> IMXSetup::userPages()
{
    std::lock_guard<std::mutex> lock(m_userPageMutex);
    return m_userPages;
}

GfString IMXSetup::userKitPath()
{
    std::lock_guard<std::mutex> lock(m_userPageMutex);
    return m_userKitPath;
}

void IMXSetup::showDownloadProgress(uint32_t done, uint32_t total)
{
    if (SetupPageManager* notify = getSetupPage(SetupPageId::Notify))
        notify->updateFileProgress(done, total);
}

void IMXSetup::userKitFileReady(const GfString& path)
{
    {
        std::lock_guard<std::mutex> lock(m_userPageMutex);
        m_userKitPresent = true;
        m_userKitPath = path;
        const size_t slash = path.rfind('/');
        m_userKitFileName = slash == GfString::npos ? path : path.substr(slash + 1);
    }
    command(makeEnableCommand(1089, true));
    command(makeEnableCommand(411, false));
}

void IMXSetup::userPageDownloadReady(const GfString& media)
{
    PHAL* phal = platform();
    auto* info = phal ? dynamic_cast<IMXInfo*>(phal->getPhalInfo()) : nullptr;
    const GfString board = info ? info->getBoardName() : GfString();
    const std::string dir = "/mnt/user_" + std::string(media.c_str()) + "/" + board.c_str();

    std::lock_guard<std::mutex> lock(m_userPageMutex);
    m_selectedUserPage = 0;
    m_userPages.clear();
    // A media name that could climb out of "/mnt" names no directory.
    const bool sound = dir.size() <= c_userPageDirMax && media.find('/') == GfString::npos && media != ".."
        && media.find("..") == GfString::npos;
    m_userPageDir = sound ? dir : std::string();
    KvDirHandle handle;
    if (!sound || kvDirOpen(dir.c_str(), &handle) != 0) {
        log()->Log(LogCat::Setup, LogLevel::Error, "IMXSetup::userPageDownloadReady: unable to open dir %s",
            setupCommandText(dir.c_str()).c_str());
        return;
    }
    KvDirEntry entry {};
    while (kvDirRead(&handle, &entry) == 0) {
        if (!containsNoCase(entry.name, ".vw9"))
            continue;
        const GfString name = setupCommandText(entry.name);
        if (m_userPages.size() < c_maxUserPages) {
            m_userPages.emplace_back(entry.name);
            log()->Log(
                LogCat::Setup, LogLevel::Info, "IMXSetup::userPageDownloadReady: adding user page %s", name.c_str());
        } else {
            log()->Log(LogCat::Setup, LogLevel::Warn,
                "IMXSetup::userPageDownloadReady: too many user pages in dir, skipping %s", name.c_str());
        }
        command(makeEnableCommand(c_userPageChoose, true));
        m_userPagesPresent = true;
    }
    kvDirClose(&handle);
}

void IMXSetup::userPageMediaRemoved()
{
    bool kit = false;
    bool pages = false;
    {
        std::lock_guard<std::mutex> lock(m_userPageMutex);
        m_userPagesPresent = false;
        m_userKitPresent = false;
        m_userKitFileName.clear();
        m_userKitPath.clear();
        kit = m_userKitPresent;
        pages = m_userPagesPresent;
    }
    // One reboot for one finished transfer.
    if (m_rebootOnMediaRemoval.exchange(false)) {
        if (m_actions.reboot)
            m_actions.reboot();
        else
            App::getInstance()->rebootSystem(1);
        return;
    }
    command(makeEnableCommand(411, true));
    command(makeEnableCommand(1089, kit));
    command(makeEnableCommand(c_userPageChoose, pages));
    command(makeEnableCommand(c_userPageInstall, false));
    m_host.detachPopupAnywhere(c_userPagePopup);
    std::lock_guard<std::mutex> lock(m_userPageMutex);
    m_userPages.clear();
    m_selectedUserPage = 0;
}

std::string IMXSetup::extractCommand(const std::string& package)
{
    const auto line = [&](const auto& map) {
        return map(c_extractor) + " -d " + kvShellQuote(map(c_userPageTarget)) + " -t " + kvShellQuote(map(package))
            + " > " + kvShellQuote(map(c_extractLog)) + " 2>&1";
    };
    // The panel's limit holds for the line as the panel writes it; under a
    // system root the paths are mapped into it after the check.
    if (line([](const std::string& path) { return path; }).size() > c_commandMax)
        return std::string();
    return line([](const std::string& path) { return kvSysPath(path); });
}

void IMXSetup::showUserPageList()
{
    PHAL* phal = platform();
    if (SleepManager* sleep = phal ? phal->getSleepManager() : nullptr)
        sleep->suspendSleep(SleepManager::SUSPEND_DEFAULT);
    command(makeEnableCommand(c_userPageInstall, false));
    for (uint32_t row = c_userPageRowFirst; row <= c_userPageRowLast; ++row)
        setButtonText(row, " ");
    const std::vector<GfString> pages = userPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        const uint32_t address = static_cast<uint32_t>(c_userPageRowFirst + i);
        const GfString name = setupCommandText(pages[i]);
        log()->Log(LogCat::Setup, LogLevel::Diag, "IMXSetup::checkChannelInput: adding user page %s - %d", name.c_str(),
            static_cast<int>(address));
        setButtonText(address, name);
    }
    m_host.attachPopup(c_userPagePopup, GfString());
}

void IMXSetup::selectUserPage(uint16_t channel, int state)
{
    const size_t row = channel - size_t { c_userPageRowFirst };
    uint16_t previous = 0;
    bool listed = false;
    {
        std::lock_guard<std::mutex> lock(m_userPageMutex);
        previous = m_selectedUserPage;
        listed = row < m_userPages.size();
        m_selectedUserPage = listed ? static_cast<uint16_t>(channel - c_userPageChoose) : 0;
    }
    if (listed) {
        command(makeEnableCommand(c_userPageInstall, true));
        if (previous != 0)
            m_host.setChannel(static_cast<uint16_t>(c_userPageChoose + previous), 0);
        m_host.setChannel(channel, state);
        log()->Log(LogCat::Setup, LogLevel::Diag, "setting Selected Page %d", channel - c_userPageChoose);
    } else {
        command(makeEnableCommand(c_userPageInstall, false));
        m_host.setChannel(static_cast<uint16_t>(c_userPageChoose + previous), 0);
    }
}

void IMXSetup::closeUserPageList()
{
    m_host.detachPopupAnywhere(c_userPagePopup);
    PHAL* phal = platform();
    if (SleepManager* sleep = phal ? phal->getSleepManager() : nullptr)
        sleep->resumeSleep(SleepManager::SUSPEND_DEFAULT);
}

void IMXSetup::installUserPage()
{
    std::string package;
    {
        std::lock_guard<std::mutex> lock(m_userPageMutex);
        if (m_selectedUserPage == 0 || m_selectedUserPage > m_userPages.size() || m_userPageDir.empty())
            return;
        package = m_userPageDir + "/" + m_userPages[m_selectedUserPage - 1].c_str();
    }
    const std::string line = extractCommand(package);
    if (line.empty()) {
        log()->Log(LogCat::Setup, LogLevel::Error, "IMXSetup::installUserPage: the command for %s is too long",
            setupCommandText(package.c_str()).c_str());
        return;
    }
    log()->Log(LogCat::Setup, LogLevel::Info, "Install pages: %s", setupCommandText(line.c_str()).c_str());
    showWarningMessage(12, 0, false, GfString());
    // The installed pages are kept aside until the new ones are in: a failed
    // extraction puts them back instead of leaving the panel without pages.
    const std::string pages = kvSysPath(std::string(c_userPageTarget).substr(0, std::strlen(c_userPageTarget) - 1));
    const std::string kept = pages + ".previous";
    struct stat info;
    IMXTreeRemover::remove(kept);
    const bool aside
        = ::lstat(pages.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && std::rename(pages.c_str(), kept.c_str()) == 0;
    if (m_actions.deleteUserPages)
        m_actions.deleteUserPages();
    else if (PHAL* phal = platform())
        phal->deleteUserPages();
    // The extractor writes into the directory, as it did before.
    if (aside)
        ::mkdir(pages.c_str(), 0755);
    const int result = runSystemCall(line, true, c_extractSeconds);
    if (aside && result != 0) {
        IMXTreeRemover::remove(pages);
        if (std::rename(kept.c_str(), pages.c_str()) != 0)
            log()->Log(LogCat::Setup, LogLevel::Error, "IMXSetup::installUserPage: the previous pages stay in %s",
                kept.c_str());
    } else if (aside) {
        IMXTreeRemover::remove(kept);
    }
    if (result == 0) {
        if (m_actions.pause)
            m_actions.pause(c_restartPauseMs);
        else
            kvTaskDelay(c_restartPauseMs);
        if (m_actions.exitProgram)
            m_actions.exitProgram("User pages downloaded");
        else
            App::getInstance()->exitP7("User pages downloaded");
        return;
    }
    log()->Log(LogCat::Setup, LogLevel::Error, "RZK extraction failed code=%d.", result);
    showWarningMessage(16, 0, true, GfString());
}

void IMXSetup::readUpgradeType()
{
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", c_previousDir, c_upgradeTypeFile);
    std::ifstream in(kvSysPath(path));
    if (!in) {
        command(makeEnableCommand(1138, false));
        return;
    }
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos)
            continue;
        m_previousFirmwareVersion = setupCommandText(line.substr(equals + 1).c_str());
        return;
    }
}

void IMXSetup::showUpgradeError()
{
    const std::string path = kvSysPath(c_upgradeErrorFile);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    log()->Log(LogCat::Setup, LogLevel::Info, "IMXSetup::showUpgradeError: the last firmware upgrade failed");
    char buffer[c_errorTextMax] = {};
    in.read(buffer, sizeof buffer);
    std::string text(buffer, static_cast<size_t>(in.gcount()));
    in.close();
    // A command is ended only by its zero byte; the upgrade's own line ends
    // stay, so its text reads as it was written.
    text.resize(std::strlen(text.c_str()));
    command(GfString("^TXT-1102,16,Firmware Upgrade Error.\n\n") + GfString(text.c_str()) + "\n");
    showWarningMessage(15, 0, true, GfString());
    kvFileDelete(c_upgradeErrorFile);
}
