/*
 * Turns light and motion readings, button presses and the setup page's keys into backlight
 * brightness, project levels and channels, and stored settings. The setters for light readings
 * only store them; periodicCheckSensor later filters them and moves the backlight. Every fourth
 * call of it also runs a slow step, which counts down the holds and drives the motion test, the
 * light calibration and the button hold. Input handlers change LocalInfo first and then call
 * updateScreen, which shows the new values. One mutex guards the shared state, and it has to be
 * recursive because locked methods call each other.
 */
#include "setup/SetupSensor.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"

#include <algorithm>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

GfString number(long value)
{
    return GfString(std::to_string(value).c_str());
}

// Every nonzero value becomes 0, so a stored 5 flips to 0 and then to 1.
uint16_t flipped(uint16_t value)
{
    return value == 0 ? 1 : 0;
}

} // namespace

// A moving average over 20 slots with a running sum, so the cost doesn't grow with the window.
// Starting from zeros, a constant sample of 100 gives 5, 10, 15 and reaches 100 on the twentieth
// call.
uint32_t SetupSensor::Ring::feed(uint32_t sample)
{
    index = (index + 1) % 20;
    // The oldest sample must leave the sum before its slot is overwritten, or the sum would drift
    // away from the slots.
    sum -= samples[index];
    samples[index] = static_cast<float>(sample);
    sum += samples[index];
    return static_cast<uint32_t>(sum / 20);
}

SetupSensor::SetupSensor(Setup& owner, SetupSensorHost& host, LocalInfo& settings)
    : m_owner(owner)
    , m_host(host)
    , m_settings(&settings)
{
    const LocalRecord s = m_settings->snapshot();
    // Target and current both start at the stored brightness, so the backlight has nothing to fade
    // at the start.
    m_targetBrightness = s.brightness;
    m_currentBrightness = s.brightness;
    // periodicCheckSensor sends the sensitivity only when the setting differs from this copy, so
    // the loaded value counts as already sent.
    m_motionSensitivitySent = s.motionSense;
    // A damaged file's 0 would divide by zero; the page never stores less than 1.
    m_calMaxLightLevel = std::max<uint32_t>(s.lightCalValue, 1);
}

SetupSensor::SetupSensor(Setup& owner, std::unique_ptr<SetupSensorHost> host, LocalInfo& settings)
    : SetupSensor(owner, *host, settings)
{
    // The delegated constructor has already bound m_host to the object. Moving the pointer leaves
    // that object where it is, so the reference stays valid. The host must not be null.
    m_ownHost = std::move(host);
}

SetupSensor::~SetupSensor() = default;

int SetupSensor::brightness()
{
    return m_settings->get(&LocalRecord::brightness);
}

void SetupSensor::realize()
{
    std::lock_guard lock(m_mutex);
    if (m_host.hasLightSensor()) {
        const SetupSensorHost::Address level = m_host.lightLevelAddress();
        const SetupSensorHost::Address channel = m_host.lightChannelAddress();
        m_owner.setButtonText(251, number(level.port));
        m_owner.setButtonText(252, number(level.code));
        m_owner.setButtonText(253, number(channel.port));
        m_owner.setButtonText(254, number(channel.code));
    }
    if (m_host.hasMotionSensor()) {
        const SetupSensorHost::Address motion = m_host.motionChannelAddress();
        m_owner.setButtonText(255, number(motion.port));
        m_owner.setButtonText(256, number(motion.code));
    }
    updateScreen(0, true);
    m_owner.timerStart(c_periodMs, 0, c_sensorTimerId);
    // The touch that woke the panel counts as a status 2 press. The hold then runs until
    // setButtonStatus(0) reports the release.
    if (m_host.touchedOnWake())
        setButtonStatus(2);
    // The motion test button is enabled only while motion sensing is on, the same condition
    // checkChannelInput applies to channel 179.
    m_owner.host().command(makeEnableCommand(179, m_settings->get(&LocalRecord::motionActive) != 0));
}

