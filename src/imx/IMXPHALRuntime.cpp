// The i.MX platform while the panel runs: the monitor loop of "PHAL", screen
// and backlight, LEDs, sensor commands, rotation, resolution and the small
// services of the setup pages and the telnet command line.
#include "imx/IMXPHAL.h"

#include "base/Logger.h"
#include "imx/C2dInterface.h"
#include "imx/IMXC2dFrameBuffer.h"
#include "imx/IMXControlLink.h"
#include "imx/IMXPHALBoard.h"
#include "imx/IMXPHALServices.h"
#include "imx/IMXSensorLink.h"
#include "imx/IMXSleepManager.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/KvSystemStream.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvClock.h"
#include "kv/kvFile.h"
#include "kv/kvFs.h"
#include "kv/kvShellQuote.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"
#include "phal/NvData.h"

#include <algorithm>
#include <string>

namespace {

// run() writes to each of these once at its start, on boards where isTaveloS() is false.
constexpr const char* c_selfTestPaths[] = {
    "/sys/bus/i2c/devices/2-004a/self_test",
    "/sys/bus/i2c/devices/2-004b/self_test",
    "/sys/bus/i2c/devices/2-005b/self_test",
};

// A stop request is noticed within this much of a sleep, so that the
// destructor does not wait out a whole 5 s step.
constexpr long c_stopPollMs = 50;

// Percent to the backlight's 4 to 255. A level above 100 (a hand-edited
// settings file) would give more than 255, which the driver refuses, and the
// screen would stay dark.
unsigned backlightOf(unsigned percent)
{
    // Adding 49 before the division rounds to the nearest step: 80 percent gives 20449 / 100 =
    // 204, and 100 percent gives 255. 1 percent would give 3 and 0 percent 0, so both are raised
    // to 4. The value 0 is thus never produced here; screenOff() writes it itself.
    return std::max(4u, (std::min(percent, 100u) * 255 + 49) / 100);
}

void writeBacklight(unsigned value)
{
    KvSystemStream::writeString(IMXPHAL::c_backlightPath, std::to_string(value).c_str());
}

} // namespace

// Body of the "PHAL" thread: start-up work first, then monitor() until a stop is requested. The
// pattern sd* is quoted so that the shell hands it to udevadm instead of expanding it to file
// names.
int IMXPHAL::run()
{
    // Sound devices and USB disks present at boot are announced again.
    std::string disks = "/usr/sbin/udevadm trigger " + kvShellQuote("--sysname-match=sd*");
    KvSystemCallProxyInterface* proxy = KvSystemCallProxyInterface::getInstance();
    proxy->systemCall("/usr/sbin/udevadm trigger --subsystem-match=sound", true, c_systemCallSeconds);
    proxy->systemCall(disks.c_str(), true, c_systemCallSeconds);
    if (!isTaveloS())
        for (const char* path : c_selfTestPaths)
            KvSystemStream::writeString(path, "254");
    // Comes before monitor(), which returns at once unless threadState() is c_threadRunning.
    signalRunning();
    m_services->resetColorPicker();
    m_services->startVideoCards();
    monitor();
    Logger::Instance()->Print(" IMXPHAL::run exiting");
    signalStopped();
    return c_threadStopped;
}

// Runs the video box check once per step and a drawing pass whenever count reaches a multiple of
// c_drawEvery. The outer loop handles steps without a completed pass; the inner loop goes on by
// itself after a completed one. A stop request ends the method at the next test.
void IMXPHAL::monitor()
{
    const long step = kvScaledMs(c_monitorStepMs);
    // Any state other than running counts as a stop request.
    auto stopRequested = [this] { return threadState() != c_threadRunning; };
    // Sleeps until the time given; false when a stop came first.
    auto sleepUntil = [&](int64_t until) {
        for (int64_t now = kvCurrentTimeGet(); now < until; now = kvCurrentTimeGet()) {
            if (stopRequested())
                return false;
            // The last slice is cut to the time left, so polling for a stop does not make the
            // sleep overrun its end.
            kvTaskDelay(std::min<int64_t>(until - now, c_stopPollMs));
        }
        // Tested once more because the time may already have passed on entry, in which case the
        // loop body never ran.
        return !stopRequested();
    };

    if (stopRequested())
        return;
    int64_t t = kvCurrentTimeGet();
    // The schedule is fixed from the start: a late wake-up shortens the
    // next sleep rather than shifting every later one.
    int64_t next = t + step;
    if (!sleepUntil(next))
        return;
    int count = 1;
    for (;;) {
        m_services->checkVideoBox();
        t = kvCurrentTimeGet();
        ++count;
        if (stopRequested())
            return;
        for (;;) {
            next += step;
            // After work that took longer than a step, the schedule starts again from now, so
            // missed steps are not made up in a burst. With a step of 5000, next at 15000 and t at
            // 17000, next becomes 17000 and the sleep ends at once.
            if (t > next)
                next = t;
            if (!sleepUntil(next))
                return;
            if (count % c_drawEvery != 0)
                break;
            // A pass that did not complete leaves through the outer loop without a kick. The outer
            // loop also raises count, so the next try comes only at the following multiple of
            // c_drawEvery.
            if (!m_services->runDrawingPass()) {
                Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "Phal Monitor didn't update?");
                break;
            }
            ++count;
            // The watchdog client is kicked only after a completed drawing pass, so a drawing
            // engine that stops completing passes also stops the kicks. The pointer is loaded once
            // because it may be null.
            if (WdMonitorClient* client = s_monitorClient.load())
                client->kick();
            m_services->checkVideoBox();
            t = kvCurrentTimeGet();
            if (stopRequested())
                return;
        }
    }
}

