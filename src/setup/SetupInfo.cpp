/*
 * Fills the information pages: versions, project data, panel setup, serial number, memory, storage
 * and touch settings. Each update method reads its values afresh, formats them and writes them by
 * button address through text() or number(), which end in the owner's setButtonText(). updateAll()
 * runs every group, while channels 298 and 1212 refresh only memory and storage. The one thing
 * remembered here is whether the reset time has been recorded, so that this and the panel-start
 * log entry happen once per object.
 */
#include "setup/SetupInfo.h"

#include "base/EventLogger.h"
#include "base/Logger.h"
#include "base/Version.h"
#include "input/InputManager.h"
#include "kv/kvFs.h"
#include "kv/kvMemInfo.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "resources/ProjectInfo.h"
#include "resources/VersionInfo.h"
#include "settings/LocalInfo.h"
#include "settings/StatManager.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "ui/panel/PanelSetup.h"

#include <string>

namespace {

constexpr int64_t c_mb = 1024 * 1024;
// Totals are rounded up to a multiple of this. c_shortCardMb is compared with a rounded total, so
// it has to be such a multiple too (960 is 15 times 64) or it would never match.
constexpr uint32_t c_roundMb = 64;
// Cards of this size report 960 MB of their 1024.
constexpr int64_t c_shortCardMb = 960;
constexpr int64_t c_fullCardMb = 1024;
constexpr const char* c_userRoot = "/opt/qel/user";

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

// Integer division after adding 63: 1 gives 64, 64 stays 64 and 1000 gives 1024. Zero stays 0.
int64_t roundUp(int64_t mb)
{
    return (mb + c_roundMb - 1) / c_roundMb * c_roundMb;
}

GfString decimal(int64_t value)
{
    return GfString(std::to_string(value).c_str());
}

GfString freeOf(int64_t freeMb, int64_t totalMb)
{
    return decimal(freeMb) + " MB free of " + decimal(totalMb) + " MB";
}

} // namespace

SetupInfo::SetupInfo(Setup& owner, const PanelSetup& panelSetup)
    : m_owner(owner)
    , m_panelSetup(panelSetup)
{
}

const PanelSetup& SetupInfo::panelSetup() const
{
    return m_panelSetup;
}

// Without a platform the panel counts as unrotated.
int SetupInfo::rotation() const
{
    PHAL* phal = platform();
    return phal ? phal->getRotation() : 0;
}

// The owners' texts go as they hold them: a command ends only at its zero
// byte, so no byte of a text can cut the one that shows it.
void SetupInfo::text(uint32_t address, const GfString& value)
{
    m_owner.setButtonText(address, value);
}

void SetupInfo::number(uint32_t address, int64_t value)
{
    text(address, decimal(value));
}

// Shifting by 20 bits turns bytes into whole megabytes. Only the total is rounded up; the free
// amount is cut down to what is there. With 1999 MB in total and 700 available the text is "700 MB
// free of 2048 MB".
GfString SetupInfo::memoryText(uint64_t totalBytes, uint64_t availableBytes)
{
    const auto freeMb = static_cast<int64_t>(availableBytes >> 20);
    const auto totalMb = roundUp(static_cast<int64_t>(totalBytes >> 20));
    return freeOf(freeMb, totalMb);
}

// Same form as memoryText(), with both figures also printed to the log on each call.
GfString SetupInfo::storageText(int64_t freeBytes, int64_t totalBytes)
{
    const int64_t freeMb = freeBytes / c_mb;
    int64_t totalMb = roundUp(totalBytes / c_mb);
    Logger::Instance()->Print("freeDisk  space: %d", static_cast<int>(freeMb));
    Logger::Instance()->Print("totalDisk space: %d", static_cast<int>(totalMb));
    // Compared after rounding, so any total from 897 to 960 MB lands here and is shown as 1024.
    // The free amount is left as measured.
    if (totalMb == c_shortCardMb) {
        totalMb = c_fullCardMb;
        Logger::Instance()->Print("SetupInfo::updateFileRam(): Must be a GOOFY card...");
    }
    return freeOf(freeMb, totalMb);
}

GfString SetupInfo::rotationText(int rotation)
{
    GfString result = decimal(rotation);
    // A single byte, the degree sign in Latin-1; in UTF-8 the sign would take two bytes.
    result += static_cast<char>(0xB0);
    // Other angles, 180 among them, show just the number and the sign.
    if (rotation == 0)
        result += " - Landscape";
    else if (rotation == 90 || rotation == 270)
        result += " - Portrait";
    return result;
}

void SetupInfo::memoryBytes(uint64_t& total, uint64_t& available)
{
    total = kvMemTotalGet();
    available = kvMemAvailableGet();
}

void SetupInfo::storageBytes(int64_t& freeBytes, int64_t& totalBytes)
{
    freeBytes = kvUserFreeSpaceGet();
    totalBytes = kvFsTotalGet(c_userRoot);
}

// Gives 0 when the platform or its input manager is missing. updateProject() divides the result by
// 3600, so the value is treated as seconds whatever the getter is called.
int64_t SetupInfo::bulbSeconds()
{
    PHAL* phal = platform();
    InputManager* input = phal ? InputManager::of(phal->getInputManager()) : nullptr;
    return input ? input->getLampHours() : 0;
}

// Note the sense of the query: here and in resetTimeText(), false from isResetTimeSet() is what
// counts as a time being present. Change both together, or the page and the recording will
// disagree.
bool SetupInfo::recordResetTime()
{
    StatManager* stats = StatManager::getInstance();
    stats->setResetTime();
    return !stats->isResetTimeSet();
}