void SetupSensor::checkChannelInput(uint16_t, uint16_t channel, int state, VORPNotification*)
{
    const bool press = state != 0;
    switch (channel) {
    // The up and down keys go to the owner's key repeat before the mutex is taken. checkRepeatKey
    // handles the same channels and makes the change.
    case 2:
    case 3:
    case 4:
    case 5:
    case 161:
    case 162:
    case 164:
    case 165:
    case 167:
    case 168:
    case 169:
    case 170:
        m_owner.repeatKeyInput(channel, state);
        return;
    default:
        break;
    }
    std::lock_guard lock(m_mutex);
    switch (channel) {
    case 163:
        if (press) {
            m_settings->setMotionActive(flipped(m_settings->get(&LocalRecord::motionActive)));
            m_owner.host().command(makeEnableCommand(179, m_settings->get(&LocalRecord::motionActive) != 0));
            updateScreen(channel, true);
        } else if (m_motionTestRunning != 0) {
            // The release ends a running motion test, whichever way the press has just switched
            // the setting.
            m_motionTestRunning = 0;
            m_motionTestCount = 0;
            m_settings->setMotionTestActive(0);
            updateScreen(163, true);
        }
        break;
    case 166:
        if (press) {
            m_settings->setLightActive(flipped(m_settings->get(&LocalRecord::lightActive)));
            updateScreen(channel, true);
        }
        break;
    case 179:
        if (press && m_settings->get(&LocalRecord::motionActive) != 0) {
            m_settings->setMotionTestActive(1);
            log()->Log(LogCat::Debug, LogLevel::Diag, "SetupSensor::checkChannelInput: motionTest start.");
            // motionTestStep uses up this count one slow step at a time: ten steps toggle the
            // indicator and the eleventh puts the display to sleep.
            m_motionTestCount = 10;
            m_motionTestRunning = 1;
            updateScreen(179, true);
        }
        break;
    case 288:
        if (press) {
            m_settings->setFrontButton(flipped(m_settings->get(&LocalRecord::frontButton)));
            updateScreen(channel, true);
        }
        break;
    case 1281:
        // A press during the delay or the calibration itself is ignored, so a running calibration
        // cannot be restarted halfway.
        if (press && m_calibrationDelay == 0 && m_calibrationRunning == 0) {
            log()->Log(
                LogCat::Setup, LogLevel::Diag, "SetupSensor::checkChannelInput: Starting Light Calibration Delay");
            m_calibrationDelay = 5;
        }
        break;
    default:
        break;
    }
}

void SetupSensor::checkLevelInput(uint16_t, uint16_t level, uint8_t value, VORPNotification*)
{
    LocalInfo& s = *m_settings;
    // Levels carry 8 bits, so only the low byte of a setting is compared. An equal value is
    // dropped, which keeps a level this page sent itself from causing another change when it comes
    // back.
    auto low = [&](uint16_t LocalRecord::*field) { return static_cast<uint8_t>(s.get(field) & 0xFF); };
    std::lock_guard lock(m_mutex);
    switch (level) {
    case 1:
        if (value != low(&LocalRecord::brightness)) {
            s.setBrightness(value);
            // Passing channel 2 also starts the manual hold in updateScreen, so a brightness set
            // by level pauses automatic dimming just as the keys do. The false keeps the level
            // from being sent straight back.
            updateScreen(2, false);
        }
        break;
    case 2:
        if (value != low(&LocalRecord::contrast)) {
            s.setContrast(value);
            updateScreen(4, false);
        }
        break;
    case 13:
        if (value != low(&LocalRecord::motionSense)) {
            s.setMotionSense(value);
            updateScreen(161, false);
        }
        break;
    case 61:
        if (value != low(&LocalRecord::lightDim)) {
            if (s.get(&LocalRecord::lightDim) != 0)
                s.setLightDim(0);
            updateScreen(164, false);
        }
        break;
    case 63:
        if (value != low(&LocalRecord::lightDimMax)) {
            s.setLightDimMax(value);
            // The minimum may not lie above the maximum: lowering the maximum to 30 with a minimum
            // of 40 pulls the minimum down to 30.
            if (s.get(&LocalRecord::lightDimMin) > value)
                s.setLightDimMin(value);
            updateScreen(169, false);
        }
        break;
    case 64:
        if (value != low(&LocalRecord::lightDimMin)) {
            if (s.get(&LocalRecord::lightDimMin) != 0)
                s.setLightDimMin(0);
            updateScreen(167, false);
        }
        break;
    default:
        break;
    }
}

