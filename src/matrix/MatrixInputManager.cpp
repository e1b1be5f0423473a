#include "matrix/MatrixInputManager.h"

#include "base/Logger.h"
#include "core/SetupInterface.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int c_screenSizes[16] = { 15, 12, 17, 8, 8, 8, 7, 10, 0, 8, 15, 12, 17, 0, 7, 10 };

} // namespace

int64_t MatrixInputManager::monotonicSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MatrixInputManager::MatrixInputManager(std::shared_ptr<MatrixInputHandler> handler, LocalInfo& settings,
    ServiceRef<SetupInterface> setup, bool bulbTime, TimerManager& timers, Clock clock)
    : TimerInterface(timers)
    , m_handler(std::move(handler))
    , m_bulbTimeEnabled(bulbTime)
    , m_clock(std::move(clock))
    , m_settings(settings)
    , m_setup(setup)
    , m_initialTime(m_clock())
    , m_wakeTime(m_initialTime)
{
    if (m_handler)
        m_handler->setHcs12(m_hcs12);
    Logger::Instance()->Print("m_initialTime = %lld", static_cast<long long>(m_initialTime));
    if (m_bulbTimeEnabled) {
        timerStart(c_bulbPeriodMs, 0, c_bulbTimer);
        updateBulbTime();
    }
}

MatrixInputManager::~MatrixInputManager()
{
    timerStopAll();
}

bool MatrixInputManager::enableLowPowerMode()
{
    Logger::Instance()->Print("MatrixInputManager::enableLowPowerMode");
    m_wakeStatus = false;
    m_sleepStatus = true;
    const int64_t t = now();
    m_sleepTime = t;
    if (m_wakeTime >= 0 && t > m_wakeTime) {
        m_totalTime += t - m_wakeTime;
        Logger::Instance()->Print("m_sleepTime=%lld, m_totalTime=%lld", static_cast<long long>(m_sleepTime),
            static_cast<long long>(m_totalTime));
    }
    return send({ 'P', 1 }) && sendFilters();
}

bool MatrixInputManager::lockCradle(bool codesRequired)
{
    Logger::Instance()->Print("MatrixInputManager::lockCradle");
    return send({ 'V', 1, static_cast<uint8_t>(codesRequired ? 1 : 0) });
}

bool MatrixInputManager::unlockCradle(bool codesRequired)
{
    Logger::Instance()->Print("MatrixInputManager::unlockCradle");
    return send({ 'V', 0, static_cast<uint8_t>(codesRequired ? 1 : 0) });
}

// The screen's first light on two boards needs the backlight raised for a
// moment; a sleep, not a spin on the wall clock, covers the 150 ms.
bool MatrixInputManager::disableLowPowerMode()
{
    Logger::Instance()->Print("MatrixInputManager::disableLowPowerMode");
    Logger::Instance()->Print("MatrixInputManager::disableLowPowerMode()");
    m_wakeStatus = true;
    m_wakeTime = now();
    const bool sent = send({ 'P', 0 });
    const int brightness = m_settings.get(&LocalRecord::brightness);
    if ((m_hardwareId == 14 || m_hardwareId == 16) && brightness < 20) {
        setBackLightIntensity(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        setBackLightIntensity(brightness);
    }
    return sent;
}

void MatrixInputManager::timerDone(int id)
{
    if (id != c_bulbTimer) {
        Logger::Instance()->Print("unknown timer expired");
        return;
    }
    if (!m_bulbTimeEnabled)
        return;
    Logger::Instance()->Print("MatrixInputManager::timerDone id=%d, m_wakeStatus=%d, m_sleepStatus=%d", id,
        m_wakeStatus ? 1 : 0, m_sleepStatus ? 1 : 0);
    const int64_t t = now();
    if (!m_sleepStatus) {
        m_totalTime = c_bulbPeriodMs / 1000;
    } else if (m_wakeStatus) {
        m_totalTime += t - m_wakeTime;
        m_sleepTime = 0;
    }
    updateBulbTime();
    const int64_t total = m_bulbTime + m_totalTime;
    if (m_totalTime > 0) {
        Logger::Instance()->Print(
            "MatrixInputManager::timerDone Writing new bulb time to LocalInfo (totalTime=%lld, m_totalTime=%lld)",
            static_cast<long long>(total), static_cast<long long>(m_totalTime));
        m_settings.setLampHours(static_cast<uint32_t>(total));
        m_settings.updateLocalFile();
    }
    m_bulbTime = total;
    // The setup's information page shows the running time.
    if (SetupInterface* setup = m_setup.get())
        setup->setupApiUpdateProjectInfo();
    m_totalTime = 0;
    m_wakeTime = m_wakeStatus ? t : 0;
    m_sleepTime = 0;
}

void MatrixInputManager::updateBulbTime()
{
    int64_t stored = 0;
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (NvData* nv = phal ? phal->getNvData() : nullptr) {
        char text[13] {};
        if (nv->getNv("backlight", text, 12) > 0)
            stored = std::strtoll(text, nullptr, 10);
    }
    m_bulbTime = std::max<int64_t>(stored, m_settings.get(&LocalRecord::lampHours));
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        "MatrixInputManager::updateBulbTime from localinfo m_uiCurrentBulbTime=%lld secs\n",
        static_cast<long long>(m_bulbTime));
}

