/*
 * Keeps the touch calibration values of the local settings, the microcontroller and the page in
 * step, with a saved set to fall back on. The constructor takes that set from the settings, then
 * sends the stored values or looks for others, first in the non-volatile entry and then in the
 * microcontroller. A test goes from startTest to stopTest or setTestFailed, and refresh brings the
 * page back to idle. sendCalibration reads the settings, so new values must be stored there before
 * it is called.
 */
#include "setup/SetupCalibrationDevice.h"

#include "base/Logger.h"
#include "core/MatrixInterface.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Null without a PHAL; the callers test for it and treat it as a missing entry or a failed write.
NvData* nvData()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? phal->getNvData() : nullptr;
}

constexpr uint32_t c_adjustButtons[] = { 580, 581, 588, 587, 589, 590 };
// "pressure resistance tolerance", each at most five digits.
constexpr int c_nvLength = 12;

GfString decimal(long value)
{
    return GfString(std::to_string(value).c_str());
}

} // namespace

SetupCalibrationDevice::SetupCalibrationDevice(Setup& owner)
    : m_owner(owner)
    , m_localInfo(&owner.localInfo())
    , m_matrix(owner.services().matrix)
    // The board's own touch driver stands in for the link until the
    // microcontroller answers: only an HCS12 keeps a calibration of its own.
    , m_hasMicrocontroller(m_matrix && m_matrix->isHcs12())
{
    LocalInfo& settings = *m_localInfo;
    // The set that revert and setTestFailed go back to; keepCurrent replaces it.
    m_savedPressure = settings.get(&LocalRecord::pressure);
    m_savedResistance = settings.get(&LocalRecord::resistance);
    m_savedTolerance = settings.get(&LocalRecord::tolerance);
    if (!m_hasMicrocontroller) {
        log()->Log(LogCat::Setup, LogLevel::Diag, "HCS12 not installed");
        return;
    }
    // One value other than 0 is enough for the settings to count as filled and to win over the
    // non-volatile entry.
    if (m_savedPressure != 0 || m_savedResistance != 0) {
        log()->Log(LogCat::Setup, LogLevel::Diag, "Sending calibration data from local.leq p=%u r=%u", m_savedPressure,
            m_savedResistance);
        sendCalibration();
        return;
    }
    // One byte longer than the length asked for and filled with zeros, so a text of the full 12
    // characters still ends for sscanf.
    char stored[c_nvLength + 1] = {};
    NvData* nv = nvData();
    if (nv == nullptr || nv->getNv(c_nvName, stored, c_nvLength) < 1) {
        log()->Log(LogCat::Setup, LogLevel::Diag, "Calibration not found in local.leq -- getting it from hcs");
        if (MatrixInterface* link = m_matrix.get())
            link->requestCalibrationData();
        return;
    }
    unsigned pressure = 0;
    unsigned resistance = 0;
    // Only the first two numbers are read: "300 600 40" gives pressure 300 and resistance 600, and
    // the tolerance stays as the settings have it. A text with fewer numbers, or a 0 in either
    // place, changes nothing and sends nothing.
    if (std::sscanf(stored, "%u %u", &pressure, &resistance) != 2 || pressure == 0 || resistance == 0)
        return;
    settings.setResistance(static_cast<int>(resistance));
    settings.setPressure(static_cast<int>(pressure));
    log()->Log(LogCat::Setup, LogLevel::Diag, "Calibration data from NvRam p=%u r=%u\r\n", pressure, resistance);
    sendCalibration();
}

void SetupCalibrationDevice::command(const char* text)
{
    m_owner.host().command(text);
}

int SetupCalibrationDevice::sendCalibration()
{
    MatrixInterface* link = m_matrix.get();
    // Without a link the result is 0, the same as a failed transfer, and is logged the same way.
    const int result = link
        ? link->endCalibrationData(m_localInfo->get(&LocalRecord::pressure), m_localInfo->get(&LocalRecord::resistance))
        : 0;
    if (result == 0)
        log()->Log(LogCat::Setup, LogLevel::Error, "Failed sending calibration data");
    return result;
}

void SetupCalibrationDevice::enableAdjustButtons(bool enable)
{
    for (uint32_t address : c_adjustButtons)
        m_owner.host().command(makeEnableCommand(address, enable));
}

