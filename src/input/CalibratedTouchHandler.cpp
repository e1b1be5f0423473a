#include "input/CalibratedTouchHandler.h"

#include "base/Logger.h"
#include "event/MouseEvent.h"
#include "phal/NvData.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/SleepManager.h"
#include "settings/LocalInfo.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr int c_recordLength = 80;

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
}

const char* actionName(Event::EventType type)
{
    return type == Event::TouchPress ? "Press" : type == Event::TouchRelease ? "Release" : "Move";
}

} // namespace

// No process-wide signal handlers here: a SIGCHLD reaper would steal the exit
// status of children that other parts of the program wait for.
CalibratedTouchHandler::CalibratedTouchHandler(int packetLength, int filterDepth, std::nullptr_t)
    : InputHandler(packetLength)
    , m_packetLength(packetLength)
{
    if (filterDepth >= 2) {
        m_mode = Filtered;
        m_filter = std::make_unique<TouchFilter>(filterDepth);
    }
}

CalibratedTouchHandler::CalibratedTouchHandler(int packetLength, int filterDepth)
    : CalibratedTouchHandler(packetLength, filterDepth, nullptr)
{
    Logger::Instance()->Print(
        "CalibratedTouchHandler::CalibratedTouchHandler[%lx](NULL)", reinterpret_cast<unsigned long>(this));
}

CalibratedTouchHandler::CalibratedTouchHandler(
    const char* path, uint32_t flagsA, uint32_t flagsB, int packetLength, int filterDepth)
    : CalibratedTouchHandler(packetLength, filterDepth, nullptr)
{
    m_serialFlagsA = flagsA;
    m_serialFlagsB = flagsB;
    m_touchFD = openSerial(path, flagsA, flagsB);
    Logger::Instance()->Print(
        "CalibratedTouchHandler::CalibratedTouchHandler[%lx](%s)", reinterpret_cast<unsigned long>(this), path);
}

CalibratedTouchHandler::~CalibratedTouchHandler()
{
    m_passThrough.detach();
    if (m_touchFD >= 0 && m_touchFD != getDeviceFd())
        ::close(m_touchFD);
}

TouchGeometry CalibratedTouchHandler::geometry() const
{
    if (m_geometry)
        return m_geometry();
    TouchGeometry g;
    LocalInfo* local = LocalInfo::getInstance();
    g.width = local->get(&LocalRecord::screenWidth);
    g.height = local->get(&LocalRecord::screenHeight);
    g.touchWidth = local->get(&LocalRecord::touchWidth);
    g.touchHeight = local->get(&LocalRecord::touchHeight);
    if (PHAL* phal = platform())
        g.rotation = phal->getTouchRotation();
    return g;
}

NvData* CalibratedTouchHandler::nvData() const
{
    if (m_nv)
        return m_nv;
    PHAL* phal = platform();
    return phal ? phal->getNvData() : nullptr;
}

bool CalibratedTouchHandler::readData()
{
    if (m_touchFD == -1)
        return false;
    uint8_t* data = buffer();
    for (int n = 0; n < m_packetLength;) {
        TouchDeviceWait::Ready ready = m_wait.waitReadable(m_touchFD);
        if (ready == TouchDeviceWait::Ready::Again)
            continue;
        if (ready == TouchDeviceWait::Ready::Stop || readn(m_touchFD, data + n, 1) <= 0)
            return false;
        if (isByteValid())
            ++n;
    }
    processData();
    return true;
}

void CalibratedTouchHandler::requestStop()
{
    m_stopRequested.store(true);
    m_wait.stop();
}

ssize_t CalibratedTouchHandler::readn(int fd, void* buffer, size_t count)
{
    ssize_t n = InputHandler::readn(fd, buffer, count);
    m_passThrough.forward(buffer, n);
    return n;
}

bool CalibratedTouchHandler::attachPassThrough(const char* path)
{
    TouchPassThrough::Hooks hooks;
    hooks.filter = [this](uint8_t* bytes, size_t count) { return filterPassThroughData(bytes, count); };
    hooks.sent = [this] { passThroughDataSent(); };
    return m_passThrough.attach(path, m_serialFlagsA, m_serialFlagsB, m_touchFD, std::move(hooks));
}