void IMXPHAL::screenOn()
{
    // A lowered lift panel keeps its screen as it is: the return comes before any state, sensor or
    // backlight is touched.
    if (isLiftPanel() && !m_services->isPanelRaised()) {
        Logger::Instance()->Log(
            LogCat::Phal, LogLevel::Error, "IMXPHAL::screenOn() Bypassing since panel is in Lowered Position");
        return;
    }
    // The sleep manager's level replaces the stored one; without a manager the last m_brightness
    // is used. Negative levels become 0 first, because -1 cast to unsigned would be a huge number
    // that backlightOf() cuts to 100 percent, full brightness.
    if (m_pSleepManager)
        m_brightness = static_cast<unsigned>(std::max(0, m_pSleepManager->getBrightness()));
    unsigned level = m_brightness.load();
    unsigned value = backlightOf(level);
    Logger::Instance()->Print("IMXPHAL::screenOn  %d %d", static_cast<int>(level), static_cast<int>(value));
    m_services->setSensorLowPower(false);
    // The display is switched on before its backlight; screenOff() goes the other way round,
    // backlight first.
    KvSystemStream::writeString(c_displayGpioPath, "1");
    writeBacklight(value);
    m_screenOn = 1;
    if (m_pSleepManager)
        m_pSleepManager->postWakeup();
    if (m_services->hasSetup())
        m_services->suspendPeriodicChecks(false);
}

// With backlightOnly set, the periodic checks, the sensor's power mode and the frame buffer are
// left alone, and just the backlight and the display line go off. In both cases m_screenOn is
// cleared, so setBacklightBrightness() cannot light a dark screen.
void IMXPHAL::screenOff(bool backlightOnly)
{
    if (!backlightOnly) {
        m_services->suspendPeriodicChecks(true);
        m_services->setSensorLowPower(true);
        Logger::Instance()->Print("IMXPHAL::screenOff backlightOnly=%d", backlightOnly ? 1 : 0);
        if (m_pFrameBuffer)
            m_pFrameBuffer->displayOff();
    }
    KvSystemStream::writeString(c_backlightPath, "0");
    KvSystemStream::writeString(c_displayGpioPath, "0");
    m_screenOn = 0;
}

bool IMXPHAL::setBacklightBrightness(unsigned percent)
{
    // While the screen is off the new level is neither written nor stored; screenOn() later asks
    // the sleep manager, if there is one, for the level. The result is true in this case too.
    if (percent == m_brightness.load() || !m_screenOn.load())
        return true;
    m_brightness = percent;
    writeBacklight(backlightOf(percent));
    return true;
}