void SetupSensor::checkRepeatKey(uint16_t channel)
{
    LocalInfo& s = *m_settings;
    const int dimMin = s.get(&LocalRecord::lightDimMin);
    const int dimMax = s.get(&LocalRecord::lightDimMax);
    switch (channel) {
    case 2:
        s.incBrightness();
        break;
    case 3:
        s.decBrightness();
        break;
    case 4:
        s.incContrast();
        break;
    case 5:
        s.decContrast();
        break;
    case 161:
        s.incMotionSense();
        break;
    case 162:
        s.decMotionSense();
        break;
    case 164:
        s.incLightDim();
        break;
    case 165:
        s.decLightDim();
        break;
    case 167:
        // Keeps the minimum below the maximum: with a maximum of 50 the key is taken at 48 and
        // refused at 49. A refused key skips the refresh too.
        if (dimMin + 1 >= dimMax)
            return;
        s.incLightDimMin();
        break;
    case 168:
        s.decLightDimMin();
        break;
    case 169:
        s.incLightDimMax();
        break;
    case 170:
        // The mirror of the check for 167: with a minimum of 49 the key is taken at 51 and refused
        // at 50.
        if (dimMax - 1 <= dimMin)
            return;
        s.decLightDimMax();
        break;
    default:
        return;
    }
    std::lock_guard lock(m_mutex);
    updateScreen(channel, true);
}

// The channel selects the part to refresh: 0 is everything, c_readings the live sensor values, and
// a key's channel its own setting. sendLevels is false when the change came in as a level. The
// on/off channels at the end are sent on every call, whatever the channel.
void SetupSensor::updateScreen(uint16_t channel, bool sendLevels)
{
    std::lock_guard lock(m_mutex);
    SetupHost& host = m_owner.host();
    const LocalRecord s = m_settings->snapshot();
    const bool all = channel == 0;
    if (all || channel == c_readings) {
        m_owner.setButtonText(50, number(m_filteredLight));
        host.sendLevel(60, static_cast<uint8_t>(m_lightPercent));
        host.setChannel(160, m_motionDetected);
    }
    if (all || channel == 2 || channel == 3) {
        m_owner.setButtonText(33, number(s.brightness));
        if (sendLevels)
            host.sendLevel(1, static_cast<uint8_t>(s.brightness));
        // Only a brightness change starts the hold, not a full refresh. For up to three slow steps
        // checkLightSensor then follows the set brightness, so the user sees the chosen value.
        if (channel == 2 || channel == 3)
            m_manualHold = 3;
    }
    if (all || channel == 4 || channel == 5) {
        m_owner.setButtonText(34, number(s.contrast));
        if (sendLevels)
            host.sendLevel(2, static_cast<uint8_t>(s.contrast));
        m_host.setContrast(s.contrast & 0xFF);
    }
    if (all || channel == 161 || channel == 162) {
        m_owner.setButtonText(52, number(s.motionSense));
        if (sendLevels)
            host.sendLevel(13, static_cast<uint8_t>(s.motionSense));
    }
    if (all || channel == 164 || channel == 165) {
        m_owner.setButtonText(51, number(s.lightDim));
        if (sendLevels)
            host.sendLevel(61, static_cast<uint8_t>(s.lightDim));
    }
    // Both limits are sent together because changing the maximum can move the minimum as well.
    if (all || (channel >= 167 && channel <= 170)) {
        host.sendLevel(64, static_cast<uint8_t>(s.lightDimMin));
        host.sendLevel(63, static_cast<uint8_t>(s.lightDimMax));
    }
    host.setChannel(163, s.motionActive & 0xFF);
    host.setChannel(179, s.motionTestActive & 0xFF);
    host.setChannel(166, s.lightActive & 0xFF);
    host.setChannel(288, s.frontButton & 0xFF);
    host.setChannel(180, m_chanPositionFlippedUp & 0xFF);
    host.setChannel(854, s.RcvIr38k & 0xFF);
    host.setChannel(855, s.RcvIr455k & 0xFF);
}