bool CalibratedTouchHandler::processTouchPacket(const uint8_t* packet)
{
    if (packetLength() != 8 || buffer() == nullptr)
        return false;
    std::memcpy(buffer(), packet, 8);
    return processData();
}

bool CalibratedTouchHandler::processData()
{
    EventPoint raw = extractPosition();
    m_procedure.touched();
    bool pressed = isTouchDown();
    const bool wake = isWakeOnly();
    const uint8_t* report = buffer();
    if (packetLength() >= 6)
        Logger::Instance()->Print("CalibratedTouchHandler::processData[%lx] posX=%d, posY=%d, [%s]",
            reinterpret_cast<unsigned long>(this), report[2] * 256 + report[3], report[4] * 256 + report[5],
            report[1] == 1 ? "DOWN" : "UP");
    if (wake) {
        m_procedure.host().noteUserActivity();
        return true;
    }
    PHAL* phal = platform();
    if (phal && phal->supportsTouchAdjust())
        checkTouchConfig();
    holdSleep(pressed);
    const int mode = m_mode.load();
    // While calibrating no press reaches sendUnfiltered, so the release that
    // carries the sample is the calibration's own touch in progress.
    if (!pressed && !touchInProgress() && !(mode == Calibrating && m_procedure.touching()))
        return false;
    switch (mode) {
    case Filtered:
        return sendFiltered(raw, pressed);
    case Unfiltered:
        return sendUnfiltered(raw, pressed);
    case Calibrating:
        return addSample(raw, pressed);
    default:
        return false;
    }
}

void CalibratedTouchHandler::checkTouchConfig()
{
    const uint8_t* report = buffer();
    if (packetLength() < 6 || report[1] != 2)
        return;
    const int resistance = report[2] * 256 + report[3];
    const int pressure = report[4] * 256 + report[5];
    Logger* log = Logger::Instance();
    log->Log(LogCat::Input, LogLevel::Diag, "Current touch config from HCS12 p=%d r=%d", pressure, resistance);
    LocalInfo* local = LocalInfo::getInstance();
    if (pressure != local->get(&LocalRecord::pressure) && resistance != local->get(&LocalRecord::resistance)) {
        log->Log(LogCat::Input, LogLevel::Warn, "Updating local touch config to HCS12 config (p=%d,r=%d)", pressure,
            resistance);
        local->setPressure(pressure);
        local->setResistance(resistance);
    }
}

bool CalibratedTouchHandler::requestTouchConfig()
{
    const uint8_t packet[] = { 'T', 3, 0, 0, 0, 0 };
    return sendPacket(packet, sizeof packet);
}

bool CalibratedTouchHandler::sendTouchConfig(int pressure, int resistance)
{
    Logger::Instance()->Print("Tx calib data: p=%d r=%d", pressure, resistance);
    const uint8_t packet[] = { 'T', 2, static_cast<uint8_t>(resistance >> 8), static_cast<uint8_t>(resistance),
        static_cast<uint8_t>(pressure >> 8), static_cast<uint8_t>(pressure) };
    return sendPacket(packet, sizeof packet);
}

void CalibratedTouchHandler::holdSleep(bool pressed)
{
    if (pressed == m_sleepSuspended)
        return;
    PHAL* phal = platform();
    SleepManager* sleep = phal ? phal->getSleepManager() : nullptr;
    if (sleep) {
        if (pressed)
            sleep->suspendSleep(SleepManager::SUSPEND_TOUCH);
        else
            sleep->resumeSleep(SleepManager::SUSPEND_TOUCH);
    }
    m_sleepSuspended = pressed;
}

bool CalibratedTouchHandler::sendFiltered(const EventPoint& raw, bool pressed)
{
    if (!m_filter)
        return sendUnfiltered(raw, pressed);
    if (!pressed) {
        m_filter->release();
        return sendUnfiltered(raw, false);
    }
    std::optional<EventPoint> point = m_filter->add(raw);
    return point ? sendUnfiltered(*point, true) : false;
}

