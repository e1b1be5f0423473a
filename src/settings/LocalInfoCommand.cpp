// The settings commands of the panel command language, the screen and touch
// sizes, and the setters that save the file at once.
#include "settings/LocalInfo.h"

#include "base/Logger.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsPlatform.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Used by the check and by the refusal message, so the two cannot disagree.
constexpr std::size_t c_SerialLimit = 16;

// The ids count up from 230, so c_SaveCommand is 240. An entry inserted in the middle shifts the
// ones after it; a new command belongs at the end.
enum : uint32_t {
    c_PanelTimeoutCommand = 230,
    c_ShutdownCommand,
    c_BrightnessCommand,
    c_ContrastCommand,
    c_PageTrackCommand,
    c_PagePassCommand,
    c_ProtectedPassCommand,
    c_ResetProtectedPassCommand,
    c_SerialNumberCommand,
    c_RotateCommand,
    c_SaveCommand,
};

// The slot that the two protected password commands write. c_PagePassCommand can name it too,
// since it passes on the slot it is given.
constexpr int c_ProtectedSlot = 4;

// Held at INT_MAX because a plain cast would turn a large number negative: 3000000000 becomes
// 2147483647 here instead of -1294967296.
int asLevel(uint32_t number)
{
    return static_cast<int>(std::min<uint32_t>(number, INT_MAX));
}

// The non-volatile block keeps name=value entries of at most 16 characters
// for the serial number: printable ASCII without blanks or '='.
bool isSerialNumber(const GfString& text)
{
    if (text.empty() || text.size() > c_SerialLimit)
        return false;
    // Bytes of 0x80 and above fail whether char is signed or not: as negative values they are not
    // above the blank, as positive ones they are not below 0x7F.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F && c != '='; });
}

// The rotations the platform reads back from the block, in degrees.
bool isRotation(const GfString& text)
{
    // Compared as text, not as a number, so "090" or " 90" is refused.
    return text == "0" || text == "90" || text == "180" || text == "270";
}

} // namespace

// Each case changes the record through a setter and then refreshes the setup pages that show the
// value. A refused command returns before both steps, and an unknown id is ignored without a log
// entry.
void LocalInfo::handleCommand(const SettingsCommand& command)
{
    switch (command.id) {
    case c_PanelTimeoutCommand: {
        // The number arrives in seconds. Where the platform counts in minutes the division drops
        // the rest, so 150 becomes 2 before the nearest table entry is looked up.
        bool seconds = SettingsPlatform::panelTimeoutInSeconds();
        uint32_t value = seconds ? command.number : command.number / 60;
        const uint16_t* table = seconds ? c_PanelTimeoutSeconds : c_PanelTimeoutMinutes;
        // The length of the seconds table is used for both tables, so they must keep the same
        // number of entries.
        unsigned index = findNearestIndex(table, std::size(c_PanelTimeoutSeconds), value);
        // Where the panel must keep a timeout, the master does not set it:
        // the installer's choice on the setup page stands.
        if (SettingsPlatform::isPanelTimeoutRequired()) {
            Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn,
                "LocalInfo::handleCommand panel timeout %u s ignored: this panel keeps its own", command.number);
            return;
        }
        setPanelTimeoutIndex(index, Down);
        SettingsPlatform::updateSetupButton();
        break;
    }
    case c_ShutdownCommand: {
        // The number arrives in minutes, 1440 of them to a day: 4000 gives 2 days, since the
        // division drops the rest.
        bool days = SettingsPlatform::shutdownTimeoutInDays();
        unsigned index = days ? findNearestIndex(c_ShutdownDays, std::size(c_ShutdownDays), command.number / 1440)
                              : findNearestIndex(c_ShutdownMinutes, std::size(c_ShutdownMinutes), command.number);
        setShutdown(index, Direct);
        SettingsPlatform::updatePowerSetup();
        break;
    }
    case c_BrightnessCommand:
        setBrightness(asLevel(command.number));
        SettingsPlatform::updateSensorSetup();
        SettingsPlatform::updatePowerSetup();
        break;
    case c_ContrastCommand:
        setContrast(asLevel(command.number));
        SettingsPlatform::updateSetupButton();
        break;
    case c_PageTrackCommand:
        setPageTrack(static_cast<uint16_t>(command.number));
        SettingsPlatform::updateSetupScreen();
        SettingsHost::get()->sendPageTrackingString();
        break;
    case c_PagePassCommand:
        // Held at INT_MAX for the same reason as in asLevel: a huge slot must not turn into a
        // negative one.
        setPagePass(static_cast<int>(std::min<uint32_t>(command.slot, INT_MAX)), command.text);
        break;
    case c_ProtectedPassCommand:
        setPagePass(c_ProtectedSlot, command.text);
        SettingsPlatform::updateSetupScreen();
        break;
    case c_ResetProtectedPassCommand:
        setPagePass(c_ProtectedSlot, m_factoryPagePass);
        SettingsPlatform::updateSetupScreen();
        break;
    case c_SerialNumberCommand:
        // Tested before anything is written, because the text goes both to the non-volatile block
        // and to the record.
        if (!isSerialNumber(command.text)) {
            Logger::Instance()->Log(LogCat::Setup, LogLevel::Error,
                "LocalInfo::handleCommand serial number refused: 1 to %zu printable characters without blanks or '='",
                c_SerialLimit);
            return;
        }
        // The block is written first. If that fails, the record keeps its old number and does not
        // claim one that the block does not have.
        if (SettingsPlatform::setNv("serial_no", command.text.c_str()) < 0) {
            Logger::Instance()->Log(LogCat::Setup, LogLevel::Error, "LocalInfo::handleCommand serial_no not written");
            return;
        }
        setSerialNumber(command.text);
        SettingsPlatform::updateInfoSetup();
        break;
    case c_RotateCommand:
        if (!isRotation(command.text)) {
            Logger::Instance()->Log(
                LogCat::Setup, LogLevel::Error, "LocalInfo::handleCommand rotation refused: 0, 90, 180 or 270");
            return;
        }
        setRotate(command.text);
        SettingsPlatform::setNv("rotate", command.text.c_str());
        SettingsPlatform::updateInfoSetup();
        break;
    case c_SaveCommand:
        // Writes nothing if the record has no unsaved change.
        updateLocalFile();
        break;
    default:
        break;
    }
}