void SetupSensor::periodicCheckSensor()
{
    std::lock_guard lock(m_mutex);
    if (!m_host.hasLightSensor()) {
        // Without a light sensor the set brightness is applied again on every call, except while
        // the display is inactive.
        if (!m_host.displayInactive())
            m_host.setBackLightIntensity(m_host.sleepBrightness(brightness()) & 0xFF);
    } else if (m_curButtonHoldTime == 0) {
        // Runs on every call, not just the slow step, so that fades are smooth. It pauses while a
        // button is held.
        checkLightSensor();
    }
    // From 4 the count passes 3, 2 and 1, returning each time, and reaches 0 on the fourth call.
    // All counters below therefore count slow steps, not timer calls.
    if (--m_tickCount > 0)
        return;
    m_tickCount = 4;

    const uint32_t sense = m_settings->get(&LocalRecord::motionSense);
    if (sense != m_motionSensitivitySent) {
        m_motionSensitivitySent = sense;
        m_host.setMotionSensitivity(sense & 0xFF);
    }
    // The three holds run independently and stop at 0, which means not active.
    for (int* hold : { &m_manualHold, &m_postSleepHold, &m_touchBoost }) {
        if (*hold != 0)
            --*hold;
    }
    if (m_motionTestRunning == 1)
        motionTestStep();
    calibrationStep();
    if (m_motionDetected == 1) {
        // motionDetected sets the hold to 2, so the channel goes off on the second slow step after
        // the last detection.
        if (--m_detectionHold <= 0) {
            m_detectionHold = 0;
            m_motionDetected = 0;
            const SetupSensorHost::Address motion = m_host.motionChannelAddress();
            if (motion.set())
                m_host.sendChannel(motion, false);
        }
        updateScreen(c_readings, true);
    }
    if (m_curButtonHoldTime != 0)
        holdStep();
}

void SetupSensor::checkLightSensor()
{
    const uint32_t top = static_cast<uint32_t>(brightness());
    // The ring is fed until its average equals the raw reading; after that, percent and brightness
    // stay as they are.
    if (m_filteredLight != m_rawLight) {
        m_filteredLight = m_lightRing.feed(m_rawLight);
        // With a calibrated maximum of 400, a filtered 300 and a set brightness of 80, the
        // percentage is 75 and the brightness 60. Light above the maximum gives more than 100
        // percent, capped at 255 so that it fits a level.
        m_lightPercent = std::min<uint32_t>(m_filteredLight * 100 / m_calMaxLightLevel, 255);
        m_lightBrightness = std::min<uint32_t>(top * m_filteredLight / m_calMaxLightLevel, 100);
        updateScreen(c_readings, true);
        reportLightLevel(m_lightPercent);
    }
    if (m_manualHold == 0 && m_settings->get(&LocalRecord::lightActive) != 0) {
        if (m_touchBoost == 0) {
            // The set brightness is the upper limit; automatic mode can only dim below it.
            m_targetBrightness = std::min(top, m_lightBrightness);
            m_boostStep = 0;
        } else if (m_boostStep == 0) {
            // The first pass after a touch raises the target once. m_boostStep records that, so
            // later passes don't add the step again.
            m_targetBrightness = std::min<uint32_t>(top, m_targetBrightness + c_boostStep);
            m_boostStep = m_targetBrightness;
        } else if (m_lightBrightness > m_targetBrightness) {
            // During the boost the target follows the light upwards only and doesn't drop back
            // until the boost has run out.
            m_targetBrightness = std::min(top, m_lightBrightness);
        }
    } else {
        // Manual brightness applies at once: setting current and target together leaves no
        // difference for the fade below.
        m_targetBrightness = static_cast<uint32_t>(m_host.sleepBrightness(static_cast<int>(top)));
        m_currentBrightness = m_targetBrightness;
        m_boostStep = 0;
    }
    // 1 means dark, that is, the percentage is below the upper dimming limit. This is reported
    // even when automatic dimming is off.
    reportLightChannel(m_lightPercent < m_settings->get(&LocalRecord::lightDimMax) ? 1 : 0);
    if (m_currentBrightness != m_targetBrightness) {
        // A brighter target takes effect at once after a touch; other changes fade through the
        // 20-sample average.
        if (m_touchBoost != 0 && m_currentBrightness < m_targetBrightness)
            m_currentBrightness = m_targetBrightness;
        else
            m_currentBrightness = m_brightnessRing.feed(m_targetBrightness);
    }
    m_host.setBackLightIntensity(m_currentBrightness & 0xFF);
}

void SetupSensor::reportLightLevel(uint32_t percent)
{
    // Only changes are sent. The value is remembered even when no address is set, so an address
    // set later gets its first level with the next change.
    if (percent == m_lightLevelState)
        return;
    const SetupSensorHost::Address level = m_host.lightLevelAddress();
    if (level.set())
        m_host.sendLevel(level, static_cast<uint8_t>(percent));
    m_lightLevelState = percent;
}