bool MatrixInputManager::send(std::initializer_list<uint8_t> bytes)
{
    if (!m_handler)
        return false;
    uint8_t payload[MatrixFrame::c_payloadSize] {};
    std::copy(bytes.begin(), bytes.end(), payload);
    return m_handler->sendPacket(payload);
}

int MatrixInputManager::setVolume(int level)
{
    Logger::Instance()->Print("MatrixInputManager::setVolume [%d]", level);
    return send({ 'K', static_cast<uint8_t>(level) });
}

bool MatrixInputManager::controlLED(int id, int onTime, int offTime, int repeat, int state)
{
    Logger::Instance()->Print(
        "MatrixInputManager::controlLED id[%d] onT[%d] offT[%d] rp[%d] st[%d]", id, onTime, offTime, repeat, state);
    return send({ 'H', static_cast<uint8_t>(id), static_cast<uint8_t>(onTime), static_cast<uint8_t>(offTime),
        static_cast<uint8_t>(repeat), static_cast<uint8_t>(state) });
}

bool MatrixInputManager::transmitIR(uint8_t port, uint8_t channel, uint8_t onTime, uint8_t waitTime)
{
    Logger::Instance()->Print(
        "MatrixInputManager::transmitIR [%d,%d] onT[%d] waitT[%d]", port, channel, onTime, waitTime);
    return send({ 'C', port, channel, onTime, waitTime, 0 });
}

int MatrixInputManager::setContrast(int level)
{
    const auto value = static_cast<uint8_t>(level);
    if (value == m_contrast)
        return true;
    Logger::Instance()->Print("ExtendedTouchHandler::setContrast %d", level);
    m_contrast = value;
    return send({ 'X', value });
}

int MatrixInputManager::setMotionSensitivity(int level)
{
    Logger::Instance()->Print("MatrixInputManager::setMotionSensitivity(%d)", level);
    m_motionFilter = static_cast<uint8_t>(level);
    return sendFilters();
}

// On battery the level is held to 80: always while battery dimming is on,
// and with dimming off only on a high-current supply. On external power (what
// the panel's power manager always reports) it goes out as asked.
int MatrixInputManager::setBackLightIntensity(int level)
{
    auto value = static_cast<uint8_t>(level);
    if (value == 0x80 || value == 0x81)
        return send({ 'B', value });
    PHAL* phal = PHALKeeper::getInstance()->phal();
    PowerManager* power = phal ? phal->getPowerManager() : nullptr;
    if (power && !power->isOnExternalPower() && value >= c_batteryBacklightCap
        && (m_settings.get(&LocalRecord::batDimDisable) == 0 || phal->isHighCurrent()))
        value = c_batteryBacklightCap;
    if (!m_firstBacklight && value == m_backlight)
        return true;
    m_firstBacklight = false;
    m_backlight = value;
    Logger::Instance()->Print("ExtendedTouchHandler::setBackLightIntensity %d", value);
    return send({ 'B', value });
}