// Stays empty while no reset time is present, which blanks the button.
GfString SetupInfo::resetTimeText()
{
    StatManager* stats = StatManager::getInstance();
    GfString text;
    if (!stats->isResetTimeSet())
        stats->getResetTime(&text);
    return text;
}

void SetupInfo::logPanelStart()
{
    // The event text is passed as an argument, so a percent sign in it would not be read as a
    // format.
    EventLogger::instance()->log(1, "%s", c_panelStartEvent);
}

void SetupInfo::updateAll()
{
    updateVersions();
    updateProject();
    updatePanelInfo();
    updateSerialNumber();
    updateFileRam();
    updateTouchSettings();
}

void SetupInfo::updateVersions()
{
    PHAL* phal = platform();
    // The program's own version.
    text(11, GfString("v") + zevVersion());
    // A missing platform or a null version must become an empty string before it is made into a
    // GfString; the model name below is guarded the same way.
    const char* firmware = phal ? phal->getFirmwareVersion() : nullptr;
    text(12, firmware ? firmware : "");
    text(13, VersionInfo::getInstance()->fileVersion);
    text(21, ProjectInfo::getInstance()->buildNumber);
}

void SetupInfo::updateProject()
{
    // Button 921 is made visible as well as filled, so its show command goes out on each update.
    m_owner.host().command(makeShowCommand(921, true));
    // Whole hours only: 7199 seconds show as 1, 7200 as 2.
    const int64_t hours = bulbSeconds() / 3600;
    Logger::Instance()->Log(LogCat::Misc, LogLevel::Diag, "SetupInfo::updateProject(): New Bulb Hours: %lld",
        static_cast<long long>(hours));
    number(921, static_cast<int32_t>(hours));

    PHAL* phal = platform();
    const char* model = phal ? phal->getModelName() : nullptr;
    text(10, model ? model : "");
    const ProjectInfo& project = *ProjectInfo::getInstance();
    // Each row pairs a button address with a reference to the project's own string, so nothing is
    // copied into the table. A further project text needs just another row.
    const struct {
        uint32_t address;
        const GfString& value;
    } fields[] = {
        { 16, project.dealerId },
        { 14, project.designerId },
        { 15, project.fileRevision },
        { 17, project.jobName },
        { 18, project.salesOrder },
        { 19, project.purchaseOrder },
        { 20, project.jobComment },
        { 22, project.creationDate },
        { 23, project.revisionDate },
        { 24, project.lastSaveDate },
        { 25, project.fileName },
    };
    for (const auto& row : fields)
        text(row.address, row.value);
}

void SetupInfo::updatePanelInfo()
{
    const PanelSetup& setup = panelSetup();
    number(36, setup.feedbackBlinkRate);
    number(61, setup.setupPort);
    number(62, setup.portCount);
    number(63, setup.addressCount);
    number(64, setup.channelCount);
    number(65, setup.levelCount);
    // Width and height trade places for a quarter turn: a 1280 by 800 screen turned by 90 shows
    // 800 at address 66 and 1280 at 67. One reading serves both lines, so they cannot contradict
    // each other.
    const int turned = rotation();
    const bool portrait = turned == 90 || turned == 270;
    number(66, portrait ? setup.screenHeight : setup.screenWidth);
    number(67, portrait ? setup.screenWidth : setup.screenHeight);
    number(68, setup.screenRefresh);
    text(69, rotationText(rotation()));
    text(101, setup.powerUpPage);
    text(102, setup.startupString);
    text(103, setup.wakeupString);
    text(104, setup.sleepString);
    text(105, setup.standbyString);
    text(106, setup.shutdownString);
    text(31, setup.idlePage);
    text(70, "38k: " + decimal(setup.irEmit38) + ", 455k: " + decimal(setup.irEmit455));
    text(74, "38k: " + decimal(setup.irRecv38) + ", 455k: " + decimal(setup.irRecv455));
    GfString ports;
    // The separator goes before every slot but the first, so the list has none at either end.
    for (uint32_t slot = 0; slot < PanelSetup::c_userIrSlots; ++slot) {
        if (slot != 0)
            ports += ", ";
        ports += decimal(setup.getIrPort(slot));
    }
    text(72, ports);

    // Tried again on every update until the recording succeeds, and then never again by this
    // object. The start is logged only with that success.
    if (!m_resetTimeRecorded) {
        m_resetTimeRecorded = recordResetTime();
        if (m_resetTimeRecorded)
            logPanelStart();
    }
    // Read after the attempt above, so the update that records the time also shows it.
    text(30, resetTimeText());
}

void SetupInfo::updateSerialNumber()
{
    text(41, m_owner.localInfo().get(&LocalRecord::serialNumber));
}

// Both pairs of figures are measured on every call, since free memory and space change while the
// panel runs.
void SetupInfo::updateFileRam()
{
    uint64_t total = 0;
    uint64_t available = 0;
    memoryBytes(total, available);
    text(28, memoryText(total, available));
    int64_t freeBytes = 0;
    int64_t totalBytes = 0;
    storageBytes(freeBytes, totalBytes);
    text(29, storageText(freeBytes, totalBytes));
}

void SetupInfo::updateTouchSettings()
{
    const LocalInfo& settings = m_owner.localInfo();
    number(584, settings.get(&LocalRecord::pressure));
    number(583, settings.get(&LocalRecord::resistance));
    number(591, settings.get(&LocalRecord::tolerance));
}

void SetupInfo::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    // Acts on the press alone; the release arrives with state 0 and would otherwise repeat the
    // work.
    if (state == 0)
        return;
    if (channel == 298) {
        updateFileRam();
    } else if (channel == 1212) {
        // Refreshed before the flip, so the new texts are sent ahead of the page change.
        updateFileRam();
        m_owner.host().flipToPage(m_owner.getStatusPageName());
    }
}