void SetupSensor::reportLightChannel(uint32_t dark)
{
    if (dark == m_lightChannelState)
        return;
    const SetupSensorHost::Address channel = m_host.lightChannelAddress();
    if (channel.set())
        m_host.sendChannel(channel, dark != 0);
    m_lightChannelState = dark;
}

void SetupSensor::motionTestStep()
{
    // The low bit of the count makes the indicator blink: 10 gives 0, 9 gives 1, and so on down to
    // 1. updateScreen sends the setting to channel 179.
    if (m_motionTestCount != 0) {
        m_settings->setMotionTestActive(static_cast<uint16_t>(m_motionTestCount & 1));
        --m_motionTestCount;
    } else {
        log()->Log(
            LogCat::Debug, LogLevel::Diag, "SetupSensor::periodicCheckSensor: motionTest, putting display to sleep.");
        m_motionTestRunning = 0;
        m_host.displaySleep();
        m_settings->setMotionTestActive(0);
    }
    updateScreen(179, true);
}

void SetupSensor::calibrationStep()
{
    SetupHost& host = m_owner.host();
    if (m_calibrationDelay != 0) {
        // From 5 the delay passes 4, 3, 2, 1 and 0, and channel 1281 shows 0, 1, 0, 1, 0. The
        // return below leaves the first measurement to the next slow step.
        --m_calibrationDelay;
        host.setChannel(1281, m_calibrationDelay % 2);
        if (m_calibrationDelay == 0) {
            log()->Log(LogCat::Setup, LogLevel::Diag, "SetupSensor::periodicCheckSensor: Starting Light Calibration");
            setLightCalibration(1);
        }
        return;
    }
    if (m_calibrationRunning == 0)
        return;
    host.setChannel(1281, m_calibrationRunning & 1);
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupSensor::periodicCheckSensor: calLightSensorInProgress: %4d %4d",
        m_filteredLight, m_calMaxLightLevel);
    // Keeps the brightest filtered value of the run: 200, 350 and then 300 leave 350.
    if (m_filteredLight > m_calMaxLightLevel) {
        m_calMaxLightLevel = m_filteredLight;
        log()->Log(LogCat::Setup, LogLevel::Diag, "SetupSensor::periodicCheckSensor: m_calMaxLightLevel: %d",
            m_calMaxLightLevel);
    }
    // The result is stored only after the tenth step; until then the settings keep the previous
    // value.
    if (--m_calibrationRunning == 0) {
        m_settings->setLightCalValue(static_cast<uint16_t>(m_calMaxLightLevel & 0xFFFF));
        host.setChannel(1281, 0);
    }
}

// The value doubles as a command: 0 only returns the current maximum, 1 starts a calibration and
// returns the previous one, and other values are set and stored as the maximum. So 1 cannot be set
// as a maximum directly.
int SetupSensor::setLightCalibration(int value)
{
    std::lock_guard lock(m_mutex);
    if (value == 0)
        return static_cast<int>(m_calMaxLightLevel);
    if (value == 1) {
        const int previous = static_cast<int>(m_calMaxLightLevel);
        // Starts at 1, not 0, because checkLightSensor divides by it. The reported percentage can
        // jump to its cap until the maximum has caught up.
        m_calMaxLightLevel = 1;
        m_calibrationRunning = 10;
        return previous;
    }
    m_calMaxLightLevel = static_cast<uint32_t>(value);
    m_settings->setLightCalValue(static_cast<uint16_t>(value & 0xFFFF));
    return value;
}

void SetupSensor::setLightValue(uint16_t value, uint16_t second)
{
    setLightReading(value);
    setLightLux(second);
}

void SetupSensor::setLightReading(uint32_t value)
{
    std::lock_guard lock(m_mutex);
    // Only stored here; filtering and reporting wait for the next periodicCheckSensor, so the
    // reporting thread does little work.
    m_rawLight = value;
}

void SetupSensor::setLightLux(uint32_t value)
{
    std::lock_guard lock(m_mutex);
    m_lightLux = value;
}