int MatrixInputManager::getTouchedOnWake()
{
    return m_handler && m_handler->getTouchedOnWake() ? 1 : 0;
}

int MatrixInputManager::endCalibrationData(int pressure, int resistance)
{
    return m_handler && m_handler->sendTouchConfig(pressure, resistance) ? 1 : 0;
}

int MatrixInputManager::requestCalibrationData()
{
    return m_hcs12 && m_handler && m_handler->requestTouchConfig() ? 1 : 0;
}

bool MatrixInputManager::setMicrophoneGain(int gain)
{
    const auto value = static_cast<uint8_t>(std::clamp(gain, 0, 100));
    if (value == m_micGain)
        return true;
    m_micGain = value;
    Logger::Instance()->Print("MatrixInputManager::setMicrophoneGain %d", value);
    return send({ 'N', static_cast<uint8_t>(value / 2) });
}

bool MatrixInputManager::toneGenerate(int tone)
{
    Logger::Instance()->Print("MatrixInputManager::toneGenerate %d", tone);
    return send({ 'W', static_cast<uint8_t>(tone) });
}

bool MatrixInputManager::readLightLevel()
{
    Logger::Instance()->Print("MatrixInputManager::readLightLevel");
    return send({ 'l' });
}

bool MatrixInputManager::powerOff()
{
    Logger::Instance()->Print("MatrixInputManager::powerOff");
    // The time since the last hourly update would be lost with the power.
    timerDone(c_bulbTimer);
    return send({ 'P', 8 });
}

bool MatrixInputManager::reboot()
{
    Logger::Instance()->Print("MatrixInputManager::reboot");
    timerDone(c_bulbTimer);
    return send({ 'D' });
}

int MatrixInputManager::screenSizeOf(int hardwareId)
{
    return hardwareId >= 0 && hardwareId < 16 ? c_screenSizes[hardwareId] : 0;
}

int MatrixInputManager::getHardwareId()
{
    if (m_hardwareId == c_unknown)
        getVersion(nullptr, nullptr, nullptr, nullptr);
    return m_hardwareId;
}

int MatrixInputManager::getScreenSize()
{
    return screenSizeOf(getHardwareId());
}

bool MatrixInputManager::getVersion(int* major, int* minor, int* build, int* screenSize)
{
    uint8_t packet[MatrixFrame::c_payloadSize] = { 'i', 0, 1, 0, 0, 0 };
    if (!m_handler || !m_handler->queryPacket(packet)) {
        Logger::Instance()->Print("MatrixInputManager::getVersion FAILED");
        return false;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Info, "MatrixInputManager::getVersion V%d.%d.%d ID=%d", packet[1],
        packet[2], packet[4], packet[3]);
    m_hardwareId = packet[3];
    m_hcs12 = m_hardwareId > 2;
    m_handler->setHcs12(m_hcs12);
    if (major)
        *major = packet[1];
    if (minor)
        *minor = packet[2];
    if (build)
        *build = packet[4];
    if (screenSize)
        *screenSize = screenSizeOf(m_hardwareId);
    return true;
}

bool MatrixInputManager::readNvRam(uint8_t bank, uint8_t offset, uint8_t* buffer, size_t length)
{
    Logger::Instance()->Print(
        "MatrixInputManager::readNvRam: bank[%d] offset[%d] len[%d]", bank, offset, static_cast<int>(length));
    // The reply holds its data from byte 5 on.
    if (!m_handler || buffer == nullptr || length > MatrixFrame::c_maxPayload - 5)
        return false;
    const uint8_t request[] = { 2, static_cast<uint8_t>(length), 0, bank, offset };
    MatrixInputHandler::Reply reply {};
    if (!m_handler->queryExtendedPacket(request, sizeof request, reply))
        return false;
    if (reply[2] == 255 || reply[1] != length)
        return false;
    std::memcpy(buffer, reply.data() + 5, length);
    return true;
}