void SetupCalibrationDevice::showValues(uint32_t pressure, uint32_t resistance, uint32_t tolerance)
{
    m_owner.setButtonText(584, decimal(pressure));
    m_owner.setButtonText(583, decimal(resistance));
    m_owner.setButtonText(591, decimal(tolerance));
}

// Ends the test state as well as showing the values, which is why the sensitivity keys do not call
// it during a test.
void SetupCalibrationDevice::refresh()
{
    const LocalInfo& settings = *m_localInfo;
    showValues(settings.get(&LocalRecord::pressure), settings.get(&LocalRecord::resistance),
        settings.get(&LocalRecord::tolerance));
    command("^ENA-585,1");
    command("^ENA-586,0");
    m_owner.host().sendLevel(c_stateLevel, 0);
    enableAdjustButtons(true);
    m_testRunning = false;
    m_testStopped = false;
}

void SetupCalibrationDevice::startTest()
{
    m_owner.host().sendLevel(c_stateLevel, 1);
    command("^ENA-585,0");
    // Button 586 stays disabled while a test runs and is enabled by stopTest alone; refresh
    // disables it again.
    command("^ENA-586,0");
    enableAdjustButtons(false);
    m_testRunning = true;
    m_testStopped = false;
    // The test uses the values now in the settings, kept or not.
    sendCalibration();
}

void SetupCalibrationDevice::stopTest()
{
    command("^ENA-585,1");
    command("^ENA-586,1");
    m_owner.host().sendLevel(c_stateLevel, 2);
    m_testRunning = false;
    m_testStopped = true;
    enableAdjustButtons(true);
}

void SetupCalibrationDevice::revert()
{
    m_localInfo->setPressure(static_cast<int>(m_savedPressure));
    m_localInfo->setResistance(static_cast<int>(m_savedResistance));
    m_localInfo->setTolerance(static_cast<int>(m_savedTolerance));
    showValues(m_savedPressure, m_savedResistance, m_savedTolerance);
}

void SetupCalibrationDevice::keepCurrent()
{
    m_savedPressure = m_localInfo->get(&LocalRecord::pressure);
    m_savedResistance = m_localInfo->get(&LocalRecord::resistance);
    m_savedTolerance = m_localInfo->get(&LocalRecord::tolerance);
}

void SetupCalibrationDevice::setTestFailed()
{
    m_testRunning = false;
    m_testStopped = false;
    m_owner.host().sendLevel(c_stateLevel, 3);
    command("^ENA-585,1");
    const LocalInfo& settings = *m_localInfo;
    // Logged before the settings are overwritten, as the message shows the failing values beside
    // the saved ones.
    log()->Log(LogCat::Setup, LogLevel::Error, "%s Error @ %d/%d %d: resetting to %d/%d %d", "setTestFailed",
        settings.get(&LocalRecord::pressure), settings.get(&LocalRecord::resistance),
        settings.get(&LocalRecord::tolerance), static_cast<int>(m_savedPressure), static_cast<int>(m_savedResistance),
        static_cast<int>(m_savedTolerance));
    m_localInfo->setPressure(static_cast<int>(m_savedPressure));
    m_localInfo->setResistance(static_cast<int>(m_savedResistance));
    m_localInfo->setTolerance(static_cast<int>(m_savedTolerance));
    showValues(m_savedPressure, m_savedResistance, m_savedTolerance);
    enableAdjustButtons(true);
    // Must follow the setters above, since it sends what the settings hold; the microcontroller
    // then drops the failed values. refresh is not used here because it would replace test state 3
    // with 0.
    sendCalibration();
}

void SetupCalibrationDevice::writeSensitivity(int pressure, int resistance, int tolerance)
{
    char text[48];
    // Three numbers of at most 11 characters, two blanks and the end mark need 36 bytes, so the
    // text is not cut.
    std::snprintf(text, sizeof text, "%d %d %d", pressure, resistance, tolerance);
    NvData* nv = nvData();
    const int result = nv ? nv->setNv(c_nvName, text) : -1;
    if (result < 0) {
        // errno says nothing when there was no store to call, so ENODEV takes its place in the
        // message.
        const int error = nv ? errno : ENODEV;
        log()->Log(
            LogCat::Setup, LogLevel::Error, "Failed to write touch/resistance to NVRam.  Err %s", std::strerror(error));
    }
}