// Mode 1 switches on, mode 0 switches off and mode 4 writes value to the second backlight on
// Tavelo S; other modes do nothing. Id 3 stands for LEDs 0 and 2 together. Id 1 passes the range
// check but has no branch in modes 0 and 1, so nothing happens.
void IMXPHAL::setExternalLedState(int ledId, int value, int, uint8_t mode)
{
    if (!IMXPHALBoard::row(getBoardType()).externalLeds)
        return;
    if (ledId > 3 || ledId < 0) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Invalid LED Id: %d\n", ledId);
        Logger::Instance()->Print("Invalid LED Id: %d\n", ledId);
        return;
    }
    const bool taveloS = isTaveloS();
    switch (mode) {
    case 1:
        // Only one of LEDs 0 and 2 lights at a time on these boards.
        if (ledId == 0) {
            if (taveloS)
                KvSystemStream::writeString(c_led2GpioPath, "0");
            KvSystemStream::writeString(c_led0GpioPath, "1");
        } else if (ledId == 2) {
            if (taveloS)
                KvSystemStream::writeString(c_led0GpioPath, "0");
            KvSystemStream::writeString(c_led2GpioPath, "1");
        } else if (ledId == 3) {
            KvSystemStream::writeString(c_led2GpioPath, "1");
            KvSystemStream::writeString(c_led0GpioPath, "1");
        }
        break;
    case 0:
        if (ledId == 0)
            KvSystemStream::writeString(c_led0GpioPath, "0");
        else if (ledId == 2)
            KvSystemStream::writeString(c_led2GpioPath, "0");
        else if (ledId == 3)
            ledsOff();
        break;
    case 4:
        if (taveloS)
            KvSystemStream::writeString(c_secondBacklightPath, std::to_string(value).c_str());
        break;
    default:
        break;
    }
}

// Calls setExternalLedState() for ids 0 and 2, which in turn calls this method for id 3. Passing 3
// here would make the two call each other without end.
void IMXPHAL::ledsOff()
{
    if (!IMXPHALBoard::row(getBoardType()).externalLeds)
        return;
    setExternalLedState(0, 0, 0, 0);
    setExternalLedState(2, 0, 0, 0);
}

// The packet is the letter, the value and four zero bytes: nfcEnable(true) sends 'N', 1, 0, 0, 0,
// 0. The result is false both without a sensor link and when the write fails.
bool IMXPHAL::sendSensorPacket(char letter, uint8_t value)
{
    uint8_t packet[IMXSensorLink::c_packetSize] = { static_cast<uint8_t>(letter), value, 0, 0, 0, 0 };
    return m_pSensorHandler && m_pSensorHandler->sendPacket(packet);
}

int IMXPHAL::nfcEnable(bool enable)
{
    Logger::Instance()->Print("IMXPHAL::nfcEnable = %d", enable ? 1 : 0);
    return sendSensorPacket('N', enable ? 1 : 0) ? 1 : 0;
}

bool IMXPHAL::sensorsetDebugLed(int value)
{
    Logger::Instance()->Print("IMXPHAL::sensorsetDebugLed = %d", value);
    // Only the low eight bits of value fit the packet, so 256 is sent as 0.
    return sendSensorPacket('D', static_cast<uint8_t>(value));
}

bool IMXPHAL::sensorGetVersion(int* major, int* minor, int* build)
{
    Logger::Instance()->Print("IMXPHAL::sensorGetVersion");
    if (!m_pSensorHandler)
        return false;
    uint8_t packet[IMXSensorLink::c_packetSize] = { 'i', 0, 0, 0, 0, 0 };
    // The reply overwrites the request in the same buffer: byte 0 holds the letter, bytes 1 to 3
    // the version. On failure the caller's numbers stay unchanged, and a null pointer skips that
    // number.
    if (!m_pSensorHandler->queryPacket(packet))
        return false;
    if (major)
        *major = packet[1];
    if (minor)
        *minor = packet[2];
    if (build)
        *build = packet[3];
    return true;
}

int IMXPHAL::setRotation(int degrees)
{
    // Only 90 and 270 are kept; other angles, 180 among them, become 0. The change flag is set
    // after the value, and also when the value is the same as before.
    int value = degrees == 90 || degrees == 270 ? degrees : 0;
    m_iUiRotationValue = value;
    Logger::Instance()->Print("IMXPHAL::setRotation m_iUiRotationValue(%d)", value);
    m_uiRotationChanged = 1;
    return 0;
}

int IMXPHAL::setTouchRotation(int degrees)
{
    // Stored as given, without the reduction to 0, 90 or 270 that setRotation() makes.
    m_touchRotation = degrees;
    return 0;
}

int IMXPHAL::setDisplayRotation(int degrees)
{
    m_displayRotation = degrees;
    return 0;
}