void SetupSensor::setMotionLevel(uint32_t value)
{
    std::lock_guard lock(m_mutex);
    // The level is sent only while the protected sensors page is showing; the reading is kept in
    // either case.
    if (m_owner.host().currentPageName() == "__protectedSensors")
        m_owner.host().sendLevel(62, static_cast<uint8_t>(value));
    m_motionLevel = value;
}

void SetupSensor::motionDetected()
{
    std::lock_guard lock(m_mutex);
    // After a short press has put the display to sleep, motion is ignored for up to ten slow
    // steps, so the user's own movement doesn't count as activity right away.
    if (m_postSleepHold != 0)
        return;
    const bool fresh = m_motionDetected == 0;
    const SetupSensorHost::Address motion = m_host.motionChannelAddress();
    // Only the first detection switches the channel on and beeps. Further ones note user activity,
    // if motion sensing is on, and extend the hold.
    if (fresh && motion.set())
        m_host.sendChannel(motion, true);
    if (m_settings->get(&LocalRecord::motionActive) != 0)
        m_host.noteUserActivity();
    if (fresh && m_motionBeep == 1)
        m_host.playSingleBeep();
    m_detectionHold = 2;
    m_motionDetected = 1;
    updateScreen(c_readings, true);
}

void SetupSensor::restartTouchBoost()
{
    std::lock_guard lock(m_mutex);
    // Restarts the count without touching m_boostStep, so another touch during a boost prolongs it
    // but doesn't raise the brightness a second time.
    m_touchBoost = c_touchBoostSeconds;
}

void SetupSensor::setPositionFlippedUp(uint32_t value)
{
    std::lock_guard lock(m_mutex);
    if (value == m_chanPositionFlippedUp)
        return;
    m_chanPositionFlippedUp = value;
    m_owner.host().setChannel(180, value & 0xFF);
    log()->Log(LogCat::Setup, LogLevel::Diag, "SetupSensor::setPositionFlippedUp Setting chanPositionFlippedUp to [%d]",
        value);
}

void SetupSensor::setMotionBeep(int value)
{
    std::lock_guard lock(m_mutex);
    m_motionBeep = value;
}

int SetupSensor::getLightPercent()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_lightPercent);
}

int SetupSensor::getMotionLevel()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_motionLevel);
}

int SetupSensor::getMotionThreshold()
{
    // Returns the sensitivity last taken over by the slow step, which can lag behind the setting
    // by up to four periodic calls.
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_motionSensitivitySent);
}

int SetupSensor::getLightLux()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_lightLux);
}

int SetupSensor::getAverageLight()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_filteredLight);
}

int SetupSensor::getBacklightLevel()
{
    std::lock_guard lock(m_mutex);
    // The value reached in the fade, not its target. Only checkLightSensor moves it after
    // construction.
    return static_cast<int>(m_currentBrightness);
}

int SetupSensor::getButtonState()
{
    std::lock_guard lock(m_mutex);
    return m_curSetupButtonState;
}

int SetupSensor::getButtonHoldTime()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_curButtonHoldTime);
}

bool SetupSensor::isMotionTestRunning()
{
    std::lock_guard lock(m_mutex);
    return m_motionTestRunning != 0;
}