// Meant for the result of setField: setting a text to what it already is costs no file write.
// updateLocalFile takes m_mutex itself, so it is called with that lock released.
void LocalInfo::saveIf(bool changed)
{
    if (changed)
        updateLocalFile();
}

// A null description means that only the sizes are given: the stored description is neither
// compared nor replaced.
void LocalInfo::setScreen(uint16_t width, uint16_t height, uint16_t refresh, const char* description)
{
    {
        KvMutexLocker lock(m_mutex.get());
        LocalRecord& r = m_record;
        bool sameSize = r.screenWidth == width && r.screenHeight == height && r.screenRefresh == refresh;
        if (sameSize && (!description || r.screenDescription == description))
            return;
        r.screenWidth = width;
        r.screenHeight = height;
        r.screenRefresh = refresh;
        if (description)
            r.screenDescription = description;
        markDirtyLocked();
    }
    // Bounds the log line only. Three five-digit numbers with their separators and the blank take
    // 18 characters, which leaves 13 for the description; snprintf cuts the rest, while the record
    // holds the full text.
    char text[32];
    if (description)
        std::snprintf(text, sizeof text, "%dx%d@%d %s", width, height, refresh, description);
    else
        std::snprintf(text, sizeof text, "%dx%d@%d", width, height, refresh);
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "LocalInfo::setScreen %s", text);
}

void LocalInfo::setTouch(uint16_t width, uint16_t height)
{
    {
        KvMutexLocker lock(m_mutex.get());
        if (m_record.touchWidth == width && m_record.touchHeight == height)
            return;
        m_record.touchWidth = width;
        m_record.touchHeight = height;
        markDirtyLocked();
    }
    // Formatted from the arguments after the lock is released, so logging does not hold up other
    // users of the record. Two five-digit sizes need 11 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", width, height);
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info, "LocalInfo::setTouch %s", text);
}

void LocalInfo::setSetupPowerupPage(uint16_t value)
{
    // An unchanged value ends here, with neither a log entry nor a file write.
    if (!setField(&LocalRecord::setupPowerupPage, value))
        return;
    Logger::Instance()->Log(
        LogCat::Setup, LogLevel::Info, "LocalInfo::setSetupPowerupPage Setup Page forced as Powerup Page");
    updateLocalFile();
}

void LocalInfo::setSafeMode(uint16_t value)
{
    if (!setField(&LocalRecord::safeMode, value))
        return;
    Logger::Instance()->Log(LogCat::Setup, LogLevel::Info,
        "LocalInfo::setSafeMode Safe Mode is now %s; Effective on next reboot...", value ? "ON" : "OFF");
    // The new value is used only after a reboot, so it is saved now rather than left for a later
    // save.
    updateLocalFile();
}

void LocalInfo::clearFirstRun()
{
    // Passed as uint32_t to match the 32-bit field.
    saveAlways(&LocalRecord::firstRun, uint32_t(0));
}

void LocalInfo::setFirstRun(uint32_t value)
{
    saveAlways(&LocalRecord::firstRun, value);
}

void LocalInfo::setDeviceNameSync(uint16_t value)
{
    saveAlways(&LocalRecord::deviceNameSync, value);
}

void LocalInfo::setEnhPowerMode(uint16_t value)
{
    saveAlways(&LocalRecord::enhPowerMode, value);
}

void LocalInfo::setHeadphones(bool value)
{
    saveAlways(&LocalRecord::headphones, value);
}

void LocalInfo::setMeshUseAESKey(bool value)
{
    {
        KvMutexLocker lock(m_mutex.get());
        // Only a repeated true is skipped; false marks the record dirty and writes the file even
        // if the flag was already false.
        if (m_record.meshUseAESKey && value)
            return;
        m_record.meshUseAESKey = value;
        markDirtyLocked();
    }
    // Called outside the block above because updateLocalFile locks m_writeMutex before m_mutex.
    // Calling it with m_mutex held would reverse that order.
    updateLocalFile();
}

void LocalInfo::setTouchCalibration(const GfString& text)
{
    saveIf(setField(&LocalRecord::TouchCalibration, text));
}

void LocalInfo::setCountry(const GfString& text)
{
    saveIf(setField(&LocalRecord::country, text));
}

void LocalInfo::setMeshAESKey(const GfString& text)
{
    saveIf(setField(&LocalRecord::meshAESKey, text));
}

void LocalInfo::setRqtMasterIp(const GfString& text)
{
    saveIf(setField(&LocalRecord::rqtMasterIp, text));
}

void LocalInfo::setMasterMacAddr(const GfString& text)
{
    saveIf(setField(&LocalRecord::masterMacAddr, text));
}

void LocalInfo::setMeshExtPanId(const GfString& text)
{
    saveIf(setField(&LocalRecord::meshExtPanId, text));
}