// The board's row decides the mode, and the stored screen is only compared with it. All three
// pointers must be valid.
void IMXPHAL::updateScreenResolution(int* width, int* height, int* refresh)
{
    const IMXPHALBoard::Row& row = IMXPHALBoard::row(getBoardType());
    *width = row.screenWidth;
    *height = row.screenHeight;
    *refresh = IMXPHALBoard::c_refreshRate;
    int storedWidth = 0;
    int storedHeight = 0;
    int storedRefresh = 0;
    m_services->getStoredScreen(&storedWidth, &storedHeight, &storedRefresh);
    if (storedWidth != *width || storedHeight != *height || storedRefresh != *refresh) {
        // Stored before the exit, so that the next start finds equal values and does not exit
        // again.
        m_services->storeScreen(*width, *height, *refresh);
        // The program starts again at the new size; but defaults that stand
        // in for an unreadable settings file are no mode to leave, and a
        // restart would only end the first start.
        if (m_services->hasStoredScreen())
            m_services->exitApplication("Updating Screen Resolution");
        else
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
                "IMXPHAL::updateScreenResolution no stored screen (unreadable settings): going on "
                "at %dx%d",
                *width, *height);
    }
    // Gives screenOn() a level for the case without a sleep manager. Negative settings become 0
    // before the cast.
    m_brightness = static_cast<unsigned>(std::max(0, m_services->getBrightnessSetting()));
}

// Either pointer may be null when the caller wants just one of the sizes.
void IMXPHAL::verifyTouchResolution(int* width, int* height)
{
    const IMXPHALBoard::Row& row = IMXPHALBoard::row(getBoardType());
    if (width)
        *width = row.touchWidth;
    if (height)
        *height = row.touchHeight;
}

// The old buffer is destroyed first, then the C2D interface, and only then is a new buffer made,
// so two never exist together. The platform keeps ownership: a pointer returned earlier is invalid
// after the next call.
FrameBufferHandle* IMXPHAL::resizeFrameBuffer()
{
    if (m_pFrameBuffer) {
        m_pFrameBuffer.reset();
        Logger::Instance()->Print("Calling C2dInterface::Destroy() from %s", "resizeFrameBuffer");
        C2dInterface::Destroy();
    }
    m_pFrameBuffer = std::make_unique<IMXC2dFrameBuffer>();
    KvSystemStream::writeString(c_progressPath, "100");
    return m_pFrameBuffer.get();
}

FrameBufferHandle* IMXPHAL::getOpenGLFrameBuffer()
{
    // Null as long as no frame buffer has been made.
    return m_pFrameBuffer.get();
}

void IMXPHAL::enableDisableTouch(bool enable)
{
    // The file is a disable switch, hence the inverted value: "0" lets touch work.
    KvSystemStream::writeString(c_touchDisablePath, enable ? "0" : "1");
}

int IMXPHAL::getScreenSizeCode()
{
    return m_services->getScreenSizeCode();
}

uint64_t IMXPHAL::getUserStorageSize()
{
    return static_cast<uint64_t>(kvFsTotalGet(c_userPath));
}

// Kinds other than 1 and 2 get the standard banner. The result is that of the copy; the result of
// the delete is ignored.
int IMXPHAL::setLoginBanner(int kind)
{
    const char* source = kind == 2 ? "/opt/etc/motd.dod"
        : kind == 1                ? "/opt/etc/motd.secure"
                                   : "/opt/etc/motd.standard";
    kvFileDelete(c_motdPath);
    return kvFileCopy(source, c_motdPath);
}

void IMXPHAL::setMfgTestMode(int port)
{
    // Port 0 changes no port here, it just logs the advice to reboot.
    if (port == 0) {
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn, "Disabling MFG test.  Reboot recommended");
        Logger::Instance()->Print("Disabling MFG test.  Reboot recommended");
        return;
    }
    Logger::Instance()->Log(
        LogCat::Command, LogLevel::Warn, "Enabling MFG test on port %d.  Expect performance degradation", port);
    Logger::Instance()->Print("Enabling MFG test on port %d.  Expect performance degradation", port);
    // The casts keep 16 bits, so port has to be within 1 to 65535. The port is also added to the
    // control link if there is one, and the setup screen is then refreshed.
    m_services->setMfgTestPort(static_cast<uint16_t>(port));
    if (IMXControlLink* link = m_pVorpManager.load())
        link->addPort(static_cast<uint16_t>(port), 1);
    updateSetupScreen();
}

std::string IMXPHAL::getVariant()
{
    // One byte larger than the 32 passed to getNv() and filled with zeros, which leaves room for
    // the terminator.
    char text[33] = "";
    if (m_pNvData && m_pNvData->getNv("type", text, 32) > 0) {
        Logger::Instance()->Print("%s typeString=%s", "getVariant", text);
        return text;
    }
    Logger::Instance()->Print("%s Variant type not set for panel.", "getVariant");
    return "not set";
}

// Keeps at most seven characters, so "standard" would be stored as "standar". The result is 0 even
// without an NvData object.
int IMXPHAL::setVariant(const std::string& text)
{
    if (m_pNvData)
        m_pNvData->setNv("type", text.substr(0, 7).c_str());
    return 0;
}