bool CalibratedTouchHandler::sendUnfiltered(const EventPoint& raw, bool pressed)
{
    Logger::Instance()->Print(
        "CalibratedTouchHandler::sendUnfiltered posX=%d, posY=%d, [%s]", raw.x, raw.y, pressed ? "PRESS" : "RELEASE");
    if (!m_calibrationLoaded)
        loadCalibration();
    EventPoint point = calibratePoint(raw);
    TouchGeometry screen = geometry();
    TouchGeometry::Clamped clamped = screen.clamp(point);
    if (pressed && clamped.outOfRange && !m_lostCalibrationShown) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "CalibratedTouchHandler: Error   raw[%d,%d]  cal[%d,%d]",
            raw.x, raw.y, point.x, point.y);
        return false;
    }
    point = screen.rotate(clamped.point);

    Event::EventType type;
    if (pressed && !m_down) {
        type = Event::TouchPress;
        m_down = m_forceReport = true;
        m_deadZone.press(point);
    } else if (!pressed && m_down) {
        type = Event::TouchRelease;
        m_down = false;
        m_forceReport = true;
        m_deadZone.release();
    } else if (!m_lastAtEdge && !m_lastOutside && clamped.atEdge && !clamped.outside) {
        m_lastAtEdge = true;
        m_lastOutside = false;
        m_down = m_forceReport = false;
        m_deadZone.release();
        return post(Event::TouchRelease, m_lastReport, pressed);
    } else {
        if (m_deadZoneOn && !m_deadZone.passes(point))
            return false;
        type = Event::TouchMove;
    }
    if (!m_forceReport && point.x == m_lastReport.x && point.y == m_lastReport.y)
        return false;
    m_forceReport = false;
    m_lastAtEdge = clamped.atEdge;
    m_lastOutside = clamped.outside;
    m_lastReport = point;
    if (clamped.outside)
        return type == Event::TouchMove ? false : handleOffScreenTouch(point, type == Event::TouchPress);
    return post(type, point, pressed);
}

bool CalibratedTouchHandler::post(Event::EventType type, const EventPoint& point, bool pressed)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "CalibratedTouchHandler: %s\t @ x[%d] y[%d]",
        actionName(type), point.x, point.y);
    Logger::Instance()->Print(
        "CalibratedTouchHandler::sendUnfiltered %s\t @ x[%d] y[%d]", actionName(type), point.x, point.y);
    postEvent(new MouseEvent(type, point, pressed ? 1 : 0, 0));
    return true;
}

bool CalibratedTouchHandler::isCalibrated()
{
    loadCalibration();
    return m_calibrationLoaded;
}

bool CalibratedTouchHandler::loadCalibration()
{
    char record[c_recordLength + 1] = {};
    NvData* nv = nvData();
    if (!nv || nv->getNv("cal", record, c_recordLength) <= 0) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "Could not read calibration settings from NvRAM");
        return false;
    }
    m_calibration = TouchCalibration::parse(record);
    m_calibrationLoaded = true;
    return true;
}

bool CalibratedTouchHandler::saveCalibration()
{
    NvData* nv = nvData();
    if (!nv || nv->setNv("cal", m_calibration.format().c_str()) < 0) {
        Logger::Instance()->Log(LogCat::Setup, LogLevel::Warn, "Could not write calibration settings to NvRAM");
        return false;
    }
    return true;
}

bool CalibratedTouchHandler::calculateCalibration(const EventPoint& raw0, const EventPoint& raw2,
    const EventPoint& raw3, const EventPoint& target0, const EventPoint& target2)
{
    TouchCalibration next = m_calibration;
    if (!TouchCalibration::compute(raw0, raw2, raw3, target0, target2, m_threePoint, m_calibration.swapAxes, next))
        return false;
    m_calibration = next;
    return saveCalibration();
}
