#include "input/MtTouchHandler.h"

#include "base/Logger.h"
#include "event/MouseEvent.h"

#include <cstring>

namespace {

int32_t bigEndian(const uint8_t* at)
{
    return (at[0] << 8) | at[1];
}

const char* actionName(Event::EventType type)
{
    return type == Event::TouchPress ? "Press" : type == Event::TouchRelease ? "Release" : "Move";
}

} // namespace

MtTouchHandler::MtTouchHandler(const char* systemPath)
    : CalibratedTouchHandler(MtInputDevice::c_packetLength, 1)
    , m_device(systemPath)
{
    std::memset(buffer(), 0, MtInputDevice::c_packetLength);
}

MtTouchHandler::~MtTouchHandler() = default;

bool MtTouchHandler::readData()
{
    if (stopRequested())
        return false;
    if (m_device.getFd() < 0) {
        setTouchFD(-1);
        m_openAttempts.fetch_add(1);
        if (!m_device.openDev())
            return deviceWait().backoff();
        setTouchFD(m_device.getFd());
    }
    TouchDeviceWait::Ready ready = deviceWait().waitReadable(m_device.getFd());
    if (ready != TouchDeviceWait::Ready::Data)
        return ready == TouchDeviceWait::Ready::Again;
    if (!m_device.readInput([this](const uint8_t* packet) { processTouchPacket(packet); })) {
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "MtTouchHandler::readData: %s ended", m_device.getDevPath().c_str());
        m_device.closeDev();
        setTouchFD(-1);
        return deviceWait().backoff();
    }
    deviceWait().resetBackoff();
    return true;
}

bool MtTouchHandler::processTouchPacket(const uint8_t* packet)
{
    std::memcpy(buffer(), packet, MtInputDevice::c_packetLength);
    return processData();
}

EventPoint MtTouchHandler::extractPosition()
{
    const uint8_t* report = buffer();
    return { bigEndian(report + 2), bigEndian(report + 4), bigEndian(report + 6) };
}

bool MtTouchHandler::sendUnfiltered(const EventPoint& raw, bool pressed)
{
    TouchGeometry screen = geometry();
    TouchGeometry::Clamped clamped = screen.clamp(raw);
    if (pressed && clamped.outOfRange && !lostCalibrationShown()) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "MtTouchHandler: Error   raw[%d,%d]  cal[%d,%d]", raw.x,
            raw.y, clamped.point.x, clamped.point.y);
        return false;
    }
    EventPoint point = screen.rotate(clamped.point);
    if (point.z < 0 || point.z > c_maxContact)
        return false;
    ContactState& contact = m_contacts[static_cast<size_t>(point.z)];

    Event::EventType type;
    if (!contact.pressed) {
        if (!pressed)
            return false;
        type = Event::TouchPress;
        contact.pressed = contact.forceReport = true;
    } else if (!pressed) {
        type = Event::TouchRelease;
        contact.pressed = false;
        contact.forceReport = true;
    } else if (!contact.lastAtEdge && !contact.lastOutside && clamped.atEdge && !clamped.outside) {
        // Sliding into the edge strip releases at the last point; the next
        // sample there presses anew.
        contact.pressed = contact.forceReport = false;
        contact.lastAtEdge = true;
        contact.lastOutside = false;
        return report(Event::TouchRelease, contact.lastReport, true);
    } else {
        type = Event::TouchMove;
    }
    if (!contact.forceReport && point.x == contact.lastReport.x && point.y == contact.lastReport.y)
        return false;
    contact.forceReport = false;
    contact.lastAtEdge = clamped.atEdge;
    contact.lastOutside = clamped.outside;
    contact.lastReport = point;
    if (clamped.outside)
        return type == Event::TouchMove ? false : handleOffScreenTouch(point, type == Event::TouchPress);
    return report(type, point, pressed);
}

bool MtTouchHandler::report(Event::EventType type, const EventPoint& point, bool pressed)
{
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "MtTouchHandler: %s\t [ID %d] @ x[%d] y[%d]",
        actionName(type), point.z, point.x, point.y);
    postEvent(new MouseEvent(type, point, pressed ? 1 : 0, 0));
    return true;
}