bool MatrixInputManager::writeNvRam(uint8_t bank, uint8_t offset, const uint8_t* data, size_t length)
{
    Logger::Instance()->Print(
        "MatrixInputManager::writeNvRam: bank[%d] offset[%d] len[%d]", bank, offset, static_cast<int>(length));
    if (!m_handler || length > c_maxNvWrite || (length > 0 && data == nullptr))
        return false;
    uint8_t frame[5 + c_maxNvWrite] = { 5, static_cast<uint8_t>(length), 0, bank, offset };
    if (length > 0)
        std::memcpy(frame + 5, data, length);
    return m_handler->sendExtendedPacket(frame, length + 5);
}

bool MatrixInputManager::queryBlock(uint8_t a, uint8_t b, uint8_t* buffer, size_t length)
{
    if (!m_handler || buffer == nullptr || length > c_maxBlockRead)
        return false;
    const uint8_t request[] = { 4, a, b };
    MatrixInputHandler::Reply reply {};
    if (!m_handler->queryExtendedPacket(request, sizeof request, reply) || reply[1] != a || reply[2] != b)
        return false;
    std::memcpy(buffer, reply.data() + 3, length);
    return true;
}

bool MatrixInputManager::writeVideoDecoder(uint8_t reg, uint8_t value)
{
    Logger::Instance()->Print("MatrixInputManager::writeVideoDecoder offset[%d] value[%d]", reg, value);
    if (!m_handler)
        return false;
    std::lock_guard<std::mutex> lock(m_decoderLock);
    uint8_t packet[MatrixFrame::c_payloadSize] = { 'U', reg, value, 0, 0, 0 };
    return m_handler->queryPacket(packet) && packet[2] == value;
}

int16_t MatrixInputManager::readVideoDecoder(uint8_t reg)
{
    if (!m_handler)
        return -1;
    std::lock_guard<std::mutex> lock(m_decoderLock);
    uint8_t packet[MatrixFrame::c_payloadSize] = { 'u', reg, 0, 0, 0, 0 };
    return m_handler->queryPacket(packet) ? packet[2] : -1;
}

bool MatrixInputManager::upgradeMicrocontroller(const char* path, int target)
{
    if (!m_handler)
        return false;
    Logger::Instance()->Print("Stopping MicroController communications");
    sendQ30();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool wasReading = m_handler->reading();
    m_handler->stopReading();
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "***** Setting firmware upgrade in progress to %d", 1);
    m_firmwareUpgradeInProgress.store(true);
    const bool ok = m_handler->burnPSOCFile(path, target, m_setup.get());
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "***** Setting firmware upgrade in progress to %d", 0);
    m_firmwareUpgradeInProgress.store(false);
    Logger::Instance()->Print("Starting MicroController communications");
    if (wasReading)
        m_handler->startReading();
    initFilters(0);
    return ok;
}

bool MatrixInputManager::initFilters(int settleMs)
{
    if (settleMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    m_lightFilter = 2;
    m_motionFilter = static_cast<uint8_t>(LocalInfo::getInstance()->get(&LocalRecord::motionSense));
    Logger::Instance()->Print("InitFilters light=%d, motion=%d", m_lightFilter, m_motionFilter);
    return sendFilters() && sendQ0();
}

bool MatrixInputManager::sendFilters()
{
    return send({ 'F', m_lightFilter, m_motionFilter });
}

bool MatrixInputManager::sendQ30()
{
    return send({ 'Q', 30 });
}

bool MatrixInputManager::sendQ0()
{
    return send({ 'Q', 0 });
}