// Nonzero is a press, 0 the release. A press starts the hold count that holdStep advances, and the
// release decides what happens: a short press can put the display to sleep, a longer one carries
// out the warning shown at that moment.
void SetupSensor::setButtonStatus(uint16_t status)
{
    std::lock_guard lock(m_mutex);
    const bool beeps = m_settings->get(&LocalRecord::singleBeep) != 0;
    if (status != 0 && beeps)
        m_host.playSingleBeep();
    log()->Log(LogCat::Debug, LogLevel::Diag,
        "SetupSensor::setButtonStatus uiStatus=%d, m_curSetupButtonStatus=%d, m_curSetupButtonState=%d", status,
        m_curSetupButtonStatus, m_curSetupButtonState);
    m_curSetupButtonStatus = status;
    if (m_host.displayInactive() && status != 0 && (m_host.supportsButtonSleep() || status == 2)) {
        // Remembers that this press woke the display, so that its release doesn't send it back to
        // sleep.
        m_wokeDisplay = true;
        m_host.noteUserActivity();
    }
    if (status == 1 && m_settings->get(&LocalRecord::frontButton) == 0)
        return;
    SetupHost& host = m_owner.host();
    if (status != 0) {
        // Status 2 starts one ahead, so it reaches the setup warning at 4 after two slow steps and
        // status 1 after three. A nonzero count also pauses the light handling.
        m_curButtonHoldTime = status == 2 ? 2 : 1;
        // Keeps the platform from sleeping during the hold; the release resumes it.
        m_host.suspendSleep();
        log()->Log(LogCat::Debug, LogLevel::Diag, "SetupSensor::setButtonStatus set to 1");
        const GfString page = host.currentPageName();
        if (page == "__calibrate")
            host.cancelCalibration();
        else if (page == "__resolution")
            m_host.resolutionButtonPressed();
        return;
    }
    m_host.resumeSleep();
    // Up to 3 no warning has been shown yet, so this is still a short press.
    if (m_curButtonHoldTime <= 3 && m_host.supportsButtonSleep() && !m_wokeDisplay) {
        m_host.displaySleep();
        m_postSleepHold = 10;
    } else if (m_curSetupButtonState == 7 || m_curSetupButtonState == 21) {
        // States 7 and 21 are the setup warning: letting go while it shows opens the setup page.
        host.flipToPage(Setup::c_setupPage);
        host.detachPopupAnywhere(Setup::c_warningPopup);
    } else if (m_curSetupButtonState == 8 || m_curSetupButtonState == 10) {
        // States 8 and 10 are the calibration warning. For 9 and 22 the release only resets the
        // state, since holdStep has already requested the shutdown.
        m_host.startCalibration();
        host.detachPopupAnywhere(Setup::c_warningPopup);
    }
    m_wokeDisplay = false;
    m_curButtonHoldTime = 0;
    m_curSetupButtonState = 0;
}

// Runs once per slow step while the button is down. Each threshold replaces the warning and with
// it the action of the release: setup at 4, calibration at 8, shutdown at 11.
void SetupSensor::holdStep()
{
    ++m_curButtonHoldTime;
    log()->Log(LogCat::Debug, LogLevel::Diag, "SetupSensor::periodicCheckSensor set to m_curButtonHoldTime++ %d",
        m_curButtonHoldTime);
    log()->Log(LogCat::Debug, LogLevel::Diag, "!Panel::Instance()->getDisplayInactive() %d %d", m_curButtonHoldTime, 4);
    const bool beeps = m_settings->get(&LocalRecord::singleBeep) != 0;
    const bool taveloS = m_host.isTaveloS();
    switch (m_curButtonHoldTime) {
    case 4:
        log()->Log(LogCat::Debug, LogLevel::Diag, "SetupSensor::periodicCheckSensor set to Setup");
        m_host.stopPictureView();
        if (beeps)
            m_host.playSingleBeep();
        generateSetupWarning(taveloS ? 7 : 21);
        break;
    case 8:
        // On other panels this stage is skipped, so state 21 stays and a release before 11 still
        // opens the setup page.
        if (!taveloS)
            break;
        log()->Log(LogCat::Debug, LogLevel::Diag, "SetupSensor::periodicCheckSensor set to calibrate");
        if (beeps)
            m_host.playSingleBeep();
        generateSetupWarning(m_curSetupButtonStatus == 2 ? 10 : 8);
        break;
    case 11:
        // A status 2 hold ends at the calibration warning and never leads to a shutdown.
        if (m_curSetupButtonStatus == 2 || m_curSetupButtonState == 10)
            break;
        log()->Log(LogCat::Debug, LogLevel::Diag,
            "SetupSensor::periodicCheckSensor set to shutdown, m_curSetupButtonStatus=%d, m_curSetupButtonState=%d",
            m_curSetupButtonStatus, m_curSetupButtonState);
        if (beeps)
            m_host.playSingleBeep();
        generateSetupWarning(taveloS ? 9 : 22);
        // Unlike the earlier stages, the shutdown is requested while the button is still held, not
        // on its release.
        m_host.panelShutdownFast();
        break;
    default:
        break;
    }
}

void SetupSensor::generateSetupWarning(int number)
{
    log()->Log(LogCat::Debug, LogLevel::Diag, "SetupSensor::generateSetupWarning bState=[%d]", number);
    m_owner.host().command(makeShowCommand(240, false));
    m_owner.showWarningMessage(number, 0, false, GfString());
    // setButtonStatus reads this number on release to choose the action, so a new warning number
    // has to be handled there as well.
    m_curSetupButtonState = number;
}
